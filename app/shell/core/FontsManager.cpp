/*
 * Indexes TrueType fonts and answers lookups of a font's file from that index. The constructor
 * builds it: Enter files each font under its full name and under its face, whose record holds one
 * file per style and a block of numbers. GetFontFile and FindFace both walk a fallback chain of
 * styles over such a record, the first in the GUI's order, the second in the engine's. The engine
 * callbacks ask the index first and PDFZelk's own search after it. Returned pointers refer to
 * entries of the index, so they must not outlive it.
 */
#include "app/shell/core/FontsManager.h"

#include <array>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "app/shell/core/UiReadyFile.h"
#include "engine/fonts/glyphs/Free_Type.h"
#include "platform/codepage/CodePage.h"
#include "platform/fonts/SystemFonts.h"

namespace Zelk::App {
namespace {

constexpr std::u16string_view kTrueTypeMark = u" (TrueType)";
// A face numbered n owns n to n + 3, one number for each style offset below. A smaller step would
// let one face's bold italic share a number with the next face.
constexpr int32_t kFaceNumberStep = 4;

// Removes the suffix from a name longer than it that ends with it.
bool RemoveSuffix(std::u16string& name, std::u16string_view suffix)
{
    // A name that consists of the suffix alone is left as it is, so removal never yields an empty
    // name.
    if (name.size() <= suffix.size() || !std::u16string_view(name).ends_with(suffix))
        return false;
    name.resize(name.size() - suffix.size());
    return true;
}

// A style's file of the record and its offset from the face's number.
struct StyleSlot
{
    // A pointer to member, so that the chains can be constants that apply to any record.
    FontFileRef FontRecord::*file;
    int32_t offset;
};
constexpr StyleSlot kRegular{&FontRecord::regular, 0};
constexpr StyleSlot kBold{&FontRecord::bold, 1};
constexpr StyleSlot kItalic{&FontRecord::italic, 2};
constexpr StyleSlot kBoldItalic{&FontRecord::boldItalic, 3};

StyleSlot SlotOf(int32_t style)
{
    switch (style) {
    case kFontStyleBoldItalic:
        return kBoldItalic;
    case kFontStyleItalic:
        return kItalic;
    case kFontStyleBold:
        return kBold;
    default:
        return kRegular;
    }
}

// The first style of the chain that the record has a file for.
std::optional<StyleSlot> FirstFilled(const FontRecord& record, std::initializer_list<StyleSlot> chain)
{
    for (const StyleSlot& slot : chain)
        if (!(record.*slot.file).IsEmpty())
            return slot;
    return std::nullopt;
}

// The styles tried for a wanted style. The engine's bold falls back to italic before regular and
// its italic never to bold; the GUI's goes from the style down through the lighter ones.
std::initializer_list<StyleSlot> Chain(int32_t style, bool engine)
{
    // The lists are static because an initializer_list only refers to its elements; those of a
    // local list would be gone once the function returned.
    static constexpr std::initializer_list<StyleSlot> kEngineBoldItalic{kBoldItalic, kBold, kItalic,
                                                                        kRegular};
    static constexpr std::initializer_list<StyleSlot> kEngineBold{kBold, kItalic, kRegular};
    static constexpr std::initializer_list<StyleSlot> kEngineItalic{kItalic, kRegular};
    static constexpr std::initializer_list<StyleSlot> kGuiBoldItalic{kBoldItalic, kItalic, kBold, kRegular};
    static constexpr std::initializer_list<StyleSlot> kGuiBold{kBold, kRegular};
    static constexpr std::initializer_list<StyleSlot> kGuiItalic{kItalic, kBold, kRegular};
    static constexpr std::initializer_list<StyleSlot> kRegularOnly{kRegular};
    switch (style) {
    case kFontStyleBoldItalic:
        return engine ? kEngineBoldItalic : kGuiBoldItalic;
    case kFontStyleBold:
        return engine ? kEngineBold : kGuiBold;
    case kFontStyleItalic:
        return engine ? kEngineItalic : kGuiItalic;
    case kFontStyleRegular:
        return kRegularOnly;
    default: // the engine asks only for the four; any other code leads the GUI to its last resort
        return engine ? kRegularOnly : std::initializer_list<StyleSlot>{};
    }
}

std::vector<RegisteredFont> SystemFonts()
{
    std::vector<RegisteredFont> fonts;
    // The entry is taken as non-const so that its path can be moved out.
    for (Platform::RegisteredFontFile& font : Platform::ListRegisteredFonts())
        fonts.push_back({Platform::AnsiToWide(font.name), std::move(font.path), font.faceIndex});
    return fonts;
}

} // namespace

// Cuts the style suffix off the caller's string, leaving the face name to look up. At most one
// suffix is removed.
int32_t GetFontStyleFromName(std::u16string& name)
{
    struct Suffix
    {
        std::u16string_view text;
        int32_t style;
    };
    // The combined suffixes must come first: with " Italic" ahead, "Arial Bold Italic" would
    // become the italic of a face "Arial Bold" instead of the bold italic of "Arial".
    constexpr Suffix kSuffixes[] = {
        {u",BoldItalic", kFontStyleBoldItalic},
        {u" Bold Italic", kFontStyleBoldItalic},
        {u",Italic", kFontStyleItalic},
        {u" Italic", kFontStyleItalic},
        {u",Bold", kFontStyleBold},
        {u" Bold", kFontStyleBold},
    };
    for (const Suffix& suffix : kSuffixes)
        if (RemoveSuffix(name, suffix.text))
            return suffix.style;
    return kFontStyleRegular;
}

FontsManager::FontsManager() : FontsManager(SystemFonts())
{
    NoteUiReadyStart("fonts");
}

FontsManager::FontsManager(std::span<const RegisteredFont> fonts)
{
    for (const RegisteredFont& font : fonts)
        Enter(font);
    // Until GetFirstFontName is called, the cursor stands at the end and GetNextFontName returns
    // an empty name.
    m_cursor = m_faces.end();
}

void FontsManager::Enter(const RegisteredFont& font)
{
    std::u16string fullName = font.name;
    if (!RemoveSuffix(fullName, kTrueTypeMark))
        return; // only TrueType fonts are indexed
    std::error_code error;
    // With the error code, a path that cannot be examined is skipped instead of throwing out of
    // the constructor.
    if (font.path.empty() || !std::filesystem::is_regular_file(font.path, error))
        return;
    // A file FreeType cannot open has no face to enter, nor a full name worth finding.
    std::u16string faceName =
        Platform::AnsiToWide(GetFontFileSearchName(CAString(font.path), font.faceIndex).View());
    if (faceName.empty())
        return;
    const FontFileRef file{font.path, font.faceIndex};
    // When two fonts share a full name, try_emplace keeps the first.
    m_fullNames.try_emplace(std::move(fullName), file);

    // The regular weight goes by several names: DejaVu and many fonts of this platform call it Book.
    RemoveSuffix(faceName, u" Regular");
    RemoveSuffix(faceName, u" Normal");
    RemoveSuffix(faceName, u" Book");
    // The slant is removed before the weight because it stands last: "DejaVu Sans Bold Oblique"
    // loses " Oblique", then " Bold", and is entered as the bold italic of "DejaVu Sans".
    const bool italic = RemoveSuffix(faceName, u" Italic") || RemoveSuffix(faceName, u" Oblique");
    const bool bold = RemoveSuffix(faceName, u" Bold");
    const int32_t style = FontStyleFromFlags(bold, italic);

    FontRecord& record = m_faces[faceName];
    record.styles |= style;
    FontFileRef& slot = record.*SlotOf(style).file;
    if (slot.IsEmpty())
        slot = file; // the first font of a face and style stays
    // Zero marks a record without a number, so a face gets its block once and keeps it as further
    // styles arrive.
    if (record.number == 0) {
        record.number = m_nextNumber;
        m_nextNumber += kFaceNumberStep;
    }
}

int32_t FontsManager::GetFontStyles(const std::u16string& faceName) const
{
    const auto face = m_faces.find(faceName);
    return face == m_faces.end() ? 0 : face->second.styles;
}

const FontFileRef* FontsManager::GetFontFile(int32_t& number, const std::u16string& faceName,
                                             const int32_t& style) const
{
    // Cleared first, so an unknown face reports 0.
    number = 0;
    const auto face = m_faces.find(faceName);
    if (face == m_faces.end())
        return nullptr;
    const FontRecord& record = face->second;
    number = record.number;
    std::optional<StyleSlot> slot = FirstFilled(record, Chain(style, false));
    // Last resort of the GUI: a regular wanted from a face with only a bold italic file still gets
    // that file.
    if (!slot)
        slot = FirstFilled(record, {kBold, kItalic, kBoldItalic});
    if (!slot)
        return nullptr; // a face always has a file; kept for a record that somehow has none
    // The offset is that of the style found, not the one wanted: bold wanted from face 8 with only
    // a regular file gives 8, not 9.
    number += slot->offset;
    return &(record.*slot->file);
}

// Restarts the walk over the faces that GetNextFontName continues. Both share one cursor, so two
// walks cannot run at once; an empty name marks the end.
std::u16string FontsManager::GetFirstFontName()
{
    m_cursor = m_faces.begin();
    return m_cursor == m_faces.end() ? std::u16string() : m_cursor->first;
}

std::u16string FontsManager::GetNextFontName()
{
    if (m_cursor != m_faces.end())
        ++m_cursor;
    return m_cursor == m_faces.end() ? std::u16string() : m_cursor->first;
}

// Has no last resort like GetFontFile's: regular wanted from a face with only bold gives null. The
// number is written only when a file is found.
const FontFileRef* FontsManager::FindFace(std::u16string faceName, int32_t style, int32_t* number) const
{
    const auto face = m_faces.find(faceName);
    if (face == m_faces.end())
        return nullptr;
    const std::optional<StyleSlot> slot = FirstFilled(face->second, Chain(style, true));
    if (!slot)
        return nullptr;
    if (number)
        *number = face->second.number + slot->offset;
    return &(face->second.*slot->file);
}

const FontFileRef* FontsManager::FindEngineFontFile(const CAString& fontName) const
{
    std::u16string name = Platform::AnsiToWide(fontName.View());
    const int32_t style = GetFontStyleFromName(name);
    // A known face settles the answer, even a null one; full names are tried only when no face has
    // this name.
    if (m_faces.count(name) != 0)
        return FindFace(name, style, nullptr);
    const auto full = m_fullNames.find(name);
    return full == m_fullNames.end() ? nullptr : &full->second;
}

const FontFileRef* FontsManager::FindEngineFontFileNumber(const CAString& fontName, int32_t& number) const
{
    std::u16string name = Platform::AnsiToWide(fontName.View());
    const int32_t style = GetFontStyleFromName(name);
    // Full names are not tried here, since their entries hold a file but no number.
    return FindFace(std::move(name), style, &number);
}

CAString EngineFontFileCallback(const CAString& fontName)
{
    const FontFileRef* file = FontsManager::Instance().FindEngineFontFile(fontName);
    return file ? CAString(file->path) : CAString();
}

CAString EngineFontFileNumberCallback(const CAString& fontName, int32_t& number)
{
    const FontFileRef* file = FontsManager::Instance().FindEngineFontFileNumber(fontName, number);
    return file ? CAString(file->path) : CAString();
}

EngineFontCallbacks MakeEngineFontCallbacks(const FontsManager& catalogue)
{
    // The explicit return type matters: without it the lambda would return a copy, and the
    // function's reference would dangle. The catalogue must outlive the callbacks.
    return MakeEngineFontCallbacks([&catalogue]() -> const FontsManager& { return catalogue; });
}

// The catalogue is fetched inside each callback, so it need not exist until the engine first asks
// for a font.
EngineFontCallbacks MakeEngineFontCallbacks(std::function<const FontsManager&()> catalogueOf)
{
    EngineFontCallbacks callbacks;
    callbacks.fontPath = [catalogueOf](const CAString& fontName) {
        if (const FontFileRef* file = catalogueOf().FindEngineFontFile(fontName))
            return CAString(file->path);
        return PDFZelk::FindSystemFontPath(fontName);
    };
    callbacks.fontFile = [catalogueOf](const CAString& fontName, int32_t& number) {
        const FontsManager& catalogue = catalogueOf();
        if (const FontFileRef* file = catalogue.FindEngineFontFileNumber(fontName, number))
            return CAString(file->path);
        // A separate variable leaves the caller's number untouched when neither search finds a
        // file. A found one is shifted past the catalogue's limit: with a limit of 400, own number
        // 2 becomes 402.
        int32_t ownNumber = 0;
        CAString path = PDFZelk::FindSystemFontFile(fontName, ownNumber);
        if (!path.IsEmpty())
            number = catalogue.GetNumberLimit() + ownNumber;
        return path;
    };
    callbacks.fontFace = [catalogueOf](const CAString& fontName, const CAString& path) {
        const FontFileRef* file = catalogueOf().FindEngineFontFile(fontName);
        // The stored face index applies only to the stored file; for a path that came from
        // elsewhere the engine works out the index itself.
        if (file && file->path == path.View())
            return file->faceIndex;
        return PDFZelk::GetFontFaceIndex(fontName, path);
    };
    return callbacks;
}

} // namespace Zelk::App
