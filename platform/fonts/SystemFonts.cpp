/*
 * Finds installed outline fonts through fontconfig: by the name a PDF uses, by language, by
 * characters or by likeness. Name lookups use a catalogue built once per process, which holds the
 * best file for each family and style and for each full name. The other lookups let fontconfig
 * rank the fonts, take the family number from the same catalogue and remember their answers,
 * failures included, each behind its own mutex. The listing of registered fonts asks fontconfig
 * anew on each call, while the path check relies on the files the catalogue recorded.
 */
#include "platform/fonts/SystemFonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <vector>

namespace Zelk::Platform {
namespace {

// A font file competing for one style of a family; the smallest key wins. Format counts first,
// then the distance from normal width, then from the weight of the style. Face index and path only
// break ties, so that the choice does not depend on the order in which fontconfig lists the files.
struct Candidate
{
    std::string path;
    int formatRank = 2;
    int widthDistance = 0;
    int weightDistance = 0;
    int index = 0;

    // The tuple holds references to the fields, so it must not outlive the candidate.
    auto Key() const { return std::tie(formatRank, widthDistance, weightDistance, index, path); }
};

// One family under one normalised name. The styles are indexed by bold 1 plus slanted 2: 0
// regular, 1 bold, 2 italic, 3 bold italic. A slot stays empty when no installed file has that
// style.
struct Family
{
    int32_t number = 0;
    std::array<std::optional<Candidate>, 4> styles;
};

// Filled by BuildCatalogue and constant from then on, so lookups read it from several threads
// without a lock.
struct Catalogue
{
    std::map<std::string, Family> families; // by normalised family name
    // By normalised full or PostScript name, with the format rank of the file.
    std::map<std::string, std::pair<int, SystemFontFile>> fullNames;
    // Every file listed, as fontconfig names it and as its canonical path.
    std::set<std::string> files;
};

// Lower case without blanks, hyphens and underscores: the spellings of one name in PDF files
// ("TimesNewRoman", "Times-New-Roman") and in font files ("Times New Roman") meet here.
std::string Normalise(std::string_view name)
{
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '-' || c == '_')
            continue;
        // Only ASCII letters are lowered; the bytes of other UTF-8 characters pass through
        // unchanged, so names that differ in the case of such letters stay different.
        out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    }
    return out;
}

// TrueType and CFF share the best rank, so between them width and weight decide. A missing format
// ranks last, with the unknown ones.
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

// One installed outline font file as fontconfig lists it.
struct FontRecord
{
    Candidate candidate;
    int style = 0;
    std::vector<std::string> families; // normalised, the first being the font's main family
    std::vector<std::string> names;    // normalised full and PostScript names
};

std::vector<std::string> NormalisedStrings(FcPattern* font, const char* object)
{
    std::vector<std::string> values;
    FcChar8* value = nullptr;
    // A font can carry several values for one property, such as its family name in several
    // languages; they are read in fontconfig's order until there is no n-th one.
    for (int n = 0; FcPatternGetString(font, object, n, &value) == FcResultMatch; ++n)
        values.push_back(Normalise(reinterpret_cast<const char*>(value)));
    return values;
}

// Lists the installed outline fonts by matching a pattern with no properties, which fits every
// font. The strings fontconfig hands out belong to the font set, so the records copy them before
// the set is destroyed.
std::vector<FontRecord> ListOutlineFonts()
{
    std::vector<FontRecord> records;
    if (!FcInit())
        return records;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_FULLNAME,
                         FC_POSTSCRIPT_NAME, FC_FONTFORMAT, FC_OUTLINE, nullptr);
    FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcBool outline = FcFalse;
        FcChar8* file = nullptr;
        if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        // These defaults stand when the font does not state a value: a failed FcPatternGetInteger
        // leaves its target unchanged.
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN, width = FC_WIDTH_NORMAL, index = 0;
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        FcPatternGetInteger(font, FC_WIDTH, 0, &width);
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcChar8* format = nullptr;
        FcPatternGetString(font, FC_FONTFORMAT, 0, &format);

        const bool bold = weight >= FC_WEIGHT_DEMIBOLD;
        FontRecord record;
        // Demibold and heavier count as bold, and any slant, oblique included, as italic. A
        // demibold oblique font gets 1 + 2 = style 3.
        record.style = (bold ? 1 : 0) + (slant != FC_SLANT_ROMAN ? 2 : 0);
        record.candidate.path = reinterpret_cast<const char*>(file);
        record.candidate.formatRank = FormatRank(format);
        record.candidate.widthDistance = std::abs(width - FC_WIDTH_NORMAL);
        // Measured from the nominal weight of the font's own style: demibold (180) lies 20 from
        // bold (200), so a true bold of the same format and width takes the slot from it.
        record.candidate.weightDistance = std::abs(weight - (bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR));
        record.candidate.index = index;
        record.families = NormalisedStrings(font, FC_FAMILY);
        record.names = NormalisedStrings(font, FC_FULLNAME);
        for (std::string& name : NormalisedStrings(font, FC_POSTSCRIPT_NAME))
            record.names.push_back(std::move(name));
        // BuildCatalogue reads families.front() without a test, so a font without a family name
        // must not get into the list.
        if (!record.families.empty())
            records.push_back(std::move(record));
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return records;
}

