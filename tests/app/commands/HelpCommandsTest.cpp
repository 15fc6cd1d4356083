// The language, help, support, offer and about commands against the fakes of the frame: what each
// enables, which language it selects, what it hands to the desktop's opener and what it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/commands/HelpCommands.h"
#include "app/commands/core/controls/ActionButtons.h"
#include "app/commands/core/controls/CommandBar.h"
#include "app/shell/core/ModulePath.h"
#include "app/shell/core/ProgramLauncher.h"
#include "app/shell/core/texts/Languages.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk::App;
using ZelkTest::ScopedEnvironment;
using ZelkTest::ScratchFolder;

namespace {

using Arguments = std::vector<std::string>;

// Notes every start instead of starting anything.
class RecordingLauncher final : public ProgramLauncher
{
public:
    RecordingLauncher() { SetProgramLauncher(this); }
    ~RecordingLauncher() override { SetProgramLauncher(nullptr); }

    bool Launch(const Arguments& arguments) override
    {
        started.push_back(arguments);
        return true;
    }

    std::vector<Arguments> started;
};

// How often the language handlers ran since the counter was last cleared (handlers stay
// registered for the whole test program, so one is registered once).
int& LanguageHandlerRuns()
{
    static int runs = 0;
    static const bool registered = [] {
        RegisterLanguageChangeHandler([] { ++runs; });
        return true;
    }();
    (void)registered;
    return runs;
}

// A settings store of its own, and English at the start and at the end.
class LanguageScope
{
public:
    LanguageScope() : m_folder("help-commands"), m_config("XDG_CONFIG_HOME", m_folder.Path().string())
    {
        SetLanguage(0);
        LanguageHandlerRuns() = 0;
    }
    ~LanguageScope() { SetLanguage(0); }

private:
    ScratchFolder m_folder;
    ScopedEnvironment m_config;
};

Action& Command(uint32_t id)
{
    return *ActionStore::Instance().Get(id);
}

} // namespace

TEST(LanguageCommand, AnEntrySelectsItsLanguageAndChecksItselfOnly)
{
    LanguageScope scope;
    ZelkTest::FakeCommandHost host;
    CommandBar bar;
    std::vector<XTPActionValueButton<unsigned int>*> entries;
    for (unsigned int value = 2431; value <= 2436; ++value) {
        entries.push_back(&bar.AddNew<XTPActionValueButton<unsigned int>>(2430));
        entries.back()->SetValue(value);
    }
    const auto checked = [&] {
        std::vector<bool> states;
        for (const auto* entry : entries)
            states.push_back(entry->IsChecked());
        return states;
    };
    // A refresh of every command checks the language in use, before any entry is chosen.
    SetLanguage(1);
    Command(2430).Refresh(DefaultParams());
    ASSERT_TRUE(Command(2430).IsEnabled());
    EXPECT_EQ(checked(), (std::vector<bool>{false, true, false, false, false, false}));
    SetLanguage(0);
    LanguageHandlerRuns() = 0;

    // German, the third entry: language 2, the handlers once, German alone checked.
    entries[2]->Execute();
    EXPECT_EQ(GetLanguage(), 2);
    EXPECT_EQ(LanguageHandlerRuns(), 1);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, true, false, false, false}));
    // Again: the same language runs no handler, and the states stay.
    entries[2]->Execute();
    EXPECT_EQ(GetLanguage(), 2);
    EXPECT_EQ(LanguageHandlerRuns(), 1);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, true, false, false, false}));
    // Japanese, the last entry.
    entries[5]->Execute();
    EXPECT_EQ(GetLanguage(), 5);
    EXPECT_EQ(checked(), (std::vector<bool>{false, false, false, false, false, true}));
}

