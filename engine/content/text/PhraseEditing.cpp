// The text editor's changes of a run: its characters and their codes in its font, its font and
// colour, its place, size, rotation and mirroring on the page, and splitting it in two.
#include <cmath>
#include <iterator>
#include <vector>

#include "engine/content/colour/Color.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/fonts/encodings/Encoding.h"
#include "engine/fonts/encodings/Glyph_List.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/fonts/resources/Font_Resource_Type0.h"

namespace Zelk {

namespace {

bool IsComposite(const FontResource& font)
{
    return font.GetFontKind() == FontKind::Type0;
}

// The encoding of a simple font (lent; the caller holds the font loaded); null for composite
// fonts.
const CEncoding* EncodingOf(const FontResource& font)
{
    const auto* simple = dynamic_cast<const CFont_Resource_Simple*>(&font);
    return simple ? simple->GetEncoding() : nullptr;
}

// The glyph name that stands for the Unicode value in the encoding: the name of the code equal to
// the value when that name reads as the value (as it does in WinAnsi for the whole of Latin-1),
// else the glyph list's name of the value. Taking the code's name whatever it reads as would
// give, say, "Egrave" for U+00E9 in MacRoman, and so a different character than the one asked.
CAString GlyphNameForUnicode(const CEncoding& encoding, uint32_t unicode)
{
    if (unicode <= 255 && !encoding.GetNames().IsEmpty(static_cast<int32_t>(unicode)) &&
        static_cast<uint32_t>(encoding.GetUnicode(static_cast<int32_t>(unicode))) != unicode)
        return GetGlyphNameForUnicode(static_cast<int32_t>(unicode));
    return encoding.GetGlyphName(static_cast<int32_t>(unicode));
}

// The first code other than 0 that the encoding has for one of the glyph list's names of the
// value, 0 when it has none; whenNoName when the glyph list has no name for the value.
uint32_t CodeOfAnyGlyphName(const CEncoding* encoding, uint32_t unicode, uint32_t whenNoName)
{
    const ZelkList<CAString> names = FindGlyphNamesForUnicode(static_cast<int32_t>(unicode));
    if (names.IsEmpty())
        return whenNoName;
    if (!encoding)
        return 0;
    for (const CAString& name : names)
        if (const int32_t code = encoding->GetCode(name.View()); code != 0)
            return static_cast<uint32_t>(code);
    return 0;
}

// CPhrase::CodeForUnicode's search, not kept.
uint32_t ChooseCodeForUnicode(FontResource* font, const CText_Params& textState, uint32_t unicode)
{
    // The candidates in the order reading trusts them; duplicates are tried once.
    std::vector<uint32_t> candidates = font->GetCodesForUnicode(unicode);
    uint32_t fallback = candidates.empty() ? unicode : candidates.front();
    auto* simple = dynamic_cast<CFont_Resource_Simple*>(font);
    if (simple && !IsComposite(*font)) {
        if (const CEncoding* encoding = simple->GetEncoding()) {
            const CAString name = GlyphNameForUnicode(*encoding, unicode);
            uint32_t byName = name.IsEmpty() ? 0 : static_cast<uint32_t>(encoding->GetCode(name.View()));
            // The value's other glyph-list names: Symbol names U+2200 "universal", not "forall".
            if (byName == 0)
                byName = CodeOfAnyGlyphName(encoding, unicode, unicode);
            if (candidates.empty())
                fallback = byName;
            candidates.push_back(byName);
            candidates.push_back(simple->GetProgramCodeForUnicode(unicode));
        }
    } else if (candidates.empty()) {
        return font->GetCodeForUnicode(unicode);
    }
    auto* composite = dynamic_cast<CFont_Resource_Type0*>(font);
    for (const uint32_t code : candidates) {
        if (code == 0 && unicode != 0)
            continue;
        if (composite ? composite->ShowsUnicode(code, unicode)
                      : CSymbol(code, textState).glyphId != 0 && font->GetCharWidth(code) != 0.0f)
            return code;
    }
    return fallback;
}

} // namespace

// ---- Characters ----

uint32_t CPhrase::CodeForUnicode(uint32_t unicode) const
{
    FontResource* font = GetTextState().GetFont().GetFont().get();
    if (!font)
        return unicode;
    const ResourceStateLock loaded = font->LockForReading();
    auto* simple = dynamic_cast<CFont_Resource_Simple*>(font);
    const bool oneByte = simple && !IsComposite(*font);
    // A one-byte font's answer is fixed while it stays loaded: worked out once, it is kept.
    if (oneByte)
        if (const std::optional<uint32_t> kept = font->FindKeptCodeForUnicode(unicode))
            return *kept;
    const uint32_t code = ChooseCodeForUnicode(font, GetTextState(), unicode);
    if (oneByte)
        font->KeepCodeForUnicode(unicode, code);
    return code;
}

bool CPhrase::CanShowChar(uint32_t unicode) const
{
    const uint32_t code = CodeForUnicode(unicode);
    if (auto* composite = dynamic_cast<CFont_Resource_Type0*>(GetTextState().GetFont().GetFont().get()))
        return composite->ShowsUnicode(code, unicode);
    return CSymbol(code, GetTextState()).glyphId != 0;
}

void CPhrase::InsertSymbol(uint32_t unicode, int32_t index)
{
    InsertSymbolAt(index, CSymbol(CodeForUnicode(unicode), GetTextState()));
}

bool CPhrase::ReencodeSymbol(CSymbol& symbol, FontResource& oldFont, FontResource& newFont)
{
    const bool fromComposite = IsComposite(oldFont);
    const bool toComposite = IsComposite(newFont);
    if (fromComposite && toComposite) {
        // A font made from an installed program takes Unicode values as its codes; between two
        // other composite fonts the codes stay.
        const auto* target = dynamic_cast<const CFont_Resource_Type0*>(&newFont);
        const CFont_Resource_CIDFont* descendant = target ? target->GetDescendant() : nullptr;
        if (!descendant || !descendant->HasGlyphsFromFace())
            return false;
        const uint32_t unicode = symbol.unicode != 0 ? symbol.unicode : oldFont.GetUnicode(symbol.code);
        const ResourceStateLock loaded = newFont.LockForReading();
        symbol.code = newFont.GetCodeForUnicode(unicode);
        return true;
    }

    if (fromComposite) {
        const uint32_t unicode = oldFont.GetUnicode(symbol.code);
        const ResourceStateLock loaded = newFont.LockForReading();
        symbol.code = CodeOfAnyGlyphName(EncodingOf(newFont), unicode, symbol.code);
        return true;
    }

    // The character the symbol shows in the old font: the ToUnicode value it was measured with,
    // or what the old encoding names its code. The name goes with it for the simple-font case.
    uint32_t unicode = symbol.code;
    CAString name;
    {
        const ResourceStateLock loaded = oldFont.LockForReading();
        const CEncoding* source = EncodingOf(oldFont);
        if (oldFont.GetToUnicode()) {
            unicode = symbol.unicode;
            name = source ? GlyphNameForUnicode(*source, unicode) : GetGlyphNameForUnicode(unicode);
        } else if (source) {
            unicode = static_cast<uint32_t>(source->GetUnicode(static_cast<int32_t>(symbol.code)));
            name = source->GetGlyphName(static_cast<int32_t>(symbol.code));
        }
    }

    const ResourceStateLock loaded = newFont.LockForReading();
    if (toComposite) {
        symbol.code = newFont.GetCodeForUnicode(unicode);
    } else if (newFont.GetToUnicode()) {
        symbol.code = newFont.GetCodeForUnicode(symbol.unicode);
    } else {
        const CEncoding* target = EncodingOf(newFont);
        symbol.code = target ? static_cast<uint32_t>(target->GetCode(name.View())) : 0;
    }
    return true;
}

void CPhrase::SetFont(const CZelk_Font& font)
{
    FontResource* oldFont = GetTextState().GetFont().GetFont().get();
    FontResource* newFont = font.GetFont().get();
    if (oldFont && newFont)
        for (auto& symbol : m_symbols)
            ReencodeSymbol(symbol, *oldFont, *newFont);
    CZelk_Font& current = TextStateRef().GetFont();
    current.SetFont(font.GetFont());
    current.SetName(font.GetName());
    UpdateSymbolMetrics();
}

void CPhrase::SetFillColor(const std::shared_ptr<Color>& color)
{
    GetState().fillColor = color;
    GetState().fillColorSpace = color ? color->GetColorSpace() : nullptr;
}

Extent CPhrase::GetSpaceSize() const
{
    float bottom, top;
    GetVerticalExtent(bottom, top);
    Extent space{0.0f, top - bottom};
    const CText_Params& text = GetTextState();
    FontResource* font = text.GetFont().GetFont().get();
    if (const uint32_t code = CodeForUnicode(32); font && code != 0) {
        const float w0 = font->GetCharWidth(code);
        const float wordSpacing = text.GetWordSpacing();
        space.width = w0 != 0.0f || wordSpacing != 0.0f
                          ? (w0 * text.GetFont().GetSize() + text.GetCharacterSpacing() + wordSpacing) *
                                text.GetHorizontalScaling() / 100.0f
                          : w0;
    }
    GetNormalizedMatrix().TransformExtent(space);
    return {std::fabs(space.width), std::fabs(space.height)};
}

float CPhrase::GetWordSpace() const
{
    constexpr float kNoWidth = 0.01f;
    if (const float space = GetSpaceSize().width; space > kNoWidth)
        return space;
    const CText_Params& text = GetTextState();
    Extent third{text.GetFont().GetSize() * text.GetHorizontalScaling() / 100.0f / 3.0f, 0.0f};
    GetNormalizedMatrix().TransformExtent(third);
    return std::fabs(third.width);
}

void CPhrase::GetSystemFontInfo(int32_t& number, CAString& path) const
{
    number = 0;
    path = CAString();
    const CZelk_Font& font = GetTextState().GetFont();
    if (font.GetName().IsEmpty() || !font.GetFont() || !font.GetFont()->GetDescriptorFlag())
        return;
    font.GetFont()->GetSystemFontFile(number, path);
}

// ---- Place and shape ----

void CPhrase::MoveTo(const Point& point)
{
    const MatrixDecomposition parts = GetCtm().Decompose();
    Matrix moved(GetCtm());
    if (parts.mirrored)
        moved.Mirror(false, true, false);
    moved.Rotate(-parts.rotation, false);
    float a, b, c, d, e, f;
    moved.GetValues(a, b, c, d, e, f);
    moved.SetValues(a, b, c, d, point.x, point.y);
    moved.Rotate(parts.rotation, false);
    if (parts.mirrored)
        moved.Mirror(false, true, false);
    GetState().ctm = moved;
}

void CPhrase::SetFontSizeInPage(float size)
{
    const float current = GetScaledFontSize();
    if (current == 0.0f || !std::isfinite(current))
        return;
    GetState().ctm.ScalePercent(size / current * 100.0f, true);
}

float CPhrase::GetRotation() const
{
    return GetCtm().Decompose().rotation;
}

bool CPhrase::IsMirrored() const
{
    return GetCtm().Decompose().mirrored;
}

void CPhrase::RotateTo(float degrees)
{
    GetState().ctm.Rotate(degrees - GetRotation(), true);
}

void CPhrase::SetMirrored(bool mirrored)
{
    if (IsMirrored() != mirrored)
        GetState().ctm.Mirror(false, true, false);
}

CPhrase* CPhrase::SplitAt(int32_t k)
{
    const int32_t cut[] = {k};
    std::vector<std::unique_ptr<CPhrase>> tail = SplitOff(cut);
    CPhrase* placed = tail.front().get();
    m_textObject->InsertAfter(this, std::move(tail.front()));
    return placed;
}

std::vector<std::unique_ptr<CPhrase>> CPhrase::SplitOff(std::span<const int32_t> cuts)
{
    // Checked before anything changes, so that a bad index leaves no empty run behind.
    int32_t previous = 0;
    for (const int32_t cut : cuts) {
        if (cut < previous || cut > m_symbols.Count())
            throw Symbols::ZelkListException{};
        previous = cut;
    }
    if (!m_textObject)
        throw Symbols::ZelkListException{};
    std::vector<std::unique_ptr<CPhrase>> pieces;
    pieces.reserve(cuts.size());
    for (size_t i = 0; i < cuts.size(); ++i) {
        const int32_t end = i + 1 < cuts.size() ? cuts[i + 1] : m_symbols.Count();
        std::unique_ptr<CPhrase> piece = CloneEmpty();
        piece->m_symbols.AppendRange(m_symbols, cuts[i], end);
        piece->UpdateSymbolMetrics();
        pieces.push_back(std::move(piece));
    }
    if (!cuts.empty())
        m_symbols.KeepFirst(cuts.front());
    UpdateSymbolMetrics();
    if (IsVertical()) {
        // Each piece goes on down the column from where the one before it ends.
        float along = GetWidth();
        for (const std::unique_ptr<CPhrase>& piece : pieces) {
            piece->GetState().ctm.Translate(0.0f, -along, true);
            along += piece->GetWidth();
        }
        return pieces;
    }
    const Point origin = GetOrigin();
    float x = origin.x + GetSize().width;
    for (const std::unique_ptr<CPhrase>& piece : pieces) {
        piece->MoveTo({x, origin.y});
        x += piece->GetSize().width;
    }
    return pieces;
}

void CPhrase::DropTextObjectClips()
{
    if (m_textObject)
        m_textObject->DropClips();
}

} // namespace Zelk