// Builds the catalogue in a fixed order: the families are filled first, then numbered, and only
// then copied with their numbers into the full-name entries.
Catalogue BuildCatalogue()
{
    Catalogue catalogue;
    const std::vector<FontRecord> records = ListOutlineFonts();
    // A font is offered under each of its family names, so a translated name finds it as well as
    // the main one. Each name is a family of its own with its own number.
    for (const FontRecord& record : records)
        for (const std::string& family : record.families)
            Offer(catalogue.families[family].styles[static_cast<size_t>(record.style)], record.candidate);
    for (const FontRecord& record : records) {
        catalogue.files.insert(record.candidate.path);
        std::error_code error;
        // Where the listed path leads through a symbolic link, the canonical path is a second
        // valid name for the file. If it cannot be resolved, only the listed path is kept.
        const std::filesystem::path canonical = std::filesystem::canonical(record.candidate.path, error);
        if (!error)
            catalogue.files.insert(canonical.string());
    }
    // Numbers follow the sorted order of the names, so the same set of family names gets the same
    // numbers in each run. They start at 1, which leaves 0 to mean that no family is known.
    int32_t number = 0;
    for (auto& [name, family] : catalogue.families)
        family.number = ++number;

    // Full and PostScript names, the file of the best format winning where names repeat.
    for (const FontRecord& record : records) {
        // The main family was inserted by the first loop, so the lookup with [] finds its number
        // and adds no new, unnumbered family.
        const SystemFontFile entry{record.candidate.path, catalogue.families[record.families.front()].number,
                                   record.style, record.candidate.index};
        const int rank = record.candidate.formatRank;
        for (const std::string& name : record.names) {
            // try_emplace leaves an existing entry alone; it is replaced only by a better rank or,
            // at equal rank, by the smaller path and then face index. As above, the listing order
            // has no influence.
            auto [slot, added] = catalogue.fullNames.try_emplace(name, rank, entry);
            const SystemFontFile& held = slot->second.second;
            if (!added && std::tie(rank, entry.path, entry.faceIndex) <
                              std::tie(slot->second.first, held.path, held.faceIndex))
                slot->second = {rank, entry};
        }
    }
    return catalogue;
}

// The first call builds the catalogue, and other threads that arrive meanwhile wait for it. Fonts
// installed later are not seen until the process starts anew.
const Catalogue& TheCatalogue()
{
    static const Catalogue catalogue = BuildCatalogue();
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
    // " Bold Italic" must come before " Italic": otherwise "Arial Bold Italic" would be split into
    // the family "Arial Bold" and style 2 instead of "Arial" and style 3. The comparison is
    // case-sensitive.
    constexpr Ending kEndings[] = {
        {",BoldItalic", 3}, {" Bold Italic", 3}, {",Italic", 2}, {" Italic", 2}, {",Bold", 1}, {" Bold", 1},
    };
    for (const Ending& ending : kEndings) {
        // The ending must leave at least one character, so a name that is nothing but an ending
        // stays whole.
        if (name.size() > ending.text.size() &&
            name.substr(name.size() - ending.text.size()) == ending.text) {
            name.remove_suffix(ending.text.size());
            return ending.style;
        }
    }
    return 0;
}

// The family, kind, weight and slant of the likeness as fontconfig asks for them.
void AddLikeness(FcPattern* pattern, const FontLikeness& like)
{
    const auto add = [pattern](const std::string& family) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    };
    if (!like.family.empty())
        add(like.family);
    // The generic family comes after the named one, because fontconfig prefers the families added
    // earlier; it decides when the named one is not installed. Monospaced outranks serif when both
    // are set.
    add(like.monospaced ? "monospace" : like.serif ? "serif" : "sans-serif");
    FcPatternAddInteger(pattern, FC_WEIGHT, like.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, like.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (like.monospaced)
        FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
}

