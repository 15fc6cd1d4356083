#include "engine/content/text/Phrase.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "engine/content/elements/ElementCacheLock.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/operators/Text_Operators.h"
#include "engine/content/text/FontCodeMemo.h"
#include "engine/fonts/cmaps/CMap.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/fonts/resources/Font_Resource_Type0.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/geometry/Path.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

constexpr const char* kSourceFile = "Phrase";

// The string operand of a showing operator; raises for any other operator.
const PDFObjectString& ShownString(const PDFOperator& op)
{
    switch (op.GetType()) {
    case EPOP_Tj:
    case EPOP_quote:
    case EPOP_double_quotes:
        return static_cast<const CPOP_String_Base&>(op).GetString();
    default:
        break;
    }
    ThrowDecoratedIn<COperation_Exception>(kSourceFile, kErrorOperationKind, "Load CPhrase");
}

// The bytes of a string object, borrowed (GetString copies them).
const CAString& StringBytes(const PDFObjectString& string)
{
    if (const auto* literal = ObjectCast<PDFObjectLiteral>(&string))
        return literal->GetBytes();
    return static_cast<const PDFObjectHexString&>(string).GetBytes();
}

bool IsComposite(const FontResource* font)
{
    return font && font->GetFontKind() == FontKind::Type0;
}

// The encoding CMap of a composite font, held while a string is read or written.
std::shared_ptr<const CCMap> EncodingCMapOf(const FontResource* font)
{
    const auto* composite = dynamic_cast<const CFont_Resource_Type0*>(font);
    return composite ? composite->GetSharedEncodingCMap() : nullptr;
}

// Word spacing goes with the one-byte code 32 alone, whatever glyph or Unicode value the font
// gives it, as PDF readers space words: a code of two or more bytes never takes it, even one
// meaning a space (an Identity-H <0020> or <0003>), and a simple font's code 32 always does.
bool TakesWordSpacing(const FontResource* font, uint32_t code)
{
    if (code != 32)
        return false;
    const auto* composite = dynamic_cast<const CFont_Resource_Type0*>(font);
    if (!composite)
        return true;
    const std::shared_ptr<const CCMap> cmap = composite->GetSharedEncodingCMap();
    return cmap && cmap->IsInOneByteCodespace(32);
}

// The advance along a line past a code of width w0 (text space units at size 1):
// (w0·Tfs + Tc, plus Tw when the code takes word spacing) · Tz / 100.
float AdvanceAlongLine(float width, bool wordSpacing, const CText_Params& textState)
{
    float advance = width * textState.GetFont().GetSize() + textState.GetCharacterSpacing();
    if (wordSpacing)
        advance += textState.GetWordSpacing();
    return advance * (textState.GetHorizontalScaling() / 100.0f);
}

// Reads the symbols of a string in a one-byte font into the run from what the memo knows of its
// codes, moving Tm past each one; false (nothing read) for a composite font.
bool ReadKnownSymbols(std::string_view bytes, CPhrase& run, const CText_Params& textState, Matrix& textMatrix,
                      FontCodeMemo& memo)
{
    const FontCodeMemo::Metrics* metrics = memo.Know(textState.GetFont().GetFont(), bytes);
    if (!metrics)
        return false;
    run.ReserveSymbols(run.GetSymbolCount() + static_cast<int32_t>(bytes.size()));
    for (const char byte : bytes) {
        const auto code = static_cast<uint8_t>(byte);
        const CSymbol symbol(code, textState, (*metrics)[code]);
        textMatrix.Translate(Point{symbol.advance, 0.0f}, true);
        run.AddSymbol(symbol);
    }
    return true;
}

