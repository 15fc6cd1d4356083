#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/shell/core/texts/StringTables.h"
#include "app/shell/core/texts/TextTableFile.h"
#include "app/shell/core/texts/TextTableRules.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;

namespace {

std::filesystem::path TextsFolder()
{
    return std::filesystem::path(ZELK_TEST_SOURCE_DIR).parent_path() / "app" / "shell" / "texts";
}

TextFile ReadLanguageFile(std::string_view language)
{
    std::ifstream in(TextsFolder() / language, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return ParseTextFile(contents.str());
}

std::string Joined(const std::vector<std::string>& faults)
{
    std::string text;
    for (const std::string& fault : faults)
        text += fault + "\n";
    return text;
}

// The six built tables, copied so that a test can spoil one of them.
std::vector<std::vector<LocalizedStringEntry>> BuiltTables()
{
    std::vector<std::vector<LocalizedStringEntry>> tables;
    for (int32_t language = 0; language < kLanguageCount; ++language) {
        const auto table = StringTableOf(language);
        tables.emplace_back(table.begin(), table.end());
    }
    return tables;
}

std::vector<std::string> Check(const std::vector<std::vector<LocalizedStringEntry>>& tables)
{
    std::vector<TextTableView> views;
    for (size_t i = 0; i < tables.size(); ++i)
        views.push_back({kLanguageFileNames[i], tables[i]});
    return CheckTextTables(views);
}

LocalizedStringEntry& Row(std::vector<LocalizedStringEntry>& table, uint32_t id)
{
    for (LocalizedStringEntry& row : table)
        if (row.id == id)
            return row;
    throw std::runtime_error("no row " + std::to_string(id));
}

} // namespace

TEST(TextTables, TheBuiltTablesKeepEveryRule)
{
    const auto tables = BuiltTables();
    const std::vector<std::string> faults = Check(tables);
    EXPECT_TRUE(faults.empty()) << Joined(faults);
    // Every table answers for the languages' own table, not English's, where the files differ.
    EXPECT_NE(StringTableOf(kLanguageFrench).data(), StringTableOf(kLanguageEnglish).data());
    EXPECT_EQ(StringTableOf(6).data(), StringTableOf(kLanguageEnglish).data());
    EXPECT_EQ(StringTableOf(-1).data(), StringTableOf(kLanguageEnglish).data());
}

// The build turns the files into tables without losing a character: blanks at either end,
// escapes, and text beyond ASCII (…, ’, •, °, Japanese) come through in the files' order.
TEST(TextTables, TheBuiltTablesHoldTheLanguageFilesRowForRow)
{
    for (int32_t language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(std::string(kLanguageFileNames[language]));
        const TextFile file = ReadLanguageFile(kLanguageFileNames[language]);
        ASSERT_TRUE(file.faults.empty()) << Joined(file.faults);
        const auto table = StringTableOf(language);
        ASSERT_EQ(table.size(), file.rows.size());
        for (size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].id, file.rows[i].id) << "row " << i;
            EXPECT_EQ(table[i].text, file.rows[i].text) << "id " << table[i].id;
        }
        // English is the reference: no row of it falls back; the translations mark theirs.
        EXPECT_EQ(file.CountFallbackRows() == 0, language == kLanguageEnglish);
    }
}

TEST(TextTables, TheRowsThatNeedNoTranslationAreNotMarkedAsFallback)
{
    const uint32_t settled[] = {2431, 2432, 2433, 2434, 2435, 2436, 300,  507,  508,  509,
                                2587, 2588, 2590, 2593, 3200, 3203, 3204, 3205, 3816, 7112,
                                7113, 7114, 7115, 7116, 7251, 7252, 7253, 8073, 9607, 60419};
    for (int32_t language = 1; language < kLanguageCount; ++language) {
        const TextFile file = ReadLanguageFile(kLanguageFileNames[language]);
        for (const TextFileRow& row : file.rows) {
            const bool isSettled =
                std::find(std::begin(settled), std::end(settled), row.id) != std::end(settled);
            EXPECT_NE(row.fallback, isSettled) << kLanguageFileNames[language] << " id " << row.id;
        }
    }
}