// fontconfig's ranking of the installed fonts for the language (none when empty), the likeness
// (none when null) and characters; the first outline font that has every character, with glyph
// outlines of TrueType when asked.
std::optional<SystemFontFile> MatchLanguage(const std::string& language, std::u32string_view characters,
                                            bool trueTypeOnly = false, const FontLikeness* like = nullptr)
{
    if (!FcInit())
        return std::nullopt;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    std::optional<SystemFontFile> found;
    if (pattern && wanted) {
        for (char32_t c : characters)
            FcCharSetAddChar(wanted, static_cast<FcChar32>(c));
        if (!language.empty())
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language.c_str()));
        if (like)
            AddLikeness(pattern, *like);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
        FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
        // fontconfig requires both substitutions before a sort: they apply the user's
        // configuration and fill in the properties the pattern leaves open.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // The list is left untrimmed (FcFalse). Trimming drops fonts that add no characters to
        // those before them, and could so remove a TrueType font behind a CFF font of equal
        // coverage that the format test below then refuses.
        FcFontSet* fonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        for (int i = 0; fonts && i < fonts->nfont && !found; ++i) {
            FcPattern* font = fonts->fonts[i];
            FcBool outline = FcFalse;
            FcChar8* file = nullptr;
            FcCharSet* has = nullptr;
            // The sort only ranks; the properties in the pattern exclude no font. Outlines and
            // full coverage are therefore tested here. With no characters asked for, the empty set
            // is part of every font's set and the first outline font wins.
            if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
                FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
                FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch ||
                !FcCharSetIsSubset(wanted, has))
                continue;
            FcChar8* format = nullptr;
            if (trueTypeOnly && (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
                                 std::string_view(reinterpret_cast<const char*>(format)) != "TrueType"))
                continue;
            int index = 0;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            // Family number and style start at 0. The number is filled in when the catalogue knows
            // the family; the style stays 0 even when the font found is bold or italic.
            SystemFontFile entry{reinterpret_cast<const char*>(file), 0, 0, index};
            FcChar8* family = nullptr;
            if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
                const auto known =
                    TheCatalogue().families.find(Normalise(reinterpret_cast<const char*>(family)));
                if (known != TheCatalogue().families.end())
                    entry.familyNumber = known->second.number;
            }
            found = std::move(entry);
        }
        if (fonts)
            FcFontSetDestroy(fonts);
    }
    if (wanted)
        FcCharSetDestroy(wanted);
    if (pattern)
        FcPatternDestroy(pattern);
    return found;
}

} // namespace

std::optional<SystemFontFile> FindSystemFontForLanguage(std::string_view language,
                                                        std::u32string_view characters)
{
    // A sort over every installed font takes milliseconds: each question is asked once.
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::u32string>, std::optional<SystemFontFile>> answers;
    std::pair<std::string, std::u32string> key{std::string(language), std::u32string(characters)};
    std::lock_guard lock(mutex);
    // An empty answer is inserted first and filled in below, so a question without a match is
    // remembered too. The lock is held during the sort, so a second thread with the same question
    // waits for the answer instead of sorting again.
    auto [slot, added] = answers.try_emplace(key);
    if (added)
        slot->second = MatchLanguage(key.first, characters);
    return slot->second;
}

std::optional<SystemFontFile> FindSystemFontForCharacters(std::u32string_view characters)
{
    static std::mutex mutex;
    static std::map<std::u32string, std::optional<SystemFontFile>> answers;
    // Each distinct set of characters is one question: typing asks many, so the answers are
    // forgotten now and then rather than kept without bound.
    constexpr size_t kMaxAnswers = 256;
    std::lock_guard lock(mutex);
    // Cleared before the insertion: doing it afterwards would destroy the entry that slot refers
    // to. The key is the string as given, so "ab" and "ba" are two questions.
    if (answers.size() >= kMaxAnswers)
        answers.clear();
    auto [slot, added] = answers.try_emplace(std::u32string(characters));
    if (added)
        slot->second = MatchLanguage(std::string(), characters, true);
    return slot->second;
}