// Reads the symbols of a string into the run as the font splits it into codes, moving Tm past
// each one. With a memo, a one-byte font is asked only for codes the load has not met yet.
void ReadSymbols(std::string_view bytes, CPhrase& run, const CText_Params& textState, Matrix& textMatrix,
                 FontCodeMemo* memo)
{
    const FontResource* font = textState.GetFont().GetFont().get();
    if (font && memo && ReadKnownSymbols(bytes, run, textState, textMatrix, *memo))
        return;
    // The font's state lock is held once for the whole string rather than taken by each of the
    // queries that measure a symbol.
    std::optional<ResourceStateLock> reading;
    if (font)
        reading.emplace(font->LockForReading());
    // Along a line the displacement past a symbol is its advance as measured (the same sum);
    // down a column it is worked out from the font's vertical metrics.
    const bool horizontal = font && !font->WritesVertically();
    auto movePast = [&](const CSymbol& symbol) {
        textMatrix.Translate(horizontal ? Point{symbol.advance, 0.0f}
                                        : CPhrase::GetDisplacement(textState, &symbol, 0.0f),
                             true);
    };
    if (!IsComposite(font)) {
        // One code per byte: the run's array grows once.
        run.ReserveSymbols(run.GetSymbolCount() + static_cast<int32_t>(bytes.size()));
        for (const char byte : bytes) {
            const CSymbol symbol(static_cast<uint8_t>(byte), textState);
            movePast(symbol);
            run.AddSymbol(symbol);
        }
        return;
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        const std::optional<CSymbol> symbol = CPhrase::ReadCode(bytes, i, textState);
        if (!symbol)
            continue;
        movePast(*symbol);
        run.AddSymbol(*symbol);
    }
}

} // namespace

// ---- CSymbol ----

CSymbol::CSymbol(uint32_t code, const CText_Params& textState)
    : code(code), glyphId(code), unicode(code & 0xFFFFu)
{
    Measure(textState);
}

CSymbol::CSymbol(uint8_t code, const CText_Params& textState, const CodeMetrics& metrics)
    : code(code), glyphId(metrics.glyphId), unicode(metrics.unicode),
      advance(AdvanceAlongLine(metrics.width, code == 32, textState)), fontSize(textState.GetFont().GetSize())
{
}

void CSymbol::Measure(const CText_Params& textState)
{
    FontResource* font = textState.GetFont().GetFont().get();
    if (!font)
        return;
    glyphId = font->GetGlyphId(code);
    // Code 0 means no character, unless the font's ToUnicode map says otherwise (a composite
    // font's CID 0 is often its space).
    if (code != 0 || font->GetToUnicode())
        unicode = font->GetUnicode(code);
    const float size = textState.GetFont().GetSize();
    const float scaling = textState.GetHorizontalScaling() / 100.0f;
    fontSize = size;
    if (font->WritesVertically()) {
        const VerticalMetrics vertical = font->GetVerticalMetrics(code);
        advance = -(vertical.displacement * size + textState.GetCharacterSpacing());
        if (TakesWordSpacing(font, code))
            advance -= textState.GetWordSpacing();
        glyphX = -vertical.originX * size * scaling;
        glyphY = -vertical.originY * size;
        glyphWidth = font->GetCharWidth(code) * size * scaling;
        return;
    }
    advance = AdvanceAlongLine(font->GetCharWidth(code), TakesWordSpacing(font, code), textState);
    glyphX = glyphY = glyphWidth = 0.0f;
}

// ---- CPhrase: construction ----

