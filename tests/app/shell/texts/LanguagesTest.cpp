/*
 * Checks the language switch and all that follows it: texts, captions, descriptions, fonts, links,
 * change handlers and the stored setting. The current language is state shared by the whole
 * process, so the fixture puts it back to English around each test and gives each a settings store
 * of its own. SetLanguage changes that state, runs the handlers and writes the setting, while
 * LoadLanguageSetting takes the language from the store without doing either. The last test reads
 * texts on other threads during switches.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/core/texts/TextFormat.h"
#include "platform/codepage/CodePage.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/app/shell/texts/TranslatedLanguages.h"

using namespace Zelk::App;

namespace {

// Every test starts and ends in English, with a settings store of its own.
class Languages : public ::testing::Test
{
protected:
    // The folders are a member, so they exist before this call and outlive TearDown; a write
    // caused by either switch lands in the private store. When English is already current nothing
    // is written, and the test starts without a language entry.
    void SetUp() override { SetLanguage(kLanguageEnglish); }
    void TearDown() override { SetLanguage(kLanguageEnglish); }

    ZelkTest::ShellFolders m_folders;
};

// The handler registered once for the whole test program (handlers are never removed): it counts
// its calls and notes what a handler sees of the new language.
struct HandlerLog
{
    // Runs on through the whole program, so tests compare it with a count taken earlier.
    int calls = 0;
    std::u16string textSeen;
    std::u16string fontSeen;
    // Each handler adds its own number. The list grows with every switch, so a test clears it
    // before looking at the order.
    std::vector<int> order;
};

// The first call registers the handlers, so a test must call this before the switch it wants to
// observe. The log is a static that lives on after the call, which lets the handlers use it
// without capturing anything.
HandlerLog& Log()
{
    static HandlerLog log;
    static const bool registered = [] {
        RegisterLanguageChangeHandler([] {
            ++log.calls;
            log.textSeen = LoadLocalizedString(2433);
            log.fontSeen = GetUIFontName();
            log.order.push_back(1);
        });
        RegisterLanguageChangeHandler([] { log.order.push_back(2); });
        return true;
    }();
    (void)registered;
    return log;
}

std::optional<int32_t> StoredLanguage()
{
    // The fallback comes back when the entry is missing. It must be a number that no test stores;
    // 0 and -1 would not do, as both occur as stored values.
    constexpr int32_t kNone = -12345;
    const int32_t stored = GetProfileInt(kSettingsSection, kLanguageEntry, kNone);
    return stored == kNone ? std::nullopt : std::optional<int32_t>(stored);
}

} // namespace

TEST_F(Languages, LookupsAnswerInTheCurrentLanguage)
{
    const struct
    {
        int32_t language;
        uint32_t id;
        std::u16string_view text;
        // The part after the first line feed, or the whole text when there is none. Only the first
        // one splits: "Submit failed.\n\nMost likely…" gives a caption that starts with a line
        // feed.
        std::u16string_view caption;
        // The part before the first line feed, or again the whole text when there is none. "\nSend
        // To" therefore has an empty description, while " of " answers as both.
        std::u16string_view description;
    } cases[] = {
        {0, 2301,
         u"Click here to open, save, or print, and see another commands you can apply to your document.\n&",
         u"&",
         u"Click here to open, save, or print, and see another commands you can apply to your document."},
        {0, 2310, u"Enter the text you are searching for.\n", u"", u"Enter the text you are searching for."},
        {0, 2356, u"\nSend To", u"Send To", u""},
        {0, 2359,
         u"Click the button to rotate the pages or the document counterclockwise.\r\rEvery click rotates the "
         u"document to the left by 90°.\nLeft",
         u"Left",
         u"Click the button to rotate the pages or the document counterclockwise.\r\rEvery click rotates the "
         u"document to the left by 90°."},
        {0, 65621,
         u"Submit failed.\n\nMost likely causes:\n • You are not connected to the Internet.\n • The website "
         u"is "
         u"encountering problems.\n • There might be a error in the address.",
         u"\nMost likely causes:\n • You are not connected to the Internet.\n • The website is encountering "
         u"problems.\n • There might be a error in the address.",
         u"Submit failed."},
        {0, 2432, u"French", u"French", u"French"},
        {0, 42, u" of ", u" of ", u" of "},
        {0, 45, u"Page ", u"Page ", u"Page "},
        {0, 244, u"Don’t show this message again", u"Don’t show this message again",
         u"Don’t show this message again"},
        {0, 2334, u"Additional colors\nOther…", u"Other…", u"Additional colors"},
        {1, 2432, u"Français", u"Français", u"Français"},
        {1, 2433, u"L'allemand", u"L'allemand", u"L'allemand"},
        {2, 2431, u"Englisch", u"Englisch", u"Englisch"},
        {3, 2434, u"Español", u"Español", u"Español"},
        {4, 2434, u"Spanish", u"Spanish", u"Spanish"},
        {5, 2436, u"日本語", u"日本語", u"日本語"},
        {5, 57601, u"既存の文書を開きます。\n開く", u"開く", u"既存の文書を開きます。"},
        {2, 2588, u"New Form %2!d! - %1", u"New Form %2!d! - %1", u"New Form %2!d! - %1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << c.language << ", id " << c.id);
        SetLanguage(c.language);
        EXPECT_EQ(LoadLocalizedString(c.id), c.text);
        EXPECT_EQ(LoadLocalizedCaption(c.id), c.caption);
        EXPECT_EQ(LoadLocalizedDescription(c.id), c.description);
    }

    for (int32_t language = 0; language < kLanguageCount; ++language) {
        SetLanguage(language);
        // Comparing addresses shows that the current table is the very one of that language, not
        // an equal copy.
        EXPECT_EQ(GetStringTable().data(), StringTableOf(language).data());
        // An unknown id gives an empty text in each language.
        for (const uint32_t missing : {1u, 0u, 9999u}) {
            EXPECT_EQ(LoadLocalizedString(missing), u"") << language << " " << missing;
            EXPECT_EQ(LoadLocalizedCaption(missing), u"");
            EXPECT_EQ(LoadLocalizedDescription(missing), u"");
        }
        // Texts shared by two ids, and the product's name in the association prompt.
        EXPECT_EQ(LoadLocalizedString(2207), LoadLocalizedString(2226));
        EXPECT_EQ(LoadLocalizedString(3426), LoadLocalizedString(3427));
        EXPECT_NE(LoadLocalizedString(3303).find(u"Zelk PDF"), std::u16string::npos);
    }
    // The loop leaves its last language current, and the texts below are English.
    SetLanguage(kLanguageEnglish);
    EXPECT_EQ(LoadLocalizedString(2207), u"&Navigation");
    EXPECT_EQ(LoadLocalizedString(3426), u"Wrong \"Permissions Password\"");
}

// Each finished translation answers with texts of its own: the caption and description of a
// command are translated and differ from each other, the positional inserts of 2588 take "Report"
// and 3 where they stand, a long description keeps its paragraph breaks, and the association
// prompt names the product.
TEST_F(Languages, EachTranslationAnswersWithItsOwnTexts)
{
    SetLanguage(kLanguageEnglish);
    // Held as strings of their own, so they keep the English words through the switches below.
    const std::u16string englishCaption = LoadLocalizedCaption(57601);
    const std::u16string englishDescription = LoadLocalizedDescription(57601);
    for (const int32_t language : ZelkTest::kTranslatedLanguages) {
        SCOPED_TRACE(testing::Message() << "language " << language);
        SetLanguage(language);
        const std::u16string caption = LoadLocalizedCaption(57601);
        const std::u16string description = LoadLocalizedDescription(57601);
        EXPECT_FALSE(caption.empty());
        EXPECT_NE(caption, englishCaption);
        EXPECT_NE(description, englishDescription);
        EXPECT_NE(caption, description);

        // With the English pattern "New Form %2!d! - %1" this would give "New Form 3 - Report".
        const std::u16string form = FormatInsertText(LoadLocalizedString(2588), u"Report", 3);
        const size_t number = form.find(u'3');
        const size_t name = form.find(u"Report");
        ASSERT_NE(number, std::u16string::npos) << Zelk::Platform::WideToAnsi(form);
        ASSERT_NE(name, std::u16string::npos) << Zelk::Platform::WideToAnsi(form);
        // A percent sign left over would mean that an insert was not filled in.
        EXPECT_EQ(form.find(u'%'), std::u16string::npos) << Zelk::Platform::WideToAnsi(form);
        // The pattern's own order decides where each argument goes.
        const std::u16string pattern = LoadLocalizedString(2588);
        // Compares two orders, not two positions, so a translation may put either insert first. In
        // the English pattern %2 stands at 9 and %1 at 17; in the result the 3 stands at 9 and
        // "Report" at 13, so both sides are true.
        EXPECT_EQ(number < name, pattern.find(u"%2") < pattern.find(u"%1")) << Zelk::Platform::WideToAnsi(form);

        const std::u16string rotate = LoadLocalizedDescription(2359);
        // Two carriage returns in all, and side by side as checked next: one paragraph break, with
        // no others added.
        EXPECT_EQ(std::count(rotate.begin(), rotate.end(), u'\r'), 2);
        EXPECT_NE(rotate.find(u"\r\r"), std::u16string::npos);
        EXPECT_NE(LoadLocalizedCaption(2359), u"Left");

        EXPECT_NE(LoadLocalizedString(3303).find(u"Zelk PDF"), std::u16string::npos);
        EXPECT_NE(LoadLocalizedString(3303), u"Would you like to set Zelk PDF as your default application for "
                                             u"viewing PDF files?");
    }
}

TEST_F(Languages, ASwitchRunsTheHandlersInOrderThenStoresTheLanguage)
{
    // Fetched before any switch, as this may be the call that registers the handlers.
    HandlerLog& log = Log();
    const int before = log.calls;

    // The current language again: no handler, no write.
    SetLanguage(kLanguageEnglish);
    EXPECT_EQ(log.calls, before);
    EXPECT_EQ(StoredLanguage(), std::nullopt);

    // 6 is no language: English, with its handlers and its write, as for any switch.
    log.order.clear();
    SetLanguage(6);
    EXPECT_EQ(log.calls, before + 1);
    EXPECT_EQ(log.order, (std::vector<int>{1, 2}));
    EXPECT_EQ(GetLanguage(), kLanguageEnglish);
    // The store gets the language really chosen, 0, and not the 6 that was passed.
    EXPECT_EQ(StoredLanguage(), 0);

    // German: the handlers already see German texts; later lookups answer in German.
    SetLanguage(kLanguageGerman);
    EXPECT_EQ(log.calls, before + 2);
    // "Deutsch" is the German text of the id the handler looks up, so the language had changed
    // before the handler ran.
    EXPECT_EQ(log.textSeen, u"Deutsch");
    EXPECT_EQ(StoredLanguage(), kLanguageGerman);
    EXPECT_EQ(LoadLocalizedString(2431), u"Englisch");

    // Japanese: the handlers see the new UI face.
    SetLanguage(kLanguageJapanese);
    EXPECT_EQ(log.fontSeen, u"MS Mincho");

    // Choosing the current language writes nothing, whatever the store holds meanwhile.
    ASSERT_TRUE(WriteProfileInt(kSettingsSection, kLanguageEntry, kLanguageItalian));
    // Italian in the store serves as a marker: a write by the next call would replace it with
    // Japanese.
    const int calls = log.calls;
    SetLanguage(kLanguageJapanese);
    EXPECT_EQ(log.calls, calls);
    EXPECT_EQ(StoredLanguage(), kLanguageItalian);

    // A negative number also ends in English, and here the switch is a real one, from Japanese, so
    // it replaces the marker.
    SetLanguage(-1);
    EXPECT_EQ(GetLanguage(), kLanguageEnglish);
    EXPECT_EQ(StoredLanguage(), kLanguageEnglish);
}

TEST_F(Languages, TheStoredLanguageIsReadWithoutAWriteOrAHandler)
{
    // Registers the handlers if no earlier test did; without them the unchanged count below would
    // prove nothing.
    HandlerLog& log = Log();
    const struct
    {
        std::optional<int32_t> stored;
        int32_t expected;
    } cases[] = {{std::nullopt, 0}, {3, 3}, {5, 5}, {0, 0}, {9, 0}, {-1, 0}, {6, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? *c.stored : -999);
        // Replaces the fixture's store for this case, so nothing stored by the case before is
        // read.
        ZelkTest::ShellFolders folders;
        // Italian is current, so that the read has something to change.
        SetLanguage(kLanguageItalian);
        if (c.stored) {
            ASSERT_TRUE(WriteProfileInt(kSettingsSection, kLanguageEntry, *c.stored));
        } else {
            // The switch to Italian has just written an entry, so the case without one must delete
            // the key again.
            ASSERT_TRUE(DeleteRegistryKey(HKEY_CURRENT_USER, kSettingsKey));
        }
        // Taken after the switch to Italian, whose own handler calls must not be counted.
        const int calls = log.calls;
        LoadLanguageSetting();
        EXPECT_EQ(GetLanguage(), c.expected);
        EXPECT_EQ(log.calls, calls);
        // The store keeps even a number that is no language: after 9 is read the language is
        // English, but the entry is still 9.
        EXPECT_EQ(StoredLanguage(), c.stored);
    }
    // A value of another type counts as missing.
    ASSERT_TRUE(WriteProfileString(kSettingsSection, kLanguageEntry, u"2"));
    SetLanguage(kLanguageItalian);
    // The switch to Italian stored a number over the text, so the text is written again. Read as a
    // number it would choose German; English shows that it was passed over.
    ASSERT_TRUE(WriteProfileString(kSettingsSection, kLanguageEntry, u"2"));
    LoadLanguageSetting();
    EXPECT_EQ(GetLanguage(), kLanguageEnglish);
}

TEST_F(Languages, FontLinksAndNamesFollowTheLanguage)
{
    for (int32_t language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        const bool japanese = language == kLanguageJapanese;
        EXPECT_EQ(GetUIFontName(), japanese ? u"MS Mincho" : u"Tahoma");
        // Japanese is the one language without a support link; the others must have one.
        EXPECT_EQ(GetSupportLink().empty(), japanese);
        if (!japanese) {
            // Searching backwards from position 0 can match only at the very start, so this tests
            // the prefix.
            EXPECT_EQ(Zelk::Platform::WideToAnsi(GetSupportLink()).rfind("https://", 0), 0u);
        }
        EXPECT_EQ(GetOfferLink(), u"");
    }

    // The place in the list is the language's number, from 0 for English to 5 for Japanese.
    const std::vector<std::u16string> expected = {u"English", u"Français", u"Deutsche",
                                                  u"Español", u"Italiano", u"\u65E5\u672C\u8A9E"};
    std::vector<std::u16string> names = GetLanguageNames();
    EXPECT_EQ(names, expected);
    // Each call gives a list of its own.
    names[0] = u"changed";
    names.push_back(u"more");
    EXPECT_EQ(GetLanguageNames(), expected);
}

// Lookups on worker threads while the UI thread switches the language answer in one of the
// languages, never with a torn or missing text.
TEST_F(Languages, LookupsOnOtherThreadsAnswerInTheOldOrTheNewLanguage)
{
    // The text of id 2433 in each of the six languages; a reader may meet any of them, depending
    // on when it looks.
    const std::vector<std::u16string> german = {u"German", u"L'allemand", u"Deutsch",
                                                u"Aleman", u"Tedesco",    u"ドイツ語"};
    std::atomic<bool> stop{false};
    // The readers only count mismatches; the check itself waits until they have ended and runs on
    // the test's own thread.
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 2; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) {
                const std::u16string text = LoadLocalizedString(2433);
                if (std::find(german.begin(), german.end(), text) == german.end())
                    ++wrong;
            }
        });
    // Sixty rounds go through the six languages ten times. The first round asks for English, which
    // is already current, so 59 of them are real switches.
    for (int round = 0; round < 60; ++round)
        SetLanguage(round % kLanguageCount);
    // Must come before the joins, as the readers loop until they see it. The joins must come
    // before the test returns, because the readers use its local variables by reference.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}
