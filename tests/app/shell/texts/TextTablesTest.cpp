/*
 * Checks the built string tables against the language files they come from, and checks the rule
 * checker and the file parsers themselves. The helpers read the files from the source tree and
 * copy the built tables, so a test can change one row and pass the copies to the checker together
 * with the fallback counts and the review list. Faults come back as lines of text, and the tests
 * look in them for the table, the id and the broken rule. Language numbers index the tables, the
 * file names and the fallback counts alike, so these must stay in the same order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "app/shell/core/texts/StringTables.h"
#include "app/shell/core/texts/TextTableFile.h"
#include "app/shell/core/texts/TextTableRules.h"
#include "tests/app/shell/texts/TranslatedLanguages.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;

namespace {

std::filesystem::path TextsFolder()
{
    return std::filesystem::path(ZELK_TEST_SOURCE_DIR).parent_path() / "app" / "shell" / "texts";
}

// Binary mode hands the bytes to the parser unchanged, so a carriage return at a line's end is not
// hidden by the platform's newline conversion. A file that cannot be opened gives an empty string,
// not an exception.
std::string ReadTextsFile(std::string_view name)
{
    std::ifstream in(TextsFolder() / name, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

TextFile ReadLanguageFile(std::string_view language)
{
    return ParseTextFile(ReadTextsFile(language));
}

ReviewList ReadReviewList()
{
    return ParseReviewList(ReadTextsFile(kReviewListName));
}

// Puts one fault on each line, so that a single find() searches all of them and a failed check
// prints the whole list.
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
        // Only a view of the built table comes back here; the rows are copied into a vector of
        // their own so that changes stay out of the table that other tests read.
        const auto table = StringTableOf(language);
        tables.emplace_back(table.begin(), table.end());
    }
    return tables;
}

// The fallback rows of each language file, as the build counts them.
std::vector<size_t> FallbackCounts()
{
    // Walks the file names in language order, so the position of a count is the language's number,
    // as Check needs it.
    std::vector<size_t> counts;
    for (const std::string_view language : kLanguageFileNames)
        counts.push_back(ReadLanguageFile(language).CountFallbackRows());
    return counts;
}

// The tables checked as the build checks the files: with their fallback counts and the review list.
std::vector<std::string> Check(const std::vector<std::vector<LocalizedStringEntry>>& tables,
                               const std::vector<ReviewedCaption>& reviewed = ReadReviewList().rows,
                               const std::vector<size_t>& fallbackRows = FallbackCounts())
{
    std::vector<TextTableView> views;
    // A table without a count gets 0, which is the count of a finished translation. The position i
    // has to mean the same language in all three lists, or faults would name the wrong file.
    for (size_t i = 0; i < tables.size(); ++i)
        views.push_back({kLanguageFileNames[i], tables[i], i < fallbackRows.size() ? fallbackRows[i] : 0});
    return CheckTextTables(views, reviewed);
}

// Returns the row itself, so that assigning to its text or id changes the table in place. A
// missing id throws instead of being passed over; otherwise a spoiling step could do nothing and
// its case would test an unspoiled table. The reference holds only until the vector grows or loses
// rows.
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
    // The six languages are numbered 0 to 5, so 6 and -1 lie just outside on either side.
    // Comparing the data pointers shows that both get the English table itself and not merely an
    // equal one.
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
        // Faults are ruled out first: a malformed line yields a fault and no row, and would shift
        // the comparison below.
        ASSERT_TRUE(file.faults.empty()) << Joined(file.faults);
        const auto table = StringTableOf(language);
        // The loop indexes both lists with the same i, so unequal sizes must end the test before
        // it reads past the shorter one.
        ASSERT_EQ(table.size(), file.rows.size());
        for (size_t i = 0; i < table.size(); ++i) {
            EXPECT_EQ(table[i].id, file.rows[i].id) << "row " << i;
            EXPECT_EQ(table[i].text, file.rows[i].text) << "id " << table[i].id;
        }
        // English is the reference: no row of it falls back.
        if (language == kLanguageEnglish) {
            EXPECT_EQ(file.CountFallbackRows(), 0u);
        }
    }
    // Check receives only the rows of the review list, so a malformed line in it would go
    // unnoticed there; its faults are looked at here.
    const ReviewList review = ReadReviewList();
    EXPECT_TRUE(review.faults.empty()) << Joined(review.faults);
}

// A finished translation has no row left that waits for its text, and its glossary names the terms
// that every translation keeps consistent.
TEST(TextTables, TheTranslatedLanguagesHoldNoFallbackRowAndAGlossary)
{
    const std::string_view terms[] = {"page",  "document", "bookmark",   "annotation", "comment",
                                      "stamp", "field",    "attachment", "zoom",       "fit",
                                      "print", "password", "permissions"};
    for (const int32_t language : ZelkTest::kTranslatedLanguages) {
        const std::string_view name = kLanguageFileNames[language];
        SCOPED_TRACE(std::string(name));
        EXPECT_EQ(ReadLanguageFile(name).CountFallbackRows(), 0u);

        const std::string glossary = ReadTextsFile("glossary." + std::string(name));
        for (const std::string_view term : terms) {
            // A term counts only as the whole first column: after a line break and before a tab.
            // So "page" is not found in an entry such as "page number" or in a translation.
            const size_t at = glossary.find("\n" + std::string(term) + "\t");
            // The first line has no line break before it and needs its own test; rfind with
            // position 0 matches at the very start only.
            const bool first = glossary.rfind(std::string(term) + "\t", 0) == 0;
            EXPECT_TRUE(first || at != std::string::npos) << term;
        }
    }
}

TEST(TextTables, TheRowsThatNeedNoTranslationAreNotMarkedAsFallback)
{
    // Ids whose rows are never marked as fallback, even in a language that still waits. 2431 to
    // 2436 are the language names; the other ids keep their English text in every language.
    const uint32_t settled[] = {2431, 2432, 2433, 2434, 2435, 2436, 300,  507,  508,
                                509,  2588, 2593, 3200, 3203, 3204, 3205, 7112, 7113,
                                7114, 7115, 7116, 7251, 7252, 7253, 8073, 60419};
    std::map<uint32_t, std::u16string> english;
    for (const TextFileRow& row : ReadLanguageFile(kLanguageFileNames[kLanguageEnglish]).rows)
        english.emplace(row.id, row.text);
    // Language 0 is English, whose texts were read above as the reference.
    for (int32_t language = 1; language < kLanguageCount; ++language) {
        const TextFile file = ReadLanguageFile(kLanguageFileNames[language]);
        // A language waits for its translation as a whole or is finished: every other row is
        // marked, or none is.
        const bool waiting = file.CountFallbackRows() != 0;
        for (const TextFileRow& row : file.rows) {
            const bool isSettled =
                std::find(std::begin(settled), std::end(settled), row.id) != std::end(settled);
            // In a waiting language 2203 must carry the mark and 2588 must not; in a finished one
            // neither may. A half-translated file with some marks removed therefore fails here.
            EXPECT_EQ(row.fallback, waiting && !isSettled)
                << kLanguageFileNames[language] << " id " << row.id;
            // The rows that stay English (all but the language names) hold the English text.
            const bool isLanguageName = row.id >= 2431 && row.id <= 2436;
            // The language names are exempt from the comparison because each language may write
            // them in its own words.
            if (isSettled && !isLanguageName) {
                EXPECT_EQ(row.text, english[row.id]) << kLanguageFileNames[language] << " id " << row.id;
            }
        }
    }
}

// Each spoiled copy of the tables is refused with a fault that names the table and the id.
TEST(TextTables, TheCheckerRefusesTablesThatBreakARule)
{
    struct Case
    {
        const char* name;
        // The step gets all the tables, since a rule may compare a translation with English. A
        // plain function pointer is enough because the lambdas capture nothing.
        void (*spoil)(std::vector<std::vector<LocalizedStringEntry>>&);
        const char* fault;
    };
    // The index picks the language: 0 en, 1 fr, 2 de, 3 es, 4 it, 5 ja. Each expected fault begins
    // with that name and the id, so a fault reported for another table or row does not satisfy the
    // case.
    const Case cases[] = {
        {"a duplicate id",
         [](auto& t) {
             // The built row for 2431 stays in place, so the appended one is the second with this
             // id.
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
             // English decides which ids exist, so an extra row is a fault of the translation even
             // though its text is fine.
             t[1].push_back({9999, u"Rien"});
         },
         "fr: id 9999: an id that the English table does not have"},
        {"the id 0", [](auto& t) { Row(t[0], 42).id = 0; }, "en: id 0: the id 0 names no text"},
        {"two mnemonics in a caption", [](auto& t) { Row(t[1], 2203).text = u"&Edi&tion"; },
         "fr: id 2203: more than one mnemonic"},
        {"the product's name translated", [](auto& t) { Row(t[2], 3303).text = u"Zelk-PDF als Standard?"; },
         "de: id 3303: the text does not name the product"},
        {"a lost leading blank", [](auto& t) { Row(t[1], 42).text = u"sur "; },
         "fr: id 42: other blanks at the start or the end"},
        {"a lost trailing blank", [](auto& t) { Row(t[2], 45).text = u"Seite"; },
         "de: id 45: other blanks at the start or the end"},
        {"a lost mnemonic", [](auto& t) { Row(t[2], 2203).text = u"Bearbeiten"; },
         "de: id 2203: no mnemonic"},
        {"two translations of one English text", [](auto& t) { Row(t[1], 2226).text = u"&Navigateur"; },
         "fr: id 2226: translated otherwise than id 2207"},
        {"a long caption not in the review list",
         [](auto& t) { Row(t[1], 2211).text = u"&Affichage et zoom"; },
         "fr: id 2211: the caption is longer than 1.5 times"},
        {"a lost paragraph break",
         [](auto& t) { Row(t[1], 2359).text = u"Faire pivoter de 90° vers la gauche.\nGauche"; },
         "fr: id 2359: another number of \"\\r\\r\" paragraph breaks"},
        {"a line feed English lacks", [](auto& t) { Row(t[2], 507).text = u"Es gibt keine\nEinträge."; },
         "de: id 507: another number of line feeds"},
        {"an empty caption", [](auto& t) { Row(t[1], 57601).text = u"Ouvrir un document existant.\n"; },
         "fr: id 57601: the description or the caption is empty"},
        {"a lost ellipsis", [](auto& t) { Row(t[1], 50).text = u"Enregistrer la page actuelle sous"; },
         "fr: id 50: a trailing \"…\""},
        {"the product's name lost elsewhere", [](auto& t) { Row(t[1], 3304).text = u"Zelk est par défaut."; },
         "fr: id 3304: the product's name, Zelk PDF, is lost"},
        {"a Japanese mnemonic before the words", [](auto& t) { Row(t[5], 2203).text = u"&編集"; },
         "ja: id 2203: a Japanese mnemonic goes after the caption"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies for each case keep one spoiled row from causing faults in the next.
        auto tables = BuiltTables();
        c.spoil(tables);
        // The fallback counts still come from the files and not from the changed copies, so a
        // language counts as finished or waiting just as its file does.
        const std::vector<std::string> faults = Check(tables);
        ASSERT_FALSE(faults.empty());
        // One change can break several rules, so the expected fault only has to be among those
        // reported.
        EXPECT_NE(Joined(faults).find(c.fault), std::string::npos) << Joined(faults);
    }
}

// What the rules leave alone: a plain percent sign, "&&" beside a mnemonic, the Japanese form of a
// mnemonic (and none for an English "&" before a blank), placeholders that stay in place amid
// other words.
TEST(TextTables, TheCheckerAcceptsWhatTranslationsMayDo)
{
    auto tables = BuiltTables();
    // The percent sign in "100% de" is followed by a blank and is no placeholder. The one "\r\r"
    // and the one line feed before the caption stay as the rules on breaks demand.
    Row(tables[1], 2328).text =
        u"Zoom à 100% de la taille réelle.\r\rAussi dans la barre d'état.\nTaille réelle";
    // In the caption "&D" is the only mnemonic: "&&" stands for a literal ampersand, and the "&"
    // before a blank in the description marks nothing.
    Row(tables[1], 2391).text = u"Déplacer & redimensionner\n&Déplacer && redim.";
    Row(tables[5], 2203).text = u"編集(&E)";
    Row(tables[5], 9619).text = u"クイック アクセス ツール バーのユーザー設定(&C)";
    Row(tables[5], 2354).text = u"移動\n移動 & 削除";
    Row(tables[3], 2588).text = u"Formulario nuevo %2!d! - %1";
    // The doubled "%%" is not counted, which leaves the two %d that the English text has as well.
    Row(tables[4], 6105).text = u"La risoluzione è %dx%d punti per pollice (100%%).";
    const std::vector<std::string> faults = Check(tables);
    EXPECT_TRUE(faults.empty()) << Joined(faults);

    // After "%1!d!" the next two percent signs form an escaped pair, and the third begins "%s".
    // "%12" is read as one number, not as %1 followed by a 2, while "% " and "%0" are no
    // placeholders.
    EXPECT_EQ(TextPlaceholders(u"100% of %1!d!%%%s, %d and %12 but not %0"),
              (std::vector<std::u16string_view>{u"%1!d!", u"%s", u"%d", u"%12"}));
    EXPECT_EQ(CountMnemonics(u"Move && &Resize"), 1);
}

// The length rule holds a finished translation only, and the review list accepts a long caption for
// the language it names, but nothing else.
TEST(TextTables, TheLengthRuleWaitsForAFinishedTranslationAndHonoursTheReviewList)
{
    // Counts set by hand in place of those from the files: a count other than 0 makes Spanish,
    // Italian and Japanese waiting translations, while English, French and German are finished.
    // The outcome thus does not depend on how far the real files have come.
    const std::vector<size_t> spanishWaits = {0, 0, 0, 805, 805, 805};
    const std::vector<size_t> allFinished(kLanguageCount, 0);
    const std::string tooLong = "the caption is longer than 1.5 times";
    const struct
    {
        const char* name;
        // A row holds the id, the language, the reason and the line of the review list where it
        // stands.
        std::vector<ReviewedCaption> reviewed;
        // Points to one of the two vectors above, which must therefore outlive the cases.
        const std::vector<size_t>* fallbackRows;
        const char* fault; // none when the tables pass
    } cases[] = {
        {"a waiting translation", {}, &spanishWaits, nullptr},
        {"a finished translation", {}, &allFinished, "es: id 2211: the caption is longer than 1.5 times"},
        {"a finished translation, reviewed", {{2211, "es", "a long word", 1}}, &allFinished, nullptr},
        {"reviewed for another language",
         {{2211, "it", "a long word", 1}},
         &allFinished,
         "es: id 2211: the caption is longer than 1.5 times"},
        {"a short caption reviewed",
         {{2211, "es", "a long word", 1}, {2213, "fr", "x", 2}},
         &allFinished,
         "fr: id 2213: the review list accepts a caption that is not too long"},
        {"an unknown language",
         {{2211, "es", "a long word", 1}, {2211, "xx", "x", 2}},
         &allFinished,
         "review list: id 2211: no language \"xx\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto tables = BuiltTables();
        // This counts 25 characters without the mnemonic mark. Even the 17 of "&Affichage et zoom"
        // are refused for the same id, so the text is surely over the limit.
        Row(tables[3], 2211).text = u"&Configuración de la vista";
        // Only the length rule is under test: the other languages' long captions are reviewed.
        std::vector<ReviewedCaption> reviewed = c.reviewed;
        for (const ReviewedCaption& accepted : ReadReviewList().rows)
            reviewed.push_back(accepted);
        const std::vector<std::string> faults = Check(tables, reviewed, *c.fallbackRows);
        std::vector<std::string> lengthFaults;
        // The replaced Spanish text may break other rules too, so only faults about length or the
        // review list are kept; a case that expects no fault would otherwise fail for an unrelated
        // reason.
        for (const std::string& fault : faults)
            if (fault.find(tooLong) != std::string::npos || fault.find("review list") != std::string::npos)
                lengthFaults.push_back(fault);
        if (c.fault == nullptr)
            EXPECT_TRUE(lengthFaults.empty()) << Joined(lengthFaults);
        else
            EXPECT_NE(Joined(lengthFaults).find(c.fault), std::string::npos) << Joined(faults);
    }

    // What counts: the characters without the mnemonic mark, the Japanese "(&F)" as nothing.
    EXPECT_EQ(CaptionLength(u"&Edit"), 4u);
    // Four letters, a blank, one ampersand for "&&", a blank and six letters make 13.
    EXPECT_EQ(CaptionLength(u"Move && Resize"), 13u);
    EXPECT_EQ(CaptionLength(u"ファイル(&F)"), 4u);
    EXPECT_FALSE(IsCaptionTooLong(u"&Bearbeiten", u"&Edit")); // 10 of at most 10
    // This is 11 characters, one above the limit for the four of "Edit". As 1.5 times four is only
    // 6, the limit of 10 shows that short captions get more room than the plain ratio.
    EXPECT_TRUE(IsCaptionTooLong(u"&Bearbeitung", u"&Edit"));
    // Which texts caption controls: commands with a caption, tabs and groups, menu entries; not
    // labels, messages, nor the engine's texts.
    EXPECT_TRUE(IsControlCaption(57601, u"Open an existing document.\nOpen"));
    EXPECT_TRUE(IsControlCaption(2203, u"&Edit"));
    EXPECT_TRUE(IsControlCaption(2245, u"Document"));
    EXPECT_TRUE(IsControlCaption(9618, u"Mi&nimize the Ribbon"));
    EXPECT_FALSE(IsControlCaption(14, u"File name"));
    EXPECT_FALSE(IsControlCaption(2310, u"Enter the text you are searching for.\n"));
    // A line feed alone does not make a caption: this message has one as well and is still
    // refused. The id has to count too, as with "Document" and "File name" above, two plain texts
    // with different answers.
    EXPECT_FALSE(IsControlCaption(27, u"A newer version is available.\nDo you want to download it?"));
    EXPECT_FALSE(IsControlCaption(65621, u"Submit failed.\n\nMost likely causes:"));
}

TEST(TextTableFile, ReadsTheReviewListAndRefusesMalformedRows)
{
    const ReviewList good = ParseReviewList("# id, language, reason\n\n2237\tfr\tThe usual word\n");
    ASSERT_TRUE(good.faults.empty()) << Joined(good.faults);
    ASSERT_EQ(good.rows.size(), 1u);
    EXPECT_EQ(good.rows[0].id, 2237u);
    EXPECT_EQ(good.rows[0].language, "fr");
    EXPECT_EQ(good.rows[0].reason, "The usual word");
    EXPECT_EQ(good.rows[0].line, 3u);

    const struct
    {
        const char* line;
        const char* fault;
    } bad[] = {
        {"2237\tfr", "not id, tab, language, tab, reason"},
        {"x\tfr\treason", "the id is no number"},
        {"2237\t\treason", "a language and a one-column reason"},
        {"2237\tfr\t", "a language and a one-column reason"},
        {"2237\tfr\treason\tmore", "a language and a one-column reason"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.line);
        const ReviewList list = ParseReviewList(std::string("7\tde\tok\n") + c.line + "\n");
        EXPECT_EQ(list.rows.size(), 1u);
        // Stops the case before faults[0] is read from an empty list.
        ASSERT_EQ(list.faults.size(), 1u);
        EXPECT_EQ(list.faults[0].rfind("line 2: ", 0), 0u) << list.faults[0];
        EXPECT_NE(list.faults[0].find(c.fault), std::string::npos) << list.faults[0];
    }
}

TEST(TextTableFile, ReadsRowsAndRefusesMalformedLines)
{
    // "\t" is a real tab between columns, while "\\r" and "\\n" put a backslash and a letter into
    // the file, which the parser turns into control characters. The blanks around "of" belong to
    // the text and must survive.
    const TextFile good =
        ParseTextFile("42\t of \n2359\tLeft\\r\\rby 90°\\nLeft\tfallback\n3426\tWrong \\\"x\\\" \\\\ y\n");
    ASSERT_TRUE(good.faults.empty()) << Joined(good.faults);
    ASSERT_EQ(good.rows.size(), 3u);
    EXPECT_EQ(good.rows[0].text, u" of ");
    EXPECT_EQ(good.rows[1].text, u"Left\r\rby 90°\nLeft");
    EXPECT_TRUE(good.rows[1].fallback);
    EXPECT_EQ(good.rows[2].text, u"Wrong \"x\" \\ y");
    EXPECT_EQ(good.CountFallbackRows(), 1u);

    // 4294967296 is 2^32, one more than a 32-bit id can hold. A tab inside a text has no escape of
    // its own, a raw "\r" means that Windows line endings are refused, and the byte 0xff never
    // occurs in UTF-8.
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
        // The bad line stands between two good ones: both rows must remain, so parsing goes on
        // after a fault. The last line has no line break and is still read.
        const TextFile file = ParseTextFile(std::string("7\tSeven\n") + c.line + "\n8\tEight");
        EXPECT_EQ(file.rows.size(), 2u);
        ASSERT_EQ(file.faults.size(), 1u);
        EXPECT_EQ(file.faults[0].rfind("line 2: ", 0), 0u) << file.faults[0];
        EXPECT_NE(file.faults[0].find(c.fault), std::string::npos) << file.faults[0];
    }
}