namespace {

bool SameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

bool SameTextState(const CText_Params& a, const CText_Params& b)
{
    return SameBits(a.GetCharacterSpacing(), b.GetCharacterSpacing()) &&
           SameBits(a.GetWordSpacing(), b.GetWordSpacing()) &&
           SameBits(a.GetHorizontalScaling(), b.GetHorizontalScaling()) &&
           SameBits(a.GetLeading(), b.GetLeading()) &&
           SameBits(a.GetFont().GetSize(), b.GetFont().GetSize()) &&
           a.GetFont().GetFont() == b.GetFont().GetFont() && a.GetFont().GetName() == b.GetFont().GetName() &&
           a.GetRenderingMode() == b.GetRenderingMode() && SameBits(a.GetRise(), b.GetRise()) &&
           a.GetFlag() == b.GetFlag();
}

bool SameMatrix(const Matrix& a, const Matrix& b)
{
    float av[6];
    float bv[6];
    a.GetValues(av[0], av[1], av[2], av[3], av[4], av[5]);
    b.GetValues(bv[0], bv[1], bv[2], bv[3], bv[4], bv[5]);
    return std::memcmp(av, bv, sizeof(av)) == 0;
}

// Whether a run shown in the one state paints as in the other: every parameter but the CTM
// compared exactly (the run's own matrix is its CTM).
bool SamePainting(const GraphicsState& a, const GraphicsState& b)
{
    // A parameter added to the state is to be compared here too.
    static_assert(sizeof(GraphicsState) == 232, "compare every parameter of the state");
    return a.clipList == b.clipList && a.fillColorSpace == b.fillColorSpace &&
           a.strokeColorSpace == b.strokeColorSpace && a.fillColor == b.fillColor &&
           a.strokeColor == b.strokeColor && SameBits(a.lineWidth, b.lineWidth) &&
           SameBits(a.miterLimit, b.miterLimit) && a.lineCap == b.lineCap && a.lineJoin == b.lineJoin &&
           a.dashArray.size() == b.dashArray.size() &&
           std::equal(a.dashArray.begin(), a.dashArray.end(), b.dashArray.begin(), SameBits) &&
           SameBits(a.dashPhase, b.dashPhase) && a.renderingIntent == b.renderingIntent &&
           a.strokeAdjustment == b.strokeAdjustment && a.blendMode == b.blendMode &&
           a.softMask == b.softMask && SameBits(a.strokeAlpha, b.strokeAlpha) &&
           SameBits(a.fillAlpha, b.fillAlpha) && a.alphaIsShape == b.alphaIsShape &&
           a.overprintStroke == b.overprintStroke && a.overprintFill == b.overprintFill &&
           a.overprintMode == b.overprintMode && SameBits(a.flatness, b.flatness) &&
           SameBits(a.smoothness, b.smoothness) &&
           std::equal(a.extGStatesAsRead.begin(), a.extGStatesAsRead.end(), b.extGStatesAsRead.begin(),
                      b.extGStatesAsRead.end(), [](const auto& first, const auto& second) {
                          return first.name == second.name && SameMatrix(first.ctm, second.ctm);
                      });
}

// The state shared by runs: the shown one, its CTM the identity (each run has its own matrix).
std::shared_ptr<const GraphicsState> SharedState(const GraphicsState& shown)
{
    auto state = std::make_shared<GraphicsState>(shown);
    state->ctm = Matrix();
    return state;
}

std::shared_ptr<const GraphicsState> StateFor(const GraphicsState& shown, PhraseSharing* sharing)
{
    return sharing ? sharing->Share(shown) : SharedState(shown);
}

// The setting of a run shown in the text state under the CTM: the sharing's when there is one.
std::shared_ptr<const PhraseSetting> SettingFor(const CText_Params& textState, const Matrix& ctm,
                                                PhraseSharing* sharing)
{
    if (sharing)
        return sharing->Share(textState, ctm);
    return std::make_shared<PhraseSetting>(PhraseSetting{textState, ctm});
}

} // namespace

std::shared_ptr<const PhraseSetting> PhraseSharing::Share(const CText_Params& textState, const Matrix& ctm)
{
    if (!setting || !setting->userSpace || !SameMatrix(*setting->userSpace, ctm) ||
        !SameTextState(setting->textState, textState))
        setting = std::make_shared<PhraseSetting>(PhraseSetting{textState, ctm});
    return setting;
}

std::shared_ptr<const GraphicsState> PhraseSharing::Share(const GraphicsState& shown)
{
    if (!state || !SamePainting(*state, shown))
        state = SharedState(shown);
    return state;
}

