#pragma once

// CPhrase: a text run, the page element for the glyphs of one Tj, ' or " operator or one string
// of a TJ array. It carries the graphics state at the showing operator and its own run matrix
// M = Tm × CTM (its CTM), the text state it was shown in and the CTM it was shown under (a
// PhraseSetting), and its characters (CSymbol), which it owns. The runs a page load shows in the
// same graphics state share it, and so do those shown in the same setting; drawing, measuring and
// writing read the shared state and M. Asked for its whole state (GetState), a run makes it (the
// shared state with M as its CTM) and holds it from then on: through the mutable one the editor
// changes the run's own state, never the shared one. The text object that holds it (TextObject,
// not owned) draws it; the run measures itself in page space, hit-tests, gives its selection and
// writes itself back as Tj at its Tm. A run in a font that writes vertically reads down a column
// from its origin: its symbols advance along −y of the run's space and each glyph hangs from its
// place by the font's position vector.
//
// The editor changes runs in place (characters, font, colour, position, size, rotation, splits);
// those operations are in PhraseEditing.cpp; the ones that keep an editor's word part in step
// with the run (InsertCharAt ... DeleteSymbol) are the word part's (editing/text/WordPart.h).
//
// The run keeps its glyph outlines as one path in run space, built on first use and rebuilt when
// the font, the size, the scaling, the rise or a symbol's glyph or advance has changed; the text
// clip of the run's text object uses the same path.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/text/Symbol.h"
#include "engine/content/text/SymbolList.h"
#include "engine/content/text/Text_Params.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/base/ZelkList.h"

namespace Zelk {

class Color;
class FontCodeMemo;
class CPOP_Tj;
class FontResource;
class Path;
class PDFObject;
class Quadrangle;
class Region;
class TextObject;

// The text state a run is shown in and the CTM it was shown under. A page's runs shown in the same
// text state under the same CTM share one (those of a text object mostly do); a shared setting
// never changes: a run that changes its text state takes its own copy first, so that the change
// stays the run's.
struct PhraseSetting
{
    CText_Params textState;
    // None for the editor's new runs, whose line width is measured on the page.
    std::optional<Matrix> userSpace;
};

// What the runs of one content load share: the setting handed to the last run made, given to the
// next one when it is shown in the same (compared exactly). The load's own, on its thread.
struct PhraseSharing
{
    std::shared_ptr<const PhraseSetting> setting;
    std::shared_ptr<const GraphicsState> state;

    // The setting of a run shown in the text state under the CTM: the last one when it is the
    // same, else a new one, which becomes the last.
    std::shared_ptr<const PhraseSetting> Share(const CText_Params& textState, const Matrix& ctm);
    // The same for the graphics state at the showing operator, its CTM aside (each run has its
    // own matrix): the shared state's CTM is the identity.
    std::shared_ptr<const GraphicsState> Share(const GraphicsState& shown);
};

class CPhrase : public GraphicsObject
{
public:
    // The run's characters in reading order (a short run holds them in itself).
    using Symbols = SymbolList;

    // The run of a Tj, ' or " operator: M := Tm × the state's CTM, then the string's symbols,
    // each measured and moving Tm past it, so that Tm ends past the run. Any other operator
    // raises COperation_Exception 58 "Load CPhrase"; an operand that is no string
    // CObjects_Exception 15 "Text string". An operand error while the string is read keeps the
    // symbols read so far. A memo (the content load's) answers for the codes of one-byte fonts
    // it knows; a sharing (the content load's) gives the run the setting of the run before it
    // when that is the same.
    CPhrase(const GraphicsState& state, TextObject* textObject, const PDFOperator& op, Matrix& textMatrix,
            const CText_Params& textState, FontCodeMemo* memo = nullptr, PhraseSharing* sharing = nullptr);
    // An empty run whose matrix is the state's CTM unchanged (for the editor's new runs).
    CPhrase(const GraphicsState& state, TextObject* textObject, const CText_Params& textState);
    ~CPhrase() override;

    // An empty run at Tm × the state's CTM (a string of a TJ array).
    static std::unique_ptr<CPhrase> ConstructAtTextMatrix(TextObject* textObject, const Matrix& textMatrix,
                                                          const CText_Params& textState,
                                                          const GraphicsState& state);
    // A copy: state, text state (both shared), text object and every symbol.
    std::unique_ptr<CPhrase> CopyConstruct() const;
    // A run with this one's state, text state and text object, without symbols.
    std::unique_ptr<CPhrase> CloneEmpty() const;