// Each spoiled copy of the tables is refused with a fault that names the table and the id.
TEST(TextTables, TheCheckerRefusesTablesThatBreakARule)
{
    struct Case
    {
        const char* name;
        void (*spoil)(std::vector<std::vector<LocalizedStringEntry>>&);
        const char* fault;
    };
    const Case cases[] = {
        {"a duplicate id",
         [](auto& t) {
             t[1].push_back({2431, u"Anglais"});
         },
         "fr: id 2431: the id stands twice"},
        {"a dropped %1", [](auto& t) { Row(t[2], 2588).text = u"Neues Formular %2!d!"; },
         "de: id 2588: the placeholders differ"},
        {"a dropped %s", [](auto& t) { Row(t[3], 5403).text = u"Guardar %s como imágenes"; },
         "es: id 5403: the placeholders differ"},
        {"a lost line feed", [](auto& t) { Row(t[4], 57601).text = u"Apri un documento esistente. Apri"; },
         "it: id 57601: no line feed"},
        {"an empty text", [](auto& t) { Row(t[5], 2436).text = u""; }, "ja: id 2436: an empty text"},
        {"a missing id", [](auto& t) { std::erase_if(t[5], [](auto& row) { return row.id == 45; }); },
         "ja: id 45: the id is missing"},
        {"an id English lacks",
         [](auto& t) {
             t[1].push_back({9999, u"Rien"});
         },
         "fr: id 9999: an id that the English table does not have"},
        {"the id 0", [](auto& t) { Row(t[0], 42).id = 0; }, "en: id 0: the id 0 names no text"},
        {"two mnemonics in a caption", [](auto& t) { Row(t[1], 2203).text = u"&Edi&tion"; },
         "fr: id 2203: more than one mnemonic"},
        {"the product's name translated", [](auto& t) { Row(t[2], 3303).text = u"Zelk-PDF als Standard?"; },
         "de: id 3303: the text does not name the product"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tables = BuiltTables();
        c.spoil(tables);
        const std::vector<std::string> faults = Check(tables);
        ASSERT_FALSE(faults.empty());
        EXPECT_NE(Joined(faults).find(c.fault), std::string::npos) << Joined(faults);
    }
}

// What the rules leave alone: a plain percent sign, "&&" beside a mnemonic, a line feed that only
// the translation has, placeholders that stay in place amid other words.
TEST(TextTables, TheCheckerAcceptsWhatTranslationsMayDo)
{
    auto tables = BuiltTables();
    Row(tables[1], 2328).text = u"Zoom à 100% de la taille réelle.\nTaille réelle";
    Row(tables[1], 2391).text = u"Déplacer & redimensionner\n&Déplacer && redimensionner";
    Row(tables[2], 507).text = u"Es gibt keine\nEinträge.";
    Row(tables[3], 2588).text = u"Formulario nuevo %2!d! - %1";
    Row(tables[4], 6105).text = u"La risoluzione è %dx%d punti per pollice (100%%).";
    const std::vector<std::string> faults = Check(tables);
    EXPECT_TRUE(faults.empty()) << Joined(faults);

    EXPECT_EQ(TextPlaceholders(u"100% of %1!d!%%%s, %d and %12 but not %0"),
              (std::vector<std::u16string_view>{u"%1!d!", u"%s", u"%d", u"%12"}));
    EXPECT_EQ(CountMnemonics(u"Move && &Resize"), 1);
}

TEST(TextTableFile, ReadsRowsAndRefusesMalformedLines)
{
    const TextFile good =
        ParseTextFile("42\t of \n2359\tLeft\\r\\rby 90°\\nLeft\tfallback\n3426\tWrong \\\"x\\\" \\\\ y\n");
    ASSERT_TRUE(good.faults.empty()) << Joined(good.faults);
    ASSERT_EQ(good.rows.size(), 3u);
    EXPECT_EQ(good.rows[0].text, u" of ");
    EXPECT_EQ(good.rows[1].text, u"Left\r\rby 90°\nLeft");
    EXPECT_TRUE(good.rows[1].fallback);
    EXPECT_EQ(good.rows[2].text, u"Wrong \"x\" \\ y");
    EXPECT_EQ(good.CountFallbackRows(), 1u);

    const struct
    {
        const char* line;
        const char* fault;
    } bad[] = {
        {"42 of", "no tab"},
        {"x42\tText", "the id is no number"},
        {"4294967296\tText", "the id is no number"},
        {"\tText", "the id is no number"},
        {"42\tText\\t", "an unknown escape"},
        {"42\tText\\", "a lone backslash"},
        {"42\tText\r", "a control character"},
        {"42\tText\tdone", "something other than \"fallback\""},
        {"42\tText \xff", "not UTF-8"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.line);
        const TextFile file = ParseTextFile(std::string("7\tSeven\n") + c.line + "\n8\tEight");
        EXPECT_EQ(file.rows.size(), 2u);
        ASSERT_EQ(file.faults.size(), 1u);
        EXPECT_EQ(file.faults[0].rfind("line 2: ", 0), 0u) << file.faults[0];
        EXPECT_NE(file.faults[0].find(c.fault), std::string::npos) << file.faults[0];
    }
}