CPhrase::CPhrase(const GraphicsState& state, TextObject* textObject, const PDFOperator& op,
                 Matrix& textMatrix, const CText_Params& textState, FontCodeMemo* memo,
                 PhraseSharing* sharing)
    : CPhrase(StateFor(state, sharing), textMatrix * state.ctm, textObject,
              SettingFor(textState, state.ctm, sharing))
{
    const PDFObjectString& string = ShownString(op);
    try {
        Load_String(&string, *this, GetTextState(), textMatrix, memo);
    } catch (const COperand_Exception&) {
        // The symbols read so far make the run.
    }
}

CPhrase::CPhrase(const GraphicsState& state, TextObject* textObject, const CText_Params& textState)
    : CPhrase(SharedState(state), state.ctm, textObject,
              std::make_shared<PhraseSetting>(PhraseSetting{textState, std::nullopt}))
{
}

CPhrase::CPhrase(std::shared_ptr<const GraphicsState> state, const Matrix& matrix, TextObject* textObject,
                 std::shared_ptr<const PhraseSetting> setting)
    : GraphicsObject(kElementPhrase), m_setting(std::move(setting)), m_shared(std::move(state)),
      m_matrix(matrix), m_textObject(textObject)
{
}

CPhrase::CPhrase(const CPhrase& other, bool withSymbols)
    : CPhrase(other.m_shared ? other.m_shared : SharedState(other.GetPaintState()), other.GetCtm(),
              other.m_textObject, other.m_setting)
{
    if (!withSymbols)
        return;
    m_symbols = other.m_symbols;
}

GraphicsState& CPhrase::WholeState()
{
    if (m_shared) {
        if (!m_whole) {
            m_whole = std::make_unique<GraphicsState>(*m_shared);
            m_whole->ctm = m_matrix;
        }
        m_shared.reset();
    }
    return *m_whole;
}

const GraphicsState& CPhrase::WholeState() const
{
    if (!m_shared)
        return *m_whole;
    const std::lock_guard lock(ElementCacheLock(this));
    if (!m_whole) {
        m_whole = std::make_unique<GraphicsState>(*m_shared);
        m_whole->ctm = m_matrix;
    }
    return *m_whole;
}

PhraseSetting& CPhrase::OwnSetting()
{
    if (m_setting.use_count() != 1)
        m_setting = std::make_shared<PhraseSetting>(*m_setting);
    // Held by this run alone, and every setting is made as a changeable object: changing it
    // changes no other run.
    return const_cast<PhraseSetting&>(*m_setting);
}

CPhrase::~CPhrase() = default;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepRunMemory = false;
#else
constexpr bool kKeepRunMemory = true;
#endif

// The memory of runs a thread dropped, handed out again for the runs it makes next. A page of
// text makes some hundreds of runs and drops them all when it is given up; the bound keeps about
// one such page's worth (a third of a megabyte), so that what a thread holds back stays small.
class RunMemory
{
public:
    static constexpr size_t kMostKept = 512;

    RunMemory() = default;
    RunMemory(const RunMemory&) = delete;
    RunMemory& operator=(const RunMemory&) = delete;
    ~RunMemory();

    void* Take() { return m_count > 0 ? m_blocks[--m_count] : nullptr; }
    bool Keep(void* block)
    {
        if (m_count == kMostKept)
            return false;
        m_blocks[m_count++] = block;
        return true;
    }

private:
    std::array<void*, kMostKept> m_blocks{};
    size_t m_count = 0;
};

thread_local RunMemory t_runMemory;
// Set once the thread's RunMemory has gone at the thread's end: runs dropped after it (by other
// thread-local objects going) are freed at once.
thread_local bool t_runMemoryGone = false;

RunMemory::~RunMemory()
{
    t_runMemoryGone = true;
    for (size_t i = 0; i < m_count; ++i)
        ::operator delete(m_blocks[i]);
}

} // namespace