TEST(LanguageCommand, ValuesOutsideTheEntriesSelectEnglishAndOnlyWithAMainFrame)
{
    const struct
    {
        const char* name;
        bool mainFrame;
        unsigned int value;
        int32_t language; // after starting from Italian (4)
    } cases[] = {
        {"first entry", true, 2431, 0},
        {"last entry", true, 2436, 5},
        {"below the entries", true, 2430, 0},
        {"above the entries", true, 2437, 0},
        {"far below", true, 5, 0},
        {"far above", true, 0xFFFFFFFFu, 0},
        {"no main frame", false, 2433, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageScope scope;
        SetLanguage(4);
        ZelkTest::FakeCommandHost host;
        host.mainFrameShown = c.mainFrame;
        Command(2430).Refresh(DefaultParams());
        EXPECT_EQ(Command(2430).IsEnabled(), c.mainFrame);
        Command(2430).Execute(Params<unsigned int>(c.value));
        EXPECT_EQ(GetLanguage(), c.language);
    }
}

TEST(HelpCommands, APageOfTheDataFolderIsEnabledAndOpenedOnlyWhileItExists)
{
    const struct
    {
        uint32_t command;
        std::string_view page;
    } cases[] = {{2361, kHelpFile}, {2362, kGettingStartedFile}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        ScratchFolder data("help-data");
        ScopedEnvironment folder(kDataFolderVariable, data.Path().string());
        RecordingLauncher launcher;
        Action& command = Command(c.command);
        const std::filesystem::path page = data / std::string(c.page);

        std::filesystem::create_directories(data / "help");
        ZelkTest::WriteFile(data / "help/other.html", "<p>not this one</p>");
        command.Refresh(DefaultParams());
        EXPECT_FALSE(command.IsEnabled()) << "missing";
        command.Execute(DefaultParams());
        EXPECT_TRUE(launcher.started.empty()) << "nothing is opened that is not there";

        ZelkTest::WriteFile(page, "<p>guide</p>");
        command.Refresh(DefaultParams());
        EXPECT_TRUE(command.IsEnabled()) << "present";
        command.Execute(DefaultParams());
        EXPECT_EQ(launcher.started, (std::vector<Arguments>{{"xdg-open", page.string()}}));

        // Deleted after the refresh: still enabled, and executing opens nothing.
        std::filesystem::remove(page);
        launcher.started.clear();
        command.Execute(DefaultParams());
        EXPECT_TRUE(command.IsEnabled());
        EXPECT_TRUE(launcher.started.empty());
    }
}

TEST(HelpCommands, TheInstalledGuideIsThereAndThePresentationIsNot)
{
    ScopedEnvironment folder(kDataFolderVariable, nullptr);
    const std::string data = GetDataFolder();
    ASSERT_FALSE(data.empty());
    // The test program sits beside the program in the build tree only when the build laid the data
    // folder out; the program's build copies the guide there.
    if (!std::filesystem::exists(std::filesystem::path(data) / "Templates"))
        GTEST_SKIP() << "no data folder at " << data;
    Command(2361).Refresh(DefaultParams());
    Command(2362).Refresh(DefaultParams());
    EXPECT_TRUE(Command(2361).IsEnabled());
    EXPECT_FALSE(Command(2362).IsEnabled());
}

TEST(HelpCommands, SupportAndOfferOpenTheirAddressesWhenTheLanguageHasOne)
{
    const struct
    {
        const char* name;
        uint32_t command;
        int32_t language;
        bool opens;
    } cases[] = {
        {"support in English", 2409, 0, true},   {"support in Italian", 2409, 4, true},
        {"support in Japanese", 2409, 5, false}, {"offer in English", 2578, 0, false},
        {"offer in Japanese", 2578, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageScope scope;
        SetLanguage(c.language);
        RecordingLauncher launcher;
        Command(c.command).Refresh(DefaultParams());
        EXPECT_TRUE(Command(c.command).IsEnabled());
        Command(c.command).Execute(DefaultParams());
        if (c.opens) {
            EXPECT_EQ(launcher.started,
                      (std::vector<Arguments>{{"xdg-open", Zelk::CUString(GetSupportLink()).ToUtf8()}}));
            EXPECT_FALSE(GetSupportLink().empty());
        } else {
            EXPECT_TRUE(launcher.started.empty());
        }
    }
}

TEST(AboutCommand, ShowsTheAboutBoxOnlyWithAMainFrame)
{
    for (const bool mainFrame : {true, false}) {
        SCOPED_TRACE(mainFrame);
        ZelkTest::FakeCommandHost host;
        host.mainFrameShown = mainFrame;
        Command(2390).Refresh(DefaultParams());
        EXPECT_EQ(Command(2390).IsEnabled(), mainFrame);
        Command(2390).Execute(DefaultParams());
        EXPECT_EQ(host.frame.calls,
                  mainFrame ? std::vector<std::string>{"ShowAboutBox"} : std::vector<std::string>{});
    }
}