    // The runs of a TJ operator, one per non-empty string; numbers move Tm at once by
    // −(n / 1000)·Tfs·Th (so numbers in a row add up, and a trailing one moves Tm too), and Tm
    // ends past the whole array. An element that is neither a number nor a string raises
    // COperand_Exception 53 "Load_TJ" and no runs are returned; any other operator
    // COperation_Exception 58 "Load CPhrase". The caller appends the runs to its text object.
    // A memo and a sharing answer as for the constructor; the runs of one array share their setting.
    static std::vector<std::unique_ptr<CPhrase>> GetPhrases(const PDFOperator& op, TextObject* textObject,
                                                            Matrix& textMatrix, const CText_Params& textState,
                                                            const GraphicsState& state,
                                                            FontCodeMemo* memo = nullptr);
    // The same into runs, emptied first (a load reuses one vector for all its TJ operators). On
    // an error runs holds the runs made before it, which the caller drops.
    static void GetPhrases(const PDFOperator& op, TextObject* textObject, Matrix& textMatrix,
                           const CText_Params& textState, const GraphicsState& state,
                           std::vector<std::unique_ptr<CPhrase>>& runs, FontCodeMemo* memo = nullptr,
                           PhraseSharing* sharing = nullptr);

    // Pages make and drop runs by the ten thousand: a thread keeps the memory of runs it dropped
    // for the next runs it makes (up to a bound; not under the address sanitizer, which must see
    // each run's memory freed). Ownership is unchanged: a run is made with new and deleted by
    // whoever owns it last, on any thread.
    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size) noexcept;

    // The displacement (tx, 0) in text space that moves Tm past a symbol (with the TJ
    // adjustment, in thousandths of a text space unit) or, without a symbol, by the adjustment
    // alone; (0, 0) without a font resource. In a font that writes vertically it is
    // (0, ty): ty = (w1 − adjustment / 1000)·Tfs + Tc, plus Tw for a space, and −(n / 1000)·Tfs
    // for an adjustment alone.
    static Point GetDisplacement(const CText_Params& textState, const CSymbol* symbol, float adjustment);
    // Appends the symbols of the string, moving Tm past each. Raises CObjects_Exception 15
    // "Text string" for an object that is no string.
    static void Load_String(const PDFObject* string, CPhrase& run, const CText_Params& textState,
                            Matrix& textMatrix, FontCodeMemo* memo = nullptr);
    // Reads one character code of a composite font at index (which moves to the code's last
    // byte) by the widths of the encoding CMap's codespace ranges: one byte, two, three, then four,
    // else code 0 of one byte. Bytes past the end of the string read as 0. Null without a font.
    static std::optional<CSymbol> ReadCode(std::string_view bytes, size_t& index,
                                           const CText_Params& textState);

    const GraphicsState& GetPaintState() const override { return m_shared ? *m_shared : *m_whole; }
    const Matrix& GetCtm() const override { return m_shared ? m_matrix : m_whole->ctm; }
    // The graphics state shared with the runs shown in the same; null once the run holds its
    // whole state.
    const std::shared_ptr<const GraphicsState>& GetSharedState() const { return m_shared; }

    TextObject* GetTextObject() const { return m_textObject; }
    void SetTextObject(TextObject* textObject) { m_textObject = textObject; }
    // The CTM in force where the run was shown (the identity for a run the editor made): the
    // space in which its line width and the rest of its graphics state hold. Written content
    // sets it with cm around the text object, so that a stroked run keeps its width.
    Matrix GetUserMatrix() const { return m_setting->userSpace.value_or(Matrix()); }
    const CText_Params& GetTextState() const { return m_setting->textState; }
    // The text state to change (font, size, spacing); UpdateSymbolMetrics afterwards. A run
    // that shares its setting takes its own copy first: the change is this run's alone.
    CText_Params& TextStateRef() { return OwnSetting().textState; }
    // The setting, shared with the runs shown in the same.
    const std::shared_ptr<const PhraseSetting>& GetSetting() const { return m_setting; }

