#pragma once

// CGraphics_State: an ExtGState resource, the graphics state parameter dictionary that gs
// names. It reads the dictionary's entries into typed members and records which were present;
// applying it copies the present ones into a GraphicsState and a text state. The content writer
// also builds new ones, setting members directly, for the parameters it cannot write as
// operators, and saves them as new dictionaries. Built with no arguments by the graphics-state
// factory of the document's Repository and shared by every content stream that names it; it
// owns its font record and functions and shares its soft mask with the states it was applied to.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/text/Text_Params.h"
#include "engine/objects/resources/Resource.h"

namespace Zelk {

class CPDF_Function;
class GraphicsState;
class Repository;
class SoftMask;

class CGraphics_State : public Resource
{
public:
    // The entries, as the numbers of their presence bits. HT is never read: its bit stays clear.
    enum Entry : int32_t
    {
        kLineWidth = 0,          // LW
        kMiterLimit = 1,         // ML
        kLineCap = 2,            // LC
        kLineJoin = 3,           // LJ
        kDash = 4,               // D
        kRenderingIntent = 5,    // RI
        kStrokeOverprint = 6,    // OP
        kFillOverprint = 7,      // op
        kOverprintMode = 8,      // OPM
        kFont = 9,               // Font
        kBlackGeneration = 10,   // BG2, BG
        kUndercolorRemoval = 11, // UCR2, UCR
        kTransfer = 12,          // TR2, TR
        kHalftone = 13,          // HT
        kFlatness = 14,          // FL
        kSmoothness = 15,        // SM
        kStrokeAdjustment = 16,  // SA
        kBlendMode = 17,         // BM
        kSoftMask = 18,          // SMask
        kStrokeAlpha = 19,       // CA
        kFillAlpha = 20,         // ca
        kAlphaIsShape = 21,      // AIS
        kTextKnockout = 22,      // TK
    };

    // Nothing present, every member at its default; not loaded, no reference.
    CGraphics_State();
    ~CGraphics_State() override;

    // The presence bits (bit n for entry n).
    uint32_t GetPresent() const { return m_present; }
    bool Has(Entry entry) const { return (m_present & Bit(entry)) != 0; }

    // The members; each is meaningful only when its entry is present. The setters, for states
    // that the writer builds, also mark the entry present.
    float GetLineWidth() const { return m_lineWidth; }
    float GetMiterLimit() const { return m_miterLimit; }
    int32_t GetLineCap() const { return m_lineCap; }
    int32_t GetLineJoin() const { return m_lineJoin; }
    const std::vector<float>& GetDashArray() const { return m_dashArray; }
    float GetDashPhase() const { return m_dashPhase; }
    int32_t GetRenderingIntent() const { return m_renderingIntent; }
    bool GetStrokeOverprint() const { return m_strokeOverprint; }
    bool GetFillOverprint() const { return m_fillOverprint; }
    int32_t GetOverprintMode() const { return m_overprintMode; }
    // The font record: an empty name, the font resource and the size; none without Font.
    const CZelk_Font* GetFont() const { return m_font.get(); }
    const CPDF_Function* GetBlackGeneration() const { return m_blackGeneration.get(); }
    const CPDF_Function* GetUndercolorRemoval() const { return m_undercolorRemoval.get(); }
    const CPDF_Function* GetTransfer() const { return m_transfer.get(); }
    float GetFlatness() const { return m_flatness; }
    float GetSmoothness() const { return m_smoothness; }
    bool GetStrokeAdjustment() const { return m_strokeAdjustment; }
    int32_t GetBlendMode() const { return m_blendMode; }
    // The soft mask; null with SMask /None (present: it ends a mask in force) or without SMask.
    const std::shared_ptr<SoftMask>& GetSoftMask() const { return m_softMask; }
    float GetStrokeAlpha() const { return m_strokeAlpha; }
    float GetFillAlpha() const { return m_fillAlpha; }
    bool GetAlphaIsShape() const { return m_alphaIsShape; }
    bool GetTextKnockout() const { return m_textKnockout; }

    void SetStrokeAdjustment(bool value);
    void SetBlendMode(int32_t mode);
    // A null mask writes SMask /None.
    void SetSoftMask(std::shared_ptr<SoftMask> mask);
    void SetStrokeAlpha(float alpha);
    void SetFillAlpha(float alpha);
    void SetAlphaIsShape(bool value);
    void SetStrokeOverprint(bool value);
    void SetFillOverprint(bool value);
    void SetOverprintMode(int32_t mode);
    void SetSmoothness(float value);

    // Copies the present graphics entries into the state. A soft mask goes in as a copy of its
    // own with the state's CTM as its matrix; SMask /None ends the state's soft mask.
    void ApplyTo(GraphicsState& state) const;
    // With Font, the text state's font becomes this object's font record; with TK, its
    // knockout flag takes the value.
    void ApplyToTextState(CText_Params& textState) const;

    // The blend mode of a /BM name; Normal (0) for Normal, Compatible and any unknown name.
    static int32_t BlendModeOf(const CAString& name);
    // The /BM name of a mode; Normal for a number outside 0 to 15.
    static const char* BlendModeName(int32_t mode);

protected:
    // Reads the dictionary (anything else leaves nothing present). D and Font must be arrays
    // or references to arrays: CDocument_Exception 74 "D" or "Font" otherwise, CObjects_Exception
    // 21 "Reference is not Array" for a reference to anything else. Any other entry of a type
    // it cannot be is skipped and stays absent; numbers given by reference are resolved. Errors
    // of the function and font factories pass to the caller.
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // The reference when there is one; else a new dictionary of the present entries (font,
    // functions and HT are not written), added to the file as a new object, and its reference.
    // Without a file, the dictionary itself.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    // Frees the font record and the functions; the other members stay.
    void DoUnload() override;

private:
    static constexpr uint32_t Bit(Entry entry) { return uint32_t{1} << entry; }
    void Mark(Entry entry) { m_present |= Bit(entry); }
    // Every member back at its default, nothing present.
    void Reset();
    void ReadFunctions(const PDFObjectDictionary& dictionary, Repository& repository);
    void ReadFont(const PDFObject& entry, Repository& repository);

    uint32_t m_present = 0;
    float m_lineWidth = 1.0f;
    float m_miterLimit = 10.0f;
    int32_t m_lineCap = 0;
    int32_t m_lineJoin = 0;
    std::vector<float> m_dashArray;
    float m_dashPhase = 0.0f;
    int32_t m_renderingIntent = 1;
    bool m_strokeOverprint = false;
    bool m_fillOverprint = false;
    int32_t m_overprintMode = 0;
    std::unique_ptr<CZelk_Font> m_font;
    std::unique_ptr<CPDF_Function> m_blackGeneration;
    std::unique_ptr<CPDF_Function> m_undercolorRemoval;
    std::unique_ptr<CPDF_Function> m_transfer;
    float m_flatness = 1.0f;
    float m_smoothness = 0.01f;
    bool m_strokeAdjustment = false;
    int32_t m_blendMode = 0;
    std::shared_ptr<SoftMask> m_softMask;
    float m_strokeAlpha = 1.0f;
    float m_fillAlpha = 1.0f;
    bool m_alphaIsShape = false;
    bool m_textKnockout = true;
};

} // namespace Zelk
