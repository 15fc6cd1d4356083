#pragma once

// CPhrase: a text run, the page element for the glyphs of one Tj, ' or " operator or one string
// of a TJ array. It carries the graphics state at the showing operator with the run matrix
// M = Tm × CTM as its CTM, a copy of the text state (font shared), and its characters (CSymbol),
// which it owns. The text object that holds it (TextObject, not owned) draws it; the run measures
// itself in page space, hit-tests, gives its selection and writes itself back as Tj at its Tm.
//
// The run keeps its glyph outlines as one path in run space, built on first use and rebuilt when
// the font, the size, the scaling, the rise or a symbol's glyph or advance has changed; the text
// clip of the run's text object uses the same path.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/text/Symbol.h"
#include "engine/content/text/Text_Params.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/base/ZelkList.h"

namespace Zelk {

class CPOP_Tj;
class Path;
class PDFObject;
class Quadrangle;
class Region;
class TextObject;

class CPhrase : public GraphicsObject
{
public:
    using Symbols = ZelkList<std::unique_ptr<CSymbol>>;

    // The run of a Tj, ' or " operator: M := Tm × the state's CTM, then the string's symbols,
    // each measured and moving Tm past it, so that Tm ends past the run. Any other operator
    // raises COperation_Exception 58 "Load CPhrase"; an operand that is no string
    // CObjects_Exception 15 "Text string". An operand error while the string is read keeps the
    // symbols read so far.
    CPhrase(const GraphicsState& state, TextObject* textObject, const PDFOperator& op, Matrix& textMatrix,
            const CText_Params& textState);
    // An empty run whose matrix is the state's CTM unchanged (for the editor's new runs).
    CPhrase(const GraphicsState& state, TextObject* textObject, const CText_Params& textState);
    ~CPhrase() override;

    // An empty run at Tm × the state's CTM (a string of a TJ array).
    static std::unique_ptr<CPhrase> ConstructAtTextMatrix(TextObject* textObject, const Matrix& textMatrix,
                                                          const CText_Params& textState,
                                                          const GraphicsState& state);
    // A copy: state, text state (font shared), text object and every symbol.
    std::unique_ptr<CPhrase> CopyConstruct() const;
    // A run with this one's state, text state and text object, without symbols.
    std::unique_ptr<CPhrase> CloneEmpty() const;

    // The runs of a TJ operator, one per non-empty string; numbers move Tm at once by
    // −(n / 1000)·Tfs·Th (so numbers in a row add up, and a trailing one moves Tm too), and Tm
    // ends past the whole array. An element that is neither a number nor a string raises
    // COperand_Exception 53 "Load_TJ" and no runs are returned; any other operator
    // COperation_Exception 58 "Load CPhrase". The caller appends the runs to its text object.
    static std::vector<std::unique_ptr<CPhrase>> GetPhrases(const PDFOperator& op, TextObject* textObject,
                                                            Matrix& textMatrix, const CText_Params& textState,
                                                            const GraphicsState& state);

    // The displacement (tx, 0) in text space that moves Tm past a symbol (with the TJ
    // adjustment, in thousandths of a text space unit) or, without a symbol, by the adjustment
    // alone; (0, 0) without a font resource.
    static Point GetDisplacement(const CText_Params& textState, const CSymbol* symbol, float adjustment);
    // Appends the symbols of the string, moving Tm past each. Raises CObjects_Exception 15
    // "Text string" for an object that is no string.
    static void Load_String(const PDFObject* string, CPhrase& run, const CText_Params& textState,
                            Matrix& textMatrix);
    // Reads one character code of a composite font at index (which moves to the code's last
    // byte) by the widths of the encoding CMap's codespace ranges: one byte, two, then four,
    // else code 0 of one byte. Bytes past the end of the string read as 0. Null without a font.
    static std::unique_ptr<CSymbol> ReadCode(std::string_view bytes, size_t& index,
                                             const CText_Params& textState);

    TextObject* GetTextObject() const { return m_textObject; }
    void SetTextObject(TextObject* textObject) { m_textObject = textObject; }
    const CText_Params& GetTextState() const { return m_textState; }
    // The text state to change (font, size, spacing); UpdateSymbolMetrics afterwards.
    CText_Params& TextStateRef() { return m_textState; }