    int32_t GetSymbolCount() const { return m_symbols.Count(); }
    // Raises ZelkListException for an index outside the list.
    CSymbol& GetSymbol(int32_t index) { return m_symbols.At(index); }
    const CSymbol& GetSymbol(int32_t index) const { return m_symbols.At(index); }
    const Symbols& GetSymbols() const { return m_symbols; }
    void AddSymbol(const CSymbol& symbol) { m_symbols.Add(symbol); }
    // Room for count symbols in all, so that adding up to that many does not grow the array.
    void ReserveSymbols(int32_t count) { m_symbols.Reserve(count); }
    // Inserts before the index (the count appends); ZelkListException outside 0..count.
    void InsertSymbolAt(int32_t index, const CSymbol& symbol) { m_symbols.InsertAt(index, symbol); }
    // Removes and deletes the symbol (no measuring); ZelkListException outside the list.
    void DeleteSymbolAt(int32_t index) { m_symbols.RemoveAt(index); }
    // Removes the symbol and gives it to the caller (no measuring); ZelkListException outside the
    // list.
    CSymbol TakeSymbolAt(int32_t index) { return m_symbols.RemoveAt(index); }
    // Measures every symbol again with the run's text state.
    void UpdateSymbolMetrics();

    // Every symbol's text (AppendSymbolText), in order.
    CUString GetText() const;
    // Appends a symbol's text: all the units the font's ToUnicode map gives its code when there
    // are several (the letters of a ligature, a surrogate pair), else the low 16 bits of its
    // Unicode value, a Latin ligature of the presentation forms (U+FB00 to U+FB06) as its letters.
    void AppendSymbolText(const CSymbol& symbol, std::u16string& text) const;
    // The sum of the advances, in run space: the length of the run along its line or column.
    float GetWidth() const;
    // Whether the run reads down a column: its font writes vertically.
    bool IsVertical() const;
    // Where the glyph of a symbol that starts at the distance along the run starts in run space,
    // before the rise: (along, 0), or on a vertical run (vertical: IsVertical, asked once by the
    // caller's loop) its place on the column.
    static Point GetGlyphOrigin(const CSymbol& symbol, float along, bool vertical)
    {
        return vertical ? Point{symbol.glyphX, symbol.glyphY - along} : Point{along, 0.0f};
    }

    // Geometry in the run's upright frame (page space turned back by the run's rotation and
    // flipped when the run is mirrored, in which the run reads left to right, or top to bottom
    // when it is vertical). A vertical run's box spans its column, from its origin down by its
    // length and across the glyphs' horizontal widths; its ascent and descent stay the font's.
    Matrix GetNormalizedMatrix() const;
    Point GetOrigin() const;
    Point GetTopLeft() const;
    // The font's ascent and descent at the run's size and vertical scale, with the font's signs
    // (a descent below the baseline is negative).
    float GetAscent() const;
    float GetDescent() const;
    // The ascent minus the descent: the height of the text.
    float GetHeight() const;
    Extent GetSize() const;
    float GetMaxSymbolWidth() const;
    // The box of the symbol in the upright frame; ZelkListException unless index < count.
    Rectangle GetSymbolRect(int32_t index) const;
    // The same for a caller that knows where along the run the symbol starts (the sum of the
    // advances before it): no walk over the symbols before it.
    Rectangle GetSymbolRectAt(int32_t index, float along) const;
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

