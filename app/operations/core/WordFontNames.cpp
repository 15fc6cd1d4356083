#include "app/operations/core/WordFontNames.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/fonts/SystemFonts.h"

namespace Zelk::App {

namespace {

// A subset font's name begins with six capital letters and "+".
std::string_view WithoutSubsetTag(std::string_view name)
{
    constexpr size_t kTagLength = 6;
    if (name.size() > kTagLength && name[kTagLength] == '+' &&
        std::all_of(name.begin(), name.begin() + kTagLength, [](char c) { return c >= 'A' && c <= 'Z'; }))
        name.remove_prefix(kTagLength + 1);
    return name;
}

// The family fontconfig reads from one face of a font file; empty when it cannot.
std::string FamilyOfFile(const std::string& path, int32_t faceIndex)
{
    int count = 0;
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
        FcFreeTypeQuery(reinterpret_cast<const FcChar8*>(path.c_str()), static_cast<unsigned>(faceIndex),
                        nullptr, &count),
        &FcPatternDestroy);
    FcChar8* family = nullptr;
    if (!pattern || FcPatternGetString(pattern.get(), FC_FAMILY, 0, &family) != FcResultMatch || !family)
        return {};
    return reinterpret_cast<const char*>(family);
}

// The name compared as fontconfig compares families: without case and blanks.
std::string Folded(std::string_view name)
{
    std::string folded;
    for (const char c : name)
        if (c != ' ')
            folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

using PatternHandle = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;

// The pattern fontconfig matches for the family, its rules applied: the family followed by the
// families its aliases add, then the generic fallback every family gets.
PatternHandle SubstitutedPattern(const std::string& family)
{
    PatternHandle pattern(FcPatternCreate(), &FcPatternDestroy);
    if (!pattern)
        return pattern;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

std::vector<std::string> FamiliesOf(FcPattern* pattern)
{
    std::vector<std::string> families;
    FcChar8* value = nullptr;
    for (int i = 0; pattern && FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        families.push_back(Folded(reinterpret_cast<const char*>(value)));
    return families;
}

// The family of the installed font fontconfig matches for the substituted pattern; empty when
// none matches.
std::string MatchedFamily(FcPattern* pattern)
{
    if (!pattern)
        return {};
    FcResult result = FcResultNoMatch;
    const PatternHandle match(FcFontMatch(nullptr, pattern, &result), &FcPatternDestroy);
    FcChar8* value = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &value) != FcResultMatch || !value)
        return {};
    return reinterpret_cast<const char*>(value);
}

// The installed family fontconfig's own rules give for the family (its aliases: Helvetica is
// Nimbus Sans where the URW fonts are installed); empty when only the generic fallback, which
// fontconfig adds to any family, would answer.
std::string AliasedFamily(const std::string& family)
{
    const PatternHandle pattern = SubstitutedPattern(family);
    const std::string matched = MatchedFamily(pattern.get());
    if (matched.empty())
        return {};
    // The fallback begins where the first family that a family which cannot exist gets as well
    // comes in; the family and its aliases come before it.
    const std::vector<std::string> fallback = FamiliesOf(SubstitutedPattern("zelk no such family").get());
    std::vector<std::string> named = FamiliesOf(pattern.get());
    if (fallback.size() > 1 && !named.empty())
        named.erase(std::find(named.begin() + 1, named.end(), fallback[1]), named.end());
    return std::find(named.begin(), named.end(), Folded(matched)) != named.end() ? matched : std::string();
}

// An old URW name of a standard font, as LaTeX's times and helvet packages embed them: the
// standard name, whose installed stand-in fontconfig's rules know.
std::string_view StandardNameOf(std::string_view family)
{
    static constexpr std::pair<std::string_view, std::string_view> kNames[] = {
        {"nimbusromno9l", "Times"},
        {"nimbussanl", "Helvetica"},
        {"nimbusmonl", "Courier"},
        {"urwpalladiol", "Palatino"},
        {"urwbookmanl", "ITC Bookman"},
        {"centuryschl", "New Century Schoolbook"},
        {"urwgothicl", "ITC Avant Garde Gothic"},
        {"urwchanceryl", "ITC Zapf Chancery"},
        {"standardsyml", "Symbol"},
    };
    const std::string folded = Folded(family);
    for (const auto& [old, standard] : kNames)
        if (folded == old)
            return standard;
    return {};
}

bool Contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The letters between the foundry prefix and the design size of a TeX font name, lower case:
// "bx" of "CMBX10", "rm" of "SFRM1095"; empty for any other name.
std::string TexCode(std::string_view name)
{
    std::string lower = Folded(name);
    for (const std::string_view prefix : {"cm", "sf", "ec", "tc"}) {
        if (lower.size() <= prefix.size() + 1 || lower.compare(0, prefix.size(), prefix) != 0)
            continue;
        size_t letters = prefix.size();
        while (letters < lower.size() && std::isalpha(static_cast<unsigned char>(lower[letters])))
            ++letters;
        const bool sized = letters < lower.size() && letters > prefix.size() &&
                           std::all_of(lower.begin() + static_cast<std::ptrdiff_t>(letters), lower.end(),
                                       [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
        if (sized)
            return lower.substr(prefix.size(), letters - prefix.size());
    }
    return {};
}

enum class FaceKind
{
    Serif,
    SansSerif,
    Monospace,
};

constexpr int32_t kFixedPitchFlag = 1;
constexpr int32_t kSerifFlag = 2;
constexpr int32_t kSymbolicFlag = 4;
constexpr int32_t kNonsymbolicFlag = 32;
constexpr int32_t kItalicFlag = 64;
constexpr int32_t kForceBoldFlag = 1 << 18;

// The kind of face: by the name where it tells, else by the descriptor's flags; a font that is
// only symbolic (as TeX writes every font) counts as serif, a font that tells nothing as sans.
FaceKind KindOf(std::string_view name, const std::string& texCode, const PdfFontFace& face)
{
    if (!texCode.empty()) {
        if (Contains(texCode, "tt"))
            return FaceKind::Monospace;
        if (texCode.rfind("ss", 0) == 0 || texCode == "sx" || texCode == "si")
            return FaceKind::SansSerif;
        return FaceKind::Serif;
    }
    const std::string lower = Folded(name);
    for (const std::string_view part : {"mono", "courier", "typewriter", "consol", "code"})
        if (Contains(lower, part))
            return FaceKind::Monospace;
    for (const std::string_view part : {"sans", "helv", "arial", "gothic", "verdana", "tahoma", "calibri",
                                        "segoe", "frutiger", "univers", "futura", "grotesk", "lucida"})
        if (Contains(lower, part))
            return FaceKind::SansSerif;
    for (const std::string_view part : {"serif", "roman", "rom", "times", "georgia", "garamond", "palatin",
                                        "minion", "cambria", "book", "century", "baskerville", "caslon"})
        if (Contains(lower, part))
            return FaceKind::Serif;
    if ((face.flags & kFixedPitchFlag) != 0)
        return FaceKind::Monospace;
    if ((face.flags & kSerifFlag) != 0)
        return FaceKind::Serif;
    if ((face.flags & kSymbolicFlag) != 0 && (face.flags & kNonsymbolicFlag) == 0)
        return FaceKind::Serif;
    return FaceKind::SansSerif;
}

// The installed family fontconfig's rules give for the generic family of the kind.
std::string GenericFamily(FaceKind kind)
{
    const char* generic = kind == FaceKind::Monospace   ? "monospace"
                          : kind == FaceKind::SansSerif ? "sans-serif"
                                                        : "serif";
    return MatchedFamily(SubstitutedPattern(generic).get());
}

std::string FindWordFontFamily(std::string_view name, const PdfFontFace& face)
{
    if (const std::optional<Platform::SystemFontFile> file = Platform::FindSystemFont(name)) {
        if (std::string family = FamilyOfFile(file->path, file->faceIndex); !family.empty())
            return family;
    }
    // The family part, before the style.
    const size_t style = name.find_first_of(",-");
    const std::string family(name.substr(0, style == 0 ? name.size() : style));
    if (std::string aliased = AliasedFamily(family); !aliased.empty())
        return aliased;
    if (const std::string_view standard = StandardNameOf(family); !standard.empty())
        if (std::string aliased = AliasedFamily(std::string(standard)); !aliased.empty())
            return aliased;
    // Not installed: an installed face of its kind, so that serif text stays serif.
    if (std::string generic = GenericFamily(KindOf(name, TexCode(name), face)); !generic.empty())
        return generic;
    return family;
}

// Bold and italic as the name's style tells them (the part after "," or "-"; TeX's letter codes).
void StyleOfName(std::string_view name, bool& bold, bool& italic)
{
    if (const std::string code = TexCode(name); !code.empty()) {
        bold = Contains(code, "bx") || code == "sx" || code == "b" || EndsWith(code, "b");
        italic = Contains(code, "ti") || Contains(code, "mi") || Contains(code, "sl") ||
                 Contains(code, "it") || code == "ssi" || code == "si" || code == "u";
        return;
    }
    const size_t separator = name.find_first_of(",-");
    if (separator == std::string_view::npos)
        return;
    const std::string style = Folded(name.substr(separator + 1));
    bold = Contains(style, "bold") || Contains(style, "black") || Contains(style, "heavy") ||
           Contains(style, "demi") || (Contains(style, "medi") && !Contains(style, "medium"));
    italic = Contains(style, "ital") || Contains(style, "obli") || Contains(style, "slant") ||
             Contains(style, "kursiv") || EndsWith(style, "it") || EndsWith(style, "itmt");
}

} // namespace

WordFont WordFontOf(std::string_view baseFont, const PdfFontFace& face)
{
    const std::string_view name = WithoutSubsetTag(baseFont);
    if (name.empty())
        return {};
    WordFont font;
    StyleOfName(name, font.bold, font.italic);
    if (TexCode(name).empty()) {
        // TeX names say all; its descriptors give every math font a slant.
        font.bold = font.bold || face.weight >= 600 || (face.flags & kForceBoldFlag) != 0;
        font.italic = font.italic || (face.flags & kItalicFlag) != 0 || std::fabs(face.italicAngle) > 0.5f;
    }
    // Every run of text asks: each name and kind is looked up once (a lookup reads a font file).
    static std::mutex lock;
    static std::map<std::string, std::string, std::less<>> found;
    const std::string key = std::string(name) + '\n' + std::to_string(face.flags);
    const std::lock_guard<std::mutex> hold(lock);
    auto known = found.find(key);
    if (known == found.end())
        known = found.emplace(key, FindWordFontFamily(name, face)).first;
    font.family = known->second;
    return font;
}

std::string WordFontFamily(std::string_view baseFont)
{
    return WordFontOf(baseFont).family;
}

} // namespace Zelk::App
