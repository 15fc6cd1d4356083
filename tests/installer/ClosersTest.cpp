// The Office closers through a fake automation, the module's choice of closer and version, and
// the browser closers' process list over a process folder made by the test.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "installer/core/CloseRequest.h"
#include "installer/core/Closers.h"
#include "installer/core/InteractionModule.h"
#include "tests/installer/SetupConversation.h"
#include "tests/support/office/FakeOffice.h"

using namespace Zelk::Installer;
using ZelkTest::FakeAutomation;

namespace {

// Two different absences are kept apart: a running instance whose version cannot be read, and a
// caller who does not care about the version.
struct VersionCase
{
    std::optional<std::u16string> running; // the instance's version text; nothing: unreadable
    std::optional<std::u16string> asked;   // nothing: any version
    bool matches;
};

TEST(OfficeCloser, MatchesTheMajorVersionOfTheRunningInstance)
{
    // The first part of the text that is not empty is compared as a whole: .12.0 counts as 12, but
    // 112.0 does not. An empty or unreadable version matches only when no version is asked for.
    const VersionCase cases[] = {
        {u"12.0", u"12", true},
        {u"12.0", u"11", false},
        {u"11", u"11", true},
        {u".12.0", u"12", true},
        {u"", u"11", false},
        {u"", u"12", false},
        {u"112.0", u"12", false},
        {u"12.0", std::nullopt, true},
        {u"", std::nullopt, true},
        {std::nullopt, u"12", false},
        {std::nullopt, std::nullopt, true},
    };
    for (const VersionCase& c : cases) {
        FakeAutomation automation;
        automation.running[u"Excel.Application"] = {c.running};
        ExcelCloser closer(automation);
        // The view points into the cases array, which outlives both calls below.
        const std::optional<std::u16string_view> asked =
            c.asked ? std::optional<std::u16string_view>(*c.asked) : std::nullopt;
        // Copying the 16-bit characters one by one into a narrow string works here because the
        // version texts are plain ASCII.
        const std::string label =
            c.running ? std::string(c.running->begin(), c.running->end()) : "(unreadable)";
        EXPECT_EQ(closer.IsRunning(asked), c.matches) << label;
        closer.Close(asked);
        // Close checks the version itself, so a caller that skips IsRunning still does not quit an
        // instance of another version.
        EXPECT_EQ(automation.quits.size(), c.matches ? 1u : 0u) << label;
    }
}

TEST(OfficeCloser, QuitsWordWithItsThreeArgumentsMissingAndTheOthersWithNone)
{
    FakeAutomation automation;
    automation.running[u"Word.Application"] = {u"12.0"};
    automation.running[u"Publisher.Application"] = {u"12.0"};
    WordCloser(automation).Close(u"12");
    PublisherCloser(automation).Close(std::nullopt);
    // Each pair holds the ProgId and the number of arguments passed to Quit, and the order is that
    // of the calls.
    EXPECT_THAT(automation.quits,
                testing::ElementsAre(std::pair<std::u16string, int>{u"Word.Application", 3},
                                     std::pair<std::u16string, int>{u"Publisher.Application", 0}));
}

TEST(OfficeCloser, SwallowsAutomationFailures)
{
    FakeAutomation none;
    EXPECT_FALSE(OutlookCloser(none).IsRunning(std::nullopt));
    OutlookCloser(none).Close(std::nullopt);

    FakeAutomation failing;
    // The lookup fails although an instance of the right version is listed, so the closer must
    // treat a failure as not running.
    failing.findFails = true;
    failing.running[u"PowerPoint.Application"] = {u"11.0"};
    EXPECT_FALSE(PowerpointCloser(failing).IsRunning(u"11"));
    PowerpointCloser(failing).Close(u"11");
    EXPECT_TRUE(failing.quits.empty());

    FakeAutomation refusing;
    refusing.running[u"Word.Application"] = {u"11.0", true};
    // The refusal concerns Quit alone; finding the instance and reading its version still work.
    EXPECT_TRUE(WordCloser(refusing).IsRunning(u"11"));
    WordCloser(refusing).Close(u"11"); // the refusal does not escape
    EXPECT_TRUE(refusing.quits.empty());
}

TEST(OfficeCloser, TheSystemsAutomationFindsNoOfficeApplication)
{
    SystemOfficeAutomation automation;
    SameLevelInteractionModule module(automation);
    // The loops count through the codes as integers, so they depend on the application and version
    // codes being consecutive.
    for (int application = kWord; application <= kPublisher; ++application) {
        for (int version = kVersion11; version <= kAnyVersion; ++version)
            EXPECT_FALSE(module.IsRunning(application, version)) << application << "/" << version;
    }
}

TEST(OfficeCloser, TheSystemsAutomationQuitsTheInstanceRunningForTheProgId)
{
    // The automation is not handed this object. It has to reach the fake applications by their
    // ProgIds, as it would real ones.
    ZelkTest::FakeOffice office;
    office.word.running = true;
    office.excel.running = true;
    office.excel.failing = {"Quit"};
    SystemOfficeAutomation automation;

    // The stand-in answers as version 16; the closer of another version leaves it alone.
    EXPECT_FALSE(WordCloser(automation).IsRunning(u"12"));
    EXPECT_TRUE(WordCloser(automation).IsRunning(u"16"));
    WordCloser(automation).Close(u"16");
    EXPECT_THAT(office.word.Calls(), testing::ElementsAre("Quit(3 Missing)"));
    EXPECT_FALSE(office.word.running);

    // A refused Quit does not escape the closer; an application not running is not found.
    ExcelCloser(automation).Close(std::nullopt);
    // The call is recorded although it was refused, which shows that the closer did try.
    EXPECT_THAT(office.excel.Calls(), testing::ElementsAre("Quit"));
    EXPECT_FALSE(PowerpointCloser(automation).IsRunning(std::nullopt));
    // Nothing stands in for Publisher: not found.
    EXPECT_FALSE(PublisherCloser(automation).IsRunning(std::nullopt));
}

TEST(InteractionModule, MakesAClosePerCallAndRefusesUnknownCodes)
{
    FakeAutomation automation;
    automation.running[u"Publisher.Application"] = {u"9.1"};
    SameLevelInteractionModule module(automation);

    EXPECT_TRUE(module.IsRunning(kPublisher, kAnyVersion));
    // Kept so that the refused calls below can be checked for leaving the very same object in
    // place.
    Closer* publisher = module.CurrentCloser();
    ASSERT_NE(publisher, nullptr);
    // An unknown application keeps the current closer and answers false.
    EXPECT_FALSE(module.SelectCloser(7));
    EXPECT_FALSE(module.SelectCloser(-1));
    EXPECT_FALSE(module.IsRunning(7, kAnyVersion));
    EXPECT_EQ(module.CurrentCloser(), publisher);

    // An unknown version code answers false without asking the automation.
    automation.asked.clear();
    EXPECT_FALSE(module.IsRunning(kPublisher, 3));
    module.Close(kPublisher, -1);
    EXPECT_TRUE(automation.asked.empty());
    EXPECT_TRUE(automation.quits.empty());

    // A known code does replace the closer, so the publisher pointer must not be used from here
    // on.
    EXPECT_TRUE(module.SelectCloser(kFirefox));
    EXPECT_NE(dynamic_cast<FirefoxCloser*>(module.CurrentCloser()), nullptr);
    EXPECT_TRUE(module.SelectCloser(kWord));
    EXPECT_NE(dynamic_cast<WordCloser*>(module.CurrentCloser()), nullptr);
}

TEST(MainWindowCloser, FindsProcessesByCommandOrExecutableName)
{
    ZelkTest::TempFolder proc;
    // Imitates an entry of /proc: comm holds the command name with a newline, and exe is a link
    // whose target need not exist. An empty exe leaves the link out, so just the command name can
    // match.
    const auto process = [&](const std::string& pid, const std::string& comm, const std::string& exe) {
        std::filesystem::create_directories(proc.Path() / pid);
        std::ofstream(proc.Path() / pid / "comm") << comm << "\n";
        if (!exe.empty())
            std::filesystem::create_symlink(exe, proc.Path() / pid / "exe");
    };
    process("12", "firefox-esr", "");
    process("13", "thunderbird", "/usr/lib/thunderbird/thunderbird");
    // Found through the link alone: its command name does not match, the case differs, and the
    // target carries the mark for a deleted executable.
    process("14", "Web Content", "/usr/lib/firefox/FireFox-bin (deleted)");
    process("15", "bash", "/usr/bin/bash");
    // Matching names under folders that are not plain numbers, self and 16x, must be left out
    // because they are no process ids.
    process("self", "firefox", "");
    process("16x", "firefox", "");
    std::filesystem::create_directories(proc.Path() / "17"); // unreadable: neither name

    std::vector<pid_t> found = FindProcesses("firefox", proc.Path().string());
    // A folder is listed in no fixed order, so the ids are sorted before they are compared.
    std::sort(found.begin(), found.end());
    EXPECT_THAT(found, testing::ElementsAre(12, 14));
    EXPECT_TRUE(FindProcesses("iexplore", proc.Path().string()).empty());
    // A process folder that does not exist gives an empty list and no exception.
    EXPECT_TRUE(FindProcesses("firefox", (proc.Path() / "missing").string()).empty());
}

TEST(CloseRequest, IsEightLittleEndianBytes)
{
    // The kind fills the first four bytes and the flags the last four, low byte first: -1 becomes
    // FF FF FF FF and 0x400 becomes 00 04 00 00.
    const CloseRequestBytes bytes = EncodeCloseRequest({-1, 0x00000400});
    EXPECT_EQ(bytes, (CloseRequestBytes{0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x04, 0x00, 0x00}));
    // Decoding must restore the sign, so FF FF FF FF comes back as -1.
    const CloseRequest back = DecodeCloseRequest(bytes);
    EXPECT_EQ(back.kind, -1);
    EXPECT_EQ(back.flags, 0x400u);
}

} // namespace
