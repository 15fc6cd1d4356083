#include "app/operations/core/WordFontNames.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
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

// The installed family fontconfig's own rules give for the family (its aliases: Helvetica is
// Nimbus Sans where the URW fonts are installed); empty when only the generic fallback, which
// fontconfig adds to any family, would answer.
std::string AliasedFamily(const std::string& family)
{
    const PatternHandle pattern = SubstitutedPattern(family);
    if (!pattern)
        return {};
    FcResult result = FcResultNoMatch;
    const PatternHandle match(FcFontMatch(nullptr, pattern.get(), &result), &FcPatternDestroy);
    FcChar8* value = nullptr;
    if (!match || FcPatternGetString(match.get(), FC_FAMILY, 0, &value) != FcResultMatch)
        return {};
    const std::string matched = reinterpret_cast<const char*>(value);
    // The fallback begins where the first family that a family which cannot exist gets as well
    // comes in; the family and its aliases come before it.
    const std::vector<std::string> fallback = FamiliesOf(SubstitutedPattern("zelk no such family").get());
    std::vector<std::string> named = FamiliesOf(pattern.get());
    if (fallback.size() > 1 && !named.empty())
        named.erase(std::find(named.begin() + 1, named.end(), fallback[1]), named.end());
    return std::find(named.begin(), named.end(), Folded(matched)) != named.end() ? matched : std::string();
}

std::string FindWordFontFamily(std::string_view name)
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
    // Not installed: the word processor substitutes it by its own rules.
    return family;
}

} // namespace

std::string WordFontFamily(std::string_view baseFont)
{
    const std::string_view name = WithoutSubsetTag(baseFont);
    if (name.empty())
        return {};
    // Every run of text asks: each name is looked up once (a lookup reads a font file).
    static std::mutex lock;
    static std::map<std::string, std::string, std::less<>> found;
    const std::lock_guard<std::mutex> hold(lock);
    if (const auto known = found.find(name); known != found.end())
        return known->second;
    return found.emplace(std::string(name), FindWordFontFamily(name)).first->second;
}

} // namespace Zelk::App