std::optional<SystemFontFile> FindSystemFontLike(const FontLikeness& like, std::u32string_view characters)
{
    using Key = std::tuple<std::string, bool, bool, bool, bool, std::u32string>;
    static std::mutex mutex;
    static std::map<Key, std::optional<SystemFontFile>> answers;
    // Typing asks once per character and font: the answers are forgotten now and then.
    constexpr size_t kMaxAnswers = 256;
    std::lock_guard lock(mutex);
    if (answers.size() >= kMaxAnswers)
        answers.clear();
    // The key holds every field of the likeness that AddLikeness reads. A field used there but
    // left out here would make different questions share one answer.
    auto [slot, added] = answers.try_emplace(
        Key{like.family, like.serif, like.monospaced, like.bold, like.italic, std::u32string(characters)});
    if (added)
        slot->second = MatchLanguage(std::string(), characters, true, &like);
    return slot->second;
}

// Looks first for a family and style, then for a full or PostScript name. "Arial,Bold" becomes
// family "arial" with style 1; "Arial-BoldMT" has no known ending and is found as the PostScript
// name "arialboldmt", unless a family has that name.
std::optional<SystemFontFile> FindSystemFont(std::string_view pdfFontName)
{
    const Catalogue& catalogue = TheCatalogue();
    std::string_view familyName = pdfFontName;
    const int32_t wanted = SplitStyle(familyName);
    auto family = catalogue.families.find(Normalise(familyName));
    if (family != catalogue.families.end()) {
        // The styles in the order bold italic, bold, italic, regular, from the one asked for on.
        constexpr int32_t kOrder[] = {3, 1, 2, 0};
        // Only styles from the wanted one onwards are tried: italic (2) tries 2 and 0, regular
        // only 0. The result carries the style actually found, which can differ from the one asked
        // for.
        const int32_t* from = std::find(std::begin(kOrder), std::end(kOrder), wanted);
        for (const int32_t* style = from; style != std::end(kOrder); ++style) {
            const std::optional<Candidate>& candidate = family->second.styles[static_cast<size_t>(*style)];
            if (candidate)
                return SystemFontFile{candidate->path, family->second.number, *style, candidate->index};
        }
    }
    // Uses the whole name, with the ending that was split off above, since full names include the
    // style.
    auto full = catalogue.fullNames.find(Normalise(pdfFontName));
    if (full != catalogue.fullNames.end())
        return full->second.second;
    return std::nullopt;
}

std::vector<RegisteredFontFile> ListRegisteredFonts()
{
    std::vector<RegisteredFontFile> fonts;
    if (!FcInit())
        return fonts;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FULLNAME, FC_FONTFORMAT, FC_OUTLINE, nullptr);
    FcFontSet* listed = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; listed && i < listed->nfont; ++i) {
        FcPattern* font = listed->fonts[i];
        FcBool outline = FcFalse;
        FcChar8* file = nullptr;
        FcChar8* fullName = nullptr;
        FcChar8* format = nullptr;
        // Unlike the catalogue, the list needs a full name and a format for its label, so fonts
        // lacking either are left out.
        if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
            FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch ||
            FcPatternGetString(font, FC_FULLNAME, 0, &fullName) != FcResultMatch ||
            FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch)
            continue;
        std::string mark = reinterpret_cast<const char*>(format);
        if (mark == "CFF")
            mark = "OpenType";
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        // The label is the first full name with the format, such as "DejaVu Sans (TrueType)".
        fonts.push_back({std::string(reinterpret_cast<const char*>(fullName)) + " (" + mark + ")",
                         reinterpret_cast<const char*>(file), index});
    }
    if (listed)
        FcFontSetDestroy(listed);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    // Path and face index settle equal labels, so an unchanged set of fonts is listed in the same
    // order on each call.
    std::sort(fonts.begin(), fonts.end(), [](const RegisteredFontFile& a, const RegisteredFontFile& b) {
        return std::tie(a.name, a.path, a.faceIndex) < std::tie(b.name, b.path, b.faceIndex);
    });
    return fonts;
}

bool IsCatalogueFontFile(std::string_view path)
{
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos)
        return false;
    // Resolves dots and doubled slashes in the text alone: /usr/share/../share/fonts/a.ttf becomes
    // /usr/share/fonts/a.ttf. Symbolic links are not followed, which is why the catalogue holds
    // the canonical paths as well.
    const std::filesystem::path normal = std::filesystem::path(std::string(path)).lexically_normal();
    if (TheCatalogue().files.count(normal.string()) == 0)
        return false;
    std::error_code error;
    // The catalogue is as old as its first use, so a file removed since then is still listed
    // there; the file system has the last word.
    return std::filesystem::is_regular_file(normal, error) && !error;
}

} // namespace Zelk::Platform