void* CPhrase::operator new(size_t size)
{
    if (kKeepRunMemory && size == sizeof(CPhrase) && !t_runMemoryGone)
        if (void* block = t_runMemory.Take())
            return block;
    return ::operator new(size);
}

void CPhrase::operator delete(void* memory, size_t size) noexcept
{
    if (!memory)
        return;
    if (kKeepRunMemory && size == sizeof(CPhrase) && !t_runMemoryGone && t_runMemory.Keep(memory))
        return;
    ::operator delete(memory);
}

std::unique_ptr<CPhrase> CPhrase::ConstructAtTextMatrix(TextObject* textObject, const Matrix& textMatrix,
                                                        const CText_Params& textState,
                                                        const GraphicsState& state)
{
    return std::unique_ptr<CPhrase>(
        new CPhrase(SharedState(state), textMatrix * state.ctm, textObject,
                    std::make_shared<PhraseSetting>(PhraseSetting{textState, state.ctm})));
}

std::unique_ptr<CPhrase> CPhrase::CopyConstruct() const
{
    return std::unique_ptr<CPhrase>(new CPhrase(*this, true));
}

std::unique_ptr<CPhrase> CPhrase::CloneEmpty() const
{
    return std::unique_ptr<CPhrase>(new CPhrase(*this, false));
}

void CPhrase::Load_String(const PDFObject* string, CPhrase& run, const CText_Params& textState,
                          Matrix& textMatrix, FontCodeMemo* memo)
{
    const auto* shown = dynamic_cast<const PDFObjectString*>(string);
    if (!shown || (string->GetType() != EPOT_Literal && string->GetType() != EPOT_Hex_String))
        ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorWrongObjectType, "Text string");
    ReadSymbols(StringBytes(*shown).View(), run, textState, textMatrix, memo);
}

std::vector<std::unique_ptr<CPhrase>> CPhrase::GetPhrases(const PDFOperator& op, TextObject* textObject,
                                                          Matrix& textMatrix, const CText_Params& textState,
                                                          const GraphicsState& state, FontCodeMemo* memo)
{
    std::vector<std::unique_ptr<CPhrase>> runs;
    GetPhrases(op, textObject, textMatrix, textState, state, runs, memo);
    return runs;
}

void CPhrase::GetPhrases(const PDFOperator& op, TextObject* textObject, Matrix& textMatrix,
                         const CText_Params& textState, const GraphicsState& state,
                         std::vector<std::unique_ptr<CPhrase>>& runs, FontCodeMemo* memo,
                         PhraseSharing* sharing)
{
    runs.clear();
    if (op.GetType() != EPOP_TJ)
        ThrowDecoratedIn<COperation_Exception>(kSourceFile, kErrorOperationKind, "Load CPhrase");
    const auto& tj = static_cast<const CPOP_TJ&>(op);
    // At most a run for each element: the vector grows once.
    runs.reserve(static_cast<size_t>(tj.Count()));
    // Both made with the first run.
    std::shared_ptr<const GraphicsState> shared;
    std::shared_ptr<const PhraseSetting> setting;
    for (const CPOP_TJ::Element& element : tj.GetElements()) {
        if (element.IsNumber()) {
            textMatrix.Translate(GetDisplacement(textState, nullptr, element.Adjustment()), true);
        } else if (element.IsString()) {
            if (element.length == 0)
                continue;
            if (!setting) {
                shared = StateFor(state, sharing);
                setting = SettingFor(textState, state.ctm, sharing);
            }
            std::unique_ptr<CPhrase> run(new CPhrase(shared, textMatrix * state.ctm, textObject, setting));
            ReadSymbols(tj.BytesOf(element), *run, textState, textMatrix, memo);
            runs.push_back(std::move(run));
        } else {
            ThrowDecoratedIn<COperand_Exception>(kSourceFile, kErrorTJOperand, "Load_TJ");
        }
    }
}