    int32_t GetSymbolCount() const { return m_symbols.Count(); }
    // Raises ZelkListException for an index outside the list.
    CSymbol& GetSymbol(int32_t index) { return *m_symbols.At(index); }
    const CSymbol& GetSymbol(int32_t index) const { return *m_symbols.At(index); }
    const Symbols& GetSymbols() const { return m_symbols; }
    void AddSymbol(std::unique_ptr<CSymbol> symbol) { m_symbols.Add(std::move(symbol)); }
    // Inserts before the index (the count appends); ZelkListException outside 0..count.
    void InsertSymbolAt(int32_t index, std::unique_ptr<CSymbol> symbol)
    {
        m_symbols.InsertAt(index, std::move(symbol));
    }
    // Removes and deletes the symbol (no measuring); ZelkListException outside the list.
    void DeleteSymbolAt(int32_t index) { m_symbols.RemoveAt(index); }
    // Measures every symbol again with the run's text state.
    void UpdateSymbolMetrics();

    // One UTF-16 unit per symbol, the low 16 bits of its Unicode value.
    CUString GetText() const;
    // The sum of the advances, in run space.
    float GetWidth() const;

    // Geometry in the run's upright frame (page space turned back by the run's rotation and
    // flipped when the run is mirrored, in which the run reads left to right).
    Matrix GetNormalizedMatrix() const;
    Point GetOrigin() const;
    Point GetTopLeft() const;
    float GetAscent() const;
    float GetDescent() const;
    // The ascent minus the descent, both taken positive.
    float GetHeight() const;
    Extent GetSize() const;
    float GetMaxSymbolWidth() const;
    // The box of the symbol in the upright frame; ZelkListException unless index < count.
    Rectangle GetSymbolRect(int32_t index) const;
    // The upright box of the run at its origin: (o.x, o.y + A − H, o.x + W, o.y + A).
    Rectangle GetBoundingRect() const override;
    // The font size on the page: the height of the unit square under the text space matrix and M.
    float GetScaledFontSize() const;
    // The point mirrored (when the run is), turned by its rotation and sheared by its shear,
    // about the origin.
    Point MapPoint(const Point& point) const;
    Quadrangle MapRect(const Rectangle& rectangle) const;
    // Whether the other run's top-left lies lower, or on the same height further right.
    bool PrecedesInReadingOrder(const CPhrase& other) const;

    // Hit when the page point, mapped back through M, lies in (0, bottom·Tfs)–(width, top·Tfs);
    // the rise is not part of the box. Counts one hit test.
    bool HitTest(const Point& point, PageElement*& hit, int32_t& stamp) override;
    // Render modes 3 and 7 paint nothing; 4 to 6 paint as 0 to 2. Outlines are filled with the
    // fill colour (in mode 0 glyph by glyph through Canvas::FillGlyphs, which may paint masks it
    // keeps) and stroked with a pen measured in the space before M; Type 3 glyphs run their
    // procedures one by one. The stop flag is polled between glyphs.
    void DrawInternal(const DrawContext& context) override;
    // A run's selection is shown by its text object.
    void DrawHighlight(const DrawContext&) override {}
    // The state, the text state, Tm (M's six values) and a Tj of the codes.
    void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                      CPDF_File& file) override;
    // A Tj of the codes: a literal of one byte per code for simple fonts; for composite fonts a
    // hex string of one, two or four bytes per code as the codespace ranges take it.
    std::unique_ptr<CPOP_Tj> MakeShowOperator() const;

    // The glyph outlines of the run in run space (non-zero rule), shared and never changed; the
    // path built so far when the stop flag is set meanwhile (which is then not kept).
    std::shared_ptr<const Path> GetTextPath(const std::atomic<bool>* stop = nullptr) const;
    // The page-space boxes of the selected symbols, united; empty when none is selected.
    std::shared_ptr<Region> GetSelectionRegion() const;

private:
    // The text state copied, the state's CTM unchanged, no symbols.
    CPhrase(const CPhrase& other, bool withSymbols);
    // The box (0, bottom·Tfs)–(0, top·Tfs) values of the font; top 0 and bottom the size without one.
    void GetVerticalExtent(float& bottom, float& top) const;
    // The text space matrix T = (Th·Tfs, 0, 0, Tfs, 0, Ts).
    Matrix GetTextSpaceMatrix() const;
    // What the outline path was built from; a different key means it must be built again.
    std::vector<uint64_t> PathKey() const;
    void DrawType3Glyphs(const DrawContext& context) const;
    // The outline of each symbol that has one, at its offset along the run.
    std::vector<GlyphPlacement> GlyphPlacements() const;

    Symbols m_symbols;
    CText_Params m_textState;
    TextObject* m_textObject = nullptr;

    mutable std::mutex m_pathMutex;
    mutable std::shared_ptr<const Path> m_textPath;
    mutable std::vector<uint64_t> m_textPathKey;
};

} // namespace Zelk
