#include "platform/fonts/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace Zelk::Platform {
namespace {

struct Candidate
{
    std::string path;
    int formatRank = 2;
    int widthDistance = 0;
    int weightDistance = 0;
    int index = 0;

    auto Key() const { return std::tie(formatRank, widthDistance, weightDistance, index, path); }
};

struct Family
{
    int32_t number = 0;
    std::array<std::optional<Candidate>, 4> styles;
};

struct Catalogue
{
    std::map<std::string, Family> families; // by normalised family name
    // By normalised full or PostScript name, with the format rank of the file.
    std::map<std::string, std::pair<int, SystemFontFile>> fullNames;
};

// Lower case without blanks, hyphens and underscores: the spellings of one name in PDF files
// ("TimesNewRoman", "Times-New-Roman") and in font files ("Times New Roman") meet here.
std::string Normalise(std::string_view name)
{
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '-' || c == '_')
            continue;
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

int FormatRank(const FcChar8* format)
{
    const std::string_view text = format ? reinterpret_cast<const char*>(format) : "";
    if (text == "TrueType" || text == "CFF")
        return 0;
    if (text == "Type 1")
        return 1;
    return 2;
}

void Offer(std::optional<Candidate>& slot, Candidate candidate)
{
    if (!slot || candidate.Key() < slot->Key())
        slot = std::move(candidate);
}

Catalogue BuildCatalogue()
{
    Catalogue catalogue;
    if (!FcInit())
        return catalogue;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FULLNAME,
                         FC_POSTSCRIPT_NAME, FC_FONTFORMAT, FC_OUTLINE, nullptr);
    FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcPattern* font = fonts->fonts[i];
            FcBool outline = FcFalse;
            FcChar8* file = nullptr;
            if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
                FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
                continue;
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL, index = 0;
            FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(font, FC_SLANT, 0, &slant);
            FcPatternGetInteger(font, FC_WIDTH, 0, &width);
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            FcChar8* format = nullptr;
            FcPatternGetString(font, FC_FONTFORMAT, 0, &format);

            const bool bold = weight >= FC_WEIGHT_DEMIBOLD;
            const bool italic = slant != FC_SLANT_ROMAN;
            const int style = (bold ? 1 : 0) + (italic ? 2 : 0);
            Candidate candidate;
            candidate.path = reinterpret_cast<const char*>(file);
            candidate.formatRank = FormatRank(format);
            candidate.widthDistance = std::abs(width - FC_WIDTH_NORMAL);
            candidate.weightDistance = std::abs(weight - (bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR));
            candidate.index = index;

            FcChar8* family = nullptr;
            for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n)
                Offer(catalogue.families[Normalise(reinterpret_cast<const char*>(family))].styles[style],
                      candidate);
        }
        FcFontSetDestroy(fonts);
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);

    int32_t number = 0;
    for (auto& [name, family] : catalogue.families)
        family.number = ++number;
    return catalogue;
}

// Full and PostScript names are read in a second pass, once family numbers are known.
void AddFullNames(Catalogue& catalogue)
{
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_WEIGHT, FC_SLANT, FC_FULLNAME,
                                            FC_POSTSCRIPT_NAME, FC_OUTLINE, FC_FONTFORMAT, nullptr);
    FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    if (fonts) {
        for (int i = 0; i < fonts->nfont; ++i) {
            FcPattern* font = fonts->fonts[i];
            FcBool outline = FcFalse;
            FcChar8* file = nullptr;
            FcChar8* family = nullptr;
            if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
                FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
                FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch)
                continue;
            int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
            FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
            FcPatternGetInteger(font, FC_SLANT, 0, &slant);
            FcChar8* format = nullptr;
            FcPatternGetString(font, FC_FONTFORMAT, 0, &format);
            const int rank = FormatRank(format);
            SystemFontFile entry;
            entry.path = reinterpret_cast<const char*>(file);
            entry.style = (weight >= FC_WEIGHT_DEMIBOLD ? 1 : 0) + (slant != FC_SLANT_ROMAN ? 2 : 0);
            auto found = catalogue.families.find(Normalise(reinterpret_cast<const char*>(family)));
            entry.familyNumber = found != catalogue.families.end() ? found->second.number : 0;
            for (const char* object : {FC_FULLNAME, FC_POSTSCRIPT_NAME}) {
                FcChar8* name = nullptr;
                for (int n = 0; FcPatternGetString(font, object, n, &name) == FcResultMatch; ++n) {
                    auto [slot, added] = catalogue.fullNames.try_emplace(
                        Normalise(reinterpret_cast<const char*>(name)), rank, entry);
                    if (!added &&
                        std::tie(rank, entry.path) < std::tie(slot->second.first, slot->second.second.path))
                        slot->second = {rank, entry};
                }
            }
        }
        FcFontSetDestroy(fonts);
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
}

const Catalogue& TheCatalogue()
{
    static const Catalogue catalogue = [] {
        Catalogue built = BuildCatalogue();
        AddFullNames(built);
        return built;
    }();
    return catalogue;
}

// Splits the style ending off a PDF font name.
int32_t SplitStyle(std::string_view& name)
{
    struct Ending
    {
        std::string_view text;
        int32_t style;
    };
    constexpr Ending kEndings[] = {
        {",BoldItalic", 3}, {" Bold Italic", 3}, {",Italic", 2}, {" Italic", 2}, {",Bold", 1}, {" Bold", 1},
    };
    for (const Ending& ending : kEndings) {
        if (name.size() > ending.text.size() &&
            name.substr(name.size() - ending.text.size()) == ending.text) {
            name.remove_suffix(ending.text.size());
            return ending.style;
        }
    }
    return 0;
}

} // namespace

std::optional<SystemFontFile> FindSystemFont(std::string_view pdfFontName)
{
    const Catalogue& catalogue = TheCatalogue();
    std::string_view familyName = pdfFontName;
    const int32_t wanted = SplitStyle(familyName);
    auto family = catalogue.families.find(Normalise(familyName));
    if (family != catalogue.families.end()) {
        // The styles in the order bold italic, bold, italic, regular, from the one asked for on.
        constexpr int32_t kOrder[] = {3, 1, 2, 0};
        const int32_t* from = std::find(std::begin(kOrder), std::end(kOrder), wanted);
        for (const int32_t* style = from; style != std::end(kOrder); ++style) {
            const std::optional<Candidate>& candidate = family->second.styles[static_cast<size_t>(*style)];
            if (candidate)
                return SystemFontFile{candidate->path, family->second.number, *style};
        }
    }
    auto full = catalogue.fullNames.find(Normalise(pdfFontName));
    if (full != catalogue.fullNames.end())
        return full->second.second;
    return std::nullopt;
}

} // namespace Zelk::Platform
