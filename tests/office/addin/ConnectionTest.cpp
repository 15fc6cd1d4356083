// Loading each add-in module into office_host: the version check of each build, the settings
// client made at connection, and what the module logs.
#include <gtest/gtest.h>

#include "office/addin/AddinBuild.h"
#include "tests/office/addin/OfficeHostFixture.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
using Zelk::Platform::WideToAnsi;

namespace {

// Starts a host process for an add-in build and an application version, then judges the connection
// by three witnesses: the host's printed transcript, the settings server's connection count and
// the module's own log. The function below turns a build's application into the name the host is
// given. The version test walks the table of builds under several version texts with one server
// running throughout. The other tests leave the server out, or register an add-in for one
// application and start another. A server has to be started before the host wherever a connection
// is expected to succeed.
std::string AppOf(const Zelk::Addin::AddinBuild& build)
{
    switch (build.application) {
    case Zelk::Addin::Application::Word:
        return "Word";
    case Zelk::Addin::Application::Excel:
        return "Excel";
    case Zelk::Addin::Application::PowerPoint:
        return "PowerPoint";
    case Zelk::Addin::Application::Publisher:
        return "Publisher";
    case Zelk::Addin::Application::Outlook:
        return "Outlook";
    }
    // The switch has no default, so a compiler that checks enumerations can point out an
    // application added later. A value outside the list gives an empty name.
    return {};
}

class ConnectionTest : public OfficeHostTest
{
};

} // namespace

TEST_F(ConnectionTest, EachBuildConnectsOnlyToItsOwnMajorVersion)
{
    StartSettingsServer();
    // The builds that pass, per version text; the ribbon builds check nothing.
    struct Case
    {
        const char* version;
        std::set<std::string> passing;
    };
    const std::set<std::string> ribbon = {"NorbecWordPlugIn2007", "NorbecPowerPointPlugIn2007",
                                          "NorbecExcelPlugIn2007", "NorbecOutLookPlugIn2007"};
    // Takes its set by value, so the ribbon names are merged into a copy and the shared set stays
    // as it is.
    const auto with = [&](std::set<std::string> more) {
        more.insert(ribbon.begin(), ribbon.end());
        return more;
    };
    const std::set<std::string> office2003 = {"NorbecPowerPointPlugIn2003", "NorbecWordPlugIn2003",
                                              "NorbecExcelPlugIn2003", "NorbecOutlookPlugIn2003"};
    // For 11.0.6568.5000 the text before the last dot is 11.0.6568, which is not 11, so of the
    // 2003 builds only Outlook's passes. A text without a dot, such as 11, still passes for all
    // four.
    const Case cases[] = {
        {"11.0", with(office2003)},
        {"12.0", with({"NorbecPublisherPlugIn2007"})},
        // Outlook's build reads the major version before the first dot, the others before the last.
        {"11.0.6568.5000", with({"NorbecOutlookPlugIn2003"})},
        {"11", with(office2003)},
        {"", with({})},
    };
    for (const Case& c : cases) {
        for (const Zelk::Addin::AddinBuild& build : Zelk::Addin::AddinBuilds()) {
            const std::string deliverable = WideToAnsi(build.deliverable);
            const bool passes = c.passing.count(deliverable) == 1;
            // The server outlives all the runs, so its count keeps growing and only the difference
            // tells what this run did.
            const int connectionsBefore = server->Connections();
            const ProcessResult run =
                Host(AppOf(build), c.version, AddinModule(deliverable), WideToAnsi(build.ProgId()));
            const std::string where =
                deliverable + " under \"" + c.version + "\"\n" + run.output + run.errorOutput;
            // The host itself ends with 0 even when the add-in refuses the connection; the refusal
            // shows only in the transcript.
            ASSERT_EQ(run.exitCode, 0) << where;
            EXPECT_NE(run.output.find(passes ? "OnConnection -> S_OK" : "OnConnection -> 0x80004005"),
                      std::string::npos)
                << where;
            EXPECT_EQ(server->Connections() - connectionsBefore, passes ? 1 : 0) << where;
            if (!passes) {
                // Nothing built, nothing logged, no shut-down calls.
                EXPECT_EQ(run.output.find("CommandBars"), std::string::npos) << where;
                EXPECT_EQ(run.output.find("OnBeginShutdown"), std::string::npos) << where;
                EXPECT_EQ(LogOf(deliverable).find("OnConnection"), std::string::npos) << where;
            }
        }
    }
}

TEST_F(ConnectionTest, WithoutThePrintServerTheConnectionFailsAndTheCommandBarBuildsLogIt)
{
    // No settings server listens.
    const ProcessResult word =
        Host("Word", "11.0", AddinModule("NorbecWordPlugIn2003"), "NorbecWordPlugIn2003.Connect");
    // 0x80070002 is the HRESULT form of Windows error 2, file not found, which is the text the log
    // is expected to carry below.
    EXPECT_NE(word.output.find("OnConnection -> 0x80070002"), std::string::npos) << word.output;
    EXPECT_EQ(word.output.find("CommandBars"), std::string::npos) << word.output;
    const std::string log = LogOf("NorbecWordPlugIn2003");
    // The time fields accept any digits because they differ in every run; the module name line
    // must follow directly.
    EXPECT_TRUE(std::regex_search(log, std::regex("^Session start time: <\\d+\\.\\d+\\.\\d+ \\d+:\\d+:\\d+>\n"
                                                  "module name: libnorbecwordplugin2003\\.log\n")))
        << log;
    EXPECT_NE(log.find("OnConnection: \"The system cannot find the file specified.\"\n"), std::string::npos)
        << log;

    // A ribbon build returns the same failure without logging it.
    const ProcessResult ribbon =
        Host("Excel", "12.0", AddinModule("NorbecExcelPlugIn2007"), "NorbecExcelPlugIn2007.Connect");
    EXPECT_NE(ribbon.output.find("OnConnection -> 0x80070002"), std::string::npos) << ribbon.output;
    EXPECT_EQ(LogOf("NorbecExcelPlugIn2007").find("OnConnection"), std::string::npos);
}

TEST_F(ConnectionTest, AnAddinListedForAnotherApplicationIsNotLoaded)
{
    // With a server listening, a wrongly loaded add-in could connect and be counted, so the zero
    // at the end means something.
    StartSettingsServer();
    // Registration and hosting are separate steps here because the host is then started as a
    // different application from the one registered for.
    ASSERT_EQ(RunProcess(As({ZELK_REGSVR_PATH, AddinModule("NorbecWordPlugIn2003")})).exitCode, 0);
    // The add-in is listed for Word only: Excel finds no LoadBehavior 3 for it.
    const ProcessResult run = RunProcess(As(
        {OfficeHostPath(), "--app", "Excel", "--version", "11.0", "--load", "NorbecWordPlugIn2003.Connect"}));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "LoadBehavior 0: not loaded\n");
    EXPECT_EQ(server->Connections(), 0);
}