    // Hit when the page point, mapped back through M, lies in (0, bottom·Tfs)–(width, top·Tfs),
    // for a vertical run in its column's box; the rise is not part of the box. Counts one hit test.
    bool HitTest(const Point& point, PageElement*& hit, int32_t& stamp) override;
    // Render modes 3 and 7 paint nothing; 4 to 6 paint as 0 to 2. Outlines are filled with the
    // fill colour (in mode 0 glyph by glyph through Canvas::FillGlyphs, which may paint masks it
    // keeps) and stroked with a pen measured in the space before M; Type 3 glyphs run their
    // procedures one by one. The stop flag is polled between glyphs.
    void DrawInternal(const DrawContext& context) override;
    // DrawInternal puts the run's CTM before the canvas transform itself.
    bool PlacesItself() const override { return true; }
    // A run's selection is shown by its text object.
    void DrawHighlight(const DrawContext&) override {}
    // The state, the text state, Tm (M's six values) and a Tj of the codes.
    void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                      CPDF_File& file) override;
    // The same, written where the stream's CTM is base (its text object set it): Tm is M followed
    // by the inverse of base. A clipping render mode is written as its painting part; the text
    // clip sets the clip where the elements it clips are written.
    void WriteUnder(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                    CPDF_File& file, const Matrix& base);
    // A Tj of the codes: a literal of one byte per code for simple fonts; for composite fonts a
    // hex string of one to four bytes per code as the codespace ranges take it.
    std::unique_ptr<CPOP_Tj> MakeShowOperator() const;

    // The glyph outlines of the run in run space (non-zero rule), shared and never changed; the
    // path built so far when the stop flag is set meanwhile (which is then not kept).
    std::shared_ptr<const Path> GetTextPath(const std::atomic<bool>* stop = nullptr) const;
    // The page-space boxes of the selected symbols, united; empty when none is selected.
    std::shared_ptr<Region> GetSelectionRegion() const;

    // ---- Editing ----

    // The code that shows the Unicode value in the run's font, found through everything reading
    // uses, in turn: the codes the font's ToUnicode map gives the value; for a simple font, the
    // encoding's glyph names (the name of the code equal to the value when that name reads as the
    // value, else the glyph list's names of the value), then the glyph the font program's own
    // charset or cmap has for the value. The first of these codes that draws a glyph taking room
    // wins; when none does, the first code found (0 for a name the encoding lacks), or the value
    // itself when nothing names it and for a run without a font.
    uint32_t CodeForUnicode(uint32_t unicode) const;
    // Whether the font has a glyph (an id other than 0) for the code of the value.
    bool CanShowChar(uint32_t unicode) const;
    // A new symbol for the value, measured, inserted before the index (the count appends); the
    // other symbols keep their advances until UpdateSymbolMetrics. ZelkListException outside
    // 0..count, with nothing inserted.
    void InsertSymbol(uint32_t unicode, int32_t index);
    // Changes the run's font, keeping its text: every symbol is re-encoded for the new font, the
    // font resource and its name are the new font's (the size stays), and the run is measured again.
    void SetFont(const CZelk_Font& font);
    // Rewrites the symbol's code for the new font so that it shows the same character; false,
    // with the code unchanged, only when both fonts are composite and the new one is not made
    // from an installed program (whose codes are Unicode values).
    static bool ReencodeSymbol(CSymbol& symbol, FontResource& oldFont, FontResource& newFont);
    // The fill colour and its colour space.
    void SetFillColor(const std::shared_ptr<Color>& color);
    // The width and height of a space in the upright frame, taken positive: the font box's height,
    // and the advance of the code for U+0020 (0 when the font has none).
    Extent GetSpaceSize() const;
    // The width of a word space in the upright frame: the space's advance, or a third of an em
    // where the font draws no space (TeX's fonts set words apart by moving the text).
    float GetWordSpace() const;
    // The installed font file behind the run's font and its number in the system's catalogue,
    // for a named font that draws with its own program; else 0 and an empty path.
    void GetSystemFontInfo(int32_t& number, CAString& path) const;

    // Moves the run so that its origin in the upright frame is the point; scale, rotation, shear
    // and mirroring stay.
    void MoveTo(const Point& point);
    // Scales the run about its origin so that its font size on the page is the size; nothing for
    // a run whose size on the page is 0 (no font, or a flat matrix).
    void SetFontSizeInPage(float size);
    // The rotation in degrees and the mirroring of the run matrix.
    float GetRotation() const;
    bool IsMirrored() const;
    // Turns the run about its origin to the angle (degrees).
    void RotateTo(float degrees);
    // Flips the run matrix in page y when its mirroring differs.
    void SetMirrored(bool mirrored);
    // Moves the symbols from k on into a new run placed directly after this one in the text object
    // and on the page (at this run's origin moved by its new width, down the column for a vertical
    // run); returns the new run, which the
    // text object owns. A k outside 0..count, or a run outside any text object, raises
    // ZelkListException with nothing changed.
    CPhrase* SplitAt(int32_t k);
    // Cuts the run at each of the cut indices (ascending, each in 0..count) in one pass, linear
    // in the run's length: this run keeps the symbols before the first cut, and the runs returned
    // hold the rest, one per cut, placed one after another on the page as SplitAt places its
    // tail, in this run's text object but not yet in its list (the caller inserts them, after
    // this run and in order). A cut out of order or range, or a run outside any text object,
    // raises ZelkListException with nothing changed.
    std::vector<std::unique_ptr<CPhrase>> SplitOff(std::span<const int32_t> cuts);
    // The clips of the run's text object no longer cut its runs.
    void DropTextObjectClips();