// ---- CPhrase: codes and measuring ----

Point CPhrase::GetDisplacement(const CText_Params& textState, const CSymbol* symbol, float adjustment)
{
    FontResource* font = textState.GetFont().GetFont().get();
    if (!font)
        return {0.0f, 0.0f};
    const float size = textState.GetFont().GetSize();
    if (font->WritesVertically()) {
        // Down the column: the vertical displacement, the spacings and the adjustment along y,
        // none of them scaled horizontally.
        if (!symbol)
            return {0.0f, -(adjustment / 1000.0f) * size};
        float ty = (font->GetVerticalMetrics(symbol->code).displacement - adjustment / 1000.0f) * size +
                   textState.GetCharacterSpacing();
        if (TakesWordSpacing(font, symbol->code))
            ty += textState.GetWordSpacing();
        return {0.0f, ty};
    }
    const float scaling = textState.GetHorizontalScaling() / 100.0f;
    if (!symbol)
        return {-(adjustment / 1000.0f) * size * scaling, 0.0f};
    float c =
        (font->GetCharWidth(symbol->code) - adjustment / 1000.0f) * size + textState.GetCharacterSpacing();
    if (TakesWordSpacing(font, symbol->code))
        c += textState.GetWordSpacing();
    return {c * scaling, 0.0f};
}

std::optional<CSymbol> CPhrase::ReadCode(std::string_view bytes, size_t& index, const CText_Params& textState)
{
    const FontResource* font = textState.GetFont().GetFont().get();
    if (!font)
        return std::nullopt;
    // A code cut off by the end of the string reads its missing bytes as 0.
    auto byteAt = [&](size_t at) -> uint32_t {
        return at < bytes.size() ? static_cast<uint8_t>(bytes[at]) : 0u;
    };
    const std::shared_ptr<const CCMap> cmap = EncodingCMapOf(font);
    const uint32_t b0 = byteAt(index);
    uint32_t code = 0;
    if (cmap && cmap->IsInOneByteCodespace(static_cast<uint8_t>(b0))) {
        code = b0;
    } else {
        const uint32_t two = b0 << 8 | byteAt(index + 1);
        const uint32_t three = two << 8 | byteAt(index + 2);
        const uint32_t four = three << 8 | byteAt(index + 3);
        // Without a CMap the codes are read as Identity-H reads them: two bytes each.
        if (!cmap || cmap->IsInTwoByteCodespace(static_cast<uint16_t>(two))) {
            code = two;
            index += 1;
        } else if (cmap->IsInThreeByteCodespace(three)) {
            code = three;
            index += 2;
        } else if (cmap->IsInFourByteCodespace(four)) {
            code = four;
            index += 3;
        }
    }
    return CSymbol(code, textState);
}

void CPhrase::UpdateSymbolMetrics()
{
    for (auto& symbol : m_symbols)
        symbol.Measure(GetTextState());
}

CUString CPhrase::GetText() const
{
    std::u16string text;
    text.reserve(static_cast<size_t>(m_symbols.Count()));
    for (const auto& symbol : m_symbols)
        AppendSymbolText(symbol, text);
    return CUString(text);
}

void CPhrase::AppendSymbolText(const CSymbol& symbol, std::u16string& text) const
{
    FontResource* font = GetTextState().GetFont().GetFont().get();
    if (font && font->AppendMultipleUnits(symbol.code, text))
        return;
    // The Latin ligatures of the presentation forms (a glyph named "fi" without a ToUnicode map)
    // read as their letters, as other readers give them and as a person searches for them.
    static constexpr std::u16string_view kLigatureLetters[] = {u"ff",  u"fi", u"fl", u"ffi",
                                                               u"ffl", u"st", u"st"};
    // A character beyond the BMP reads as its pair of surrogates.
    if (symbol.unicode > 0xFFFFu && symbol.unicode <= 0x10FFFFu) {
        text.push_back(static_cast<char16_t>(0xD800u + ((symbol.unicode - 0x10000u) >> 10)));
        text.push_back(static_cast<char16_t>(0xDC00u + ((symbol.unicode - 0x10000u) & 0x3FFu)));
        return;
    }
    const char16_t unit = static_cast<char16_t>(symbol.unicode & 0xFFFFu);
    if (unit >= 0xFB00 && unit <= 0xFB06)
        text += kLigatureLetters[unit - 0xFB00];
    else
        text.push_back(unit);
}