protected:
    // The whole state, made from the shared one and M when first asked for. The mutable one is
    // the run's own from then on; the const one, asked while the run still shares its state, is
    // a copy kept for later askers (made under the element cache lock: readers on several
    // threads may ask at once), which drawing never reads.
    GraphicsState& WholeState() override;
    const GraphicsState& WholeState() const override;

private:
    // The setting and the state shared, the matrix the other's, no symbols.
    CPhrase(const CPhrase& other, bool withSymbols);
    // An empty run in the state and the setting at the matrix.
    CPhrase(std::shared_ptr<const GraphicsState> state, const Matrix& matrix, TextObject* textObject,
            std::shared_ptr<const PhraseSetting> setting);
    // The run's own setting, copied from the shared one first unless no other run holds it.
    PhraseSetting& OwnSetting();
    // The box (0, bottom·Tfs)–(0, top·Tfs) values of the font; top 0 and bottom the size without one.
    void GetVerticalExtent(float& bottom, float& top) const;
    // A vertical run's extent across its column in run space: the union of its glyphs'
    // horizontal widths (0 to 0 without symbols).
    void GetColumnExtent(float& left, float& right) const;
    // The run's box in run space: (0, bottom·Tfs)–(width, top·Tfs), or a vertical run's column
    // (left, −width)–(right, 0); y1 is the lower edge.
    Rectangle GetRunBox() const;
    // The box of the symbol that starts at the distance along the run, in run space (vertical
    // tells whether the run is, asked once by the caller's loop).
    Rectangle GetSymbolBox(const CSymbol& symbol, float along, bool vertical) const;
    // The text space matrix T = (Th·Tfs, 0, 0, Tfs, 0, Ts).
    Matrix GetTextSpaceMatrix() const;
    // What the outline path was built from; a different key means it must be built again.
    std::vector<uint64_t> PathKey() const;
    void DrawType3Glyphs(const DrawContext& context) const;
    // What placing a run's glyphs works in: a thread reuses one set from run to run, so that
    // drawing a run allocates nothing once the vectors have grown. A lease takes the thread's
    // set (a draw nested in another gets a fresh one) and gives it back emptied.
    struct GlyphScratch
    {
        std::vector<uint32_t> glyphIds;
        std::vector<const std::shared_ptr<const Path>*> outlines;
        std::vector<GlyphPlacement> glyphs;
    };
    class GlyphScratchLease
    {
    public:
        GlyphScratchLease();
        ~GlyphScratchLease();
        GlyphScratchLease(const GlyphScratchLease&) = delete;
        GlyphScratchLease& operator=(const GlyphScratchLease&) = delete;
        GlyphScratch& operator*() { return m_scratch; }
        GlyphScratch* operator->() { return &m_scratch; }

    private:
        GlyphScratch m_scratch;
    };
    // The drawing thread's set, kept between runs once its vectors have grown.
    static thread_local GlyphScratch t_glyphScratch;
    // The outline of each symbol that has one, at its offset along the run, into scratch.glyphs
    // (the scratch's vectors empty when called).
    void GlyphPlacements(GlyphScratch& scratch) const;

    Symbols m_symbols;
    // The text state and the CTM the run was shown under (its matrix less the text matrix), in
    // which a stroked glyph's line width is measured, as a path's is. Never null.
    std::shared_ptr<const PhraseSetting> m_setting;
    // The graphics state at the showing operator, shared, and the run matrix M; or, once the run
    // holds its whole state (m_shared null), that state with M as its CTM in m_whole, which
    // while the state is shared holds the copy made for a const asker, if any.
    std::shared_ptr<const GraphicsState> m_shared;
    Matrix m_matrix;
    mutable std::unique_ptr<GraphicsState> m_whole;
    TextObject* m_textObject = nullptr;

    // The outline path and what it was built from, made when the path is first asked for: most
    // runs are only filled glyph by glyph and never need it. Guarded by ElementCacheLock, held
    // only to look at or replace the pointer.
    struct TextPath
    {
        std::shared_ptr<const Path> path;
        std::vector<uint64_t> key;
    };
    mutable std::unique_ptr<TextPath> m_textPath;
};

} // namespace Zelk