bool CPhrase::IsVertical() const
{
    const FontResource* font = GetTextState().GetFont().GetFont().get();
    return font && font->WritesVertically();
}

float CPhrase::GetWidth() const
{
    float width = 0.0f;
    for (const auto& symbol : m_symbols)
        width += symbol.advance;
    return width;
}

// ---- CPhrase: writing ----

void CPhrase::WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                           CPDF_File& file)
{
    WriteUnder(operators, resources, stack, file, Matrix());
}

void CPhrase::WriteUnder(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                         CPDF_File& file, const Matrix& base)
{
    GetPaintState().WriteState(operators, resources, stack, file);
    // The clip of a clipping mode is written by the text clip where the elements it clips are
    // written (inside their level); the run itself paints only. Writing may give the font a new
    // name in the resource dictionary, which the run then keeps.
    CText_Params written = GetTextState();
    if (written.GetRenderingMode() >= 4)
        written.SetRenderingMode(written.GetRenderingMode() & 3);
    CText_Params::WriteOperators(resources, written, operators, stack);
    if (!written.GetFont().IsSameFont(GetTextState().GetFont()))
        TextStateRef().GetFont() = written.GetFont();
    Matrix textMatrix = GetCtm();
    if (!base.IsExactIdentity()) {
        Matrix inverse(base);
        inverse.Invert();
        textMatrix = GetCtm() * inverse;
    }
    float a, b, c, d, e, f;
    textMatrix.GetValues(a, b, c, d, e, f);
    operators.Add(std::make_unique<CPOP_Tm>(a, b, c, d, e, f));
    operators.Add(MakeShowOperator());
}

std::unique_ptr<CPOP_Tj> CPhrase::MakeShowOperator() const
{
    const FontResource* font = GetTextState().GetFont().GetFont().get();
    std::string bytes;
    if (!IsComposite(font)) {
        bytes.reserve(static_cast<size_t>(m_symbols.Count()));
        for (const auto& symbol : m_symbols)
            bytes.push_back(static_cast<char>(symbol.code & 0xFFu));
        return std::make_unique<CPOP_Tj>(PDFObjectLiteral(CAString(std::move(bytes))));
    }
    const std::shared_ptr<const CCMap> cmap = EncodingCMapOf(font);
    bytes.reserve(static_cast<size_t>(m_symbols.Count()) * 2);
    for (const auto& symbol : m_symbols) {
        const uint32_t code = symbol.code;
        if (code <= 0xFF && cmap && cmap->IsInOneByteCodespace(static_cast<uint8_t>(code))) {
            bytes.push_back(static_cast<char>(code));
        } else if (code <= 0xFFFF && (!cmap || cmap->IsInTwoByteCodespace(static_cast<uint16_t>(code)))) {
            bytes.push_back(static_cast<char>(code >> 8));
            bytes.push_back(static_cast<char>(code & 0xFFu));
        } else if (code <= 0xFFFFFF && cmap && cmap->IsInThreeByteCodespace(code)) {
            for (int shift = 16; shift >= 0; shift -= 8)
                bytes.push_back(static_cast<char>(code >> shift & 0xFFu));
        } else {
            for (int shift = 24; shift >= 0; shift -= 8)
                bytes.push_back(static_cast<char>(code >> shift & 0xFFu));
        }
    }
    return std::make_unique<CPOP_Tj>(PDFObjectHexString(CAString(std::move(bytes))));
}

} // namespace Zelk
