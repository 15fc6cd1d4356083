// The command-bar add-ins' toolbar as office_host shows it being built, reused, clicked and taken
// down.
#include <gtest/gtest.h>

#include "tests/office/addin/OfficeHostFixture.h"

using namespace ZelkTest;

namespace {

// Each test runs the add-in in office_host and checks the printed trace of its calls. Toolbars
// pass into and out of a run through the state file, so a test can write that file beforehand to
// imitate an earlier run and read it afterwards to see what was left.
class ToolbarTest : public OfficeHostTest
{
protected:
    ProcessResult Word(std::vector<std::string> more,
                       const std::string& module = AddinModule("NorbecWordPlugIn2003"))
    {
        // The common options go in front, so a test's own entries, such as the click commands,
        // follow them.
        more.insert(more.begin(), {"--printer", "Office Printer", "--no-print", "--state", State()});
        return Host("Word", "11.0", module, "NorbecWordPlugIn2003.Connect", more);
    }
    std::string State() const { return (scratch / "bars.txt").string(); }

    // Replaces every tag in the text by "id:{T<n>}", n counting the different tags in order.
    static std::string NumberTags(const std::string& text)
    {
        // Matches upper-case GUIDs only, the form of freshly made tags. Made-up tags such as
        // "id:{OLD1}" stay as they are.
        static const std::regex tag("id:\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
        std::map<std::string, int> numbers;
        std::string result;
        auto last = text.cbegin();
        for (std::sregex_iterator it(text.begin(), text.end(), tag), end; it != end; ++it) {
            // Copies the text between the previous tag and this one unchanged.
            result.append(last, (*it)[0].first);
            // The size is taken before the insertion, so the first tag gets 1 and the next
            // different one 2. For a tag seen before, emplace inserts nothing and returns the
            // existing entry with its old number.
            const auto [entry, added] = numbers.emplace(it->str(), static_cast<int>(numbers.size()) + 1);
            result += "id:{T" + std::to_string(entry->second) + "}";
            last = (*it)[0].second;
        }
        // Adds what follows the last tag; with no tag at all, this is the whole text.
        result.append(last, text.cend());
        return result;
    }
};

// The whole trace is compared, so an extra, missing or reordered call fails. Controls 4 and 5 are
// added through Control#3.Controls, which makes them items of "Options". At shutdown every
// Unadvise comes before the first Delete, and both go in reverse order of creation, so the items
// are removed before the control that holds them. Control#3 is never advised and so has no
// Unadvise.
const char* const kFreshToolbar = R"(Application.Version -> "11.0"
Application.CommandBars -> CommandBars
CommandBars.Count -> 0
CommandBars.Add("Zelk PDF", 1, -, -) -> CommandBar("Zelk PDF")
CommandBar("Zelk PDF").Controls -> CommandBar("Zelk PDF").Controls
CommandBar("Zelk PDF").Controls.Count -> 0
CommandBar("Zelk PDF").Controls -> CommandBar("Zelk PDF").Controls
CommandBar("Zelk PDF").Controls.Add(1, -, -, -, -) -> Control#1
Control#1.Tag <- "id:{T1}"
Control#1.BeginGroup <- true
Control#1.Picture <- picture 16x16x3
Control#1.Mask <- picture 16x16x1
Control#1.Advise -> 1
CommandBar("Zelk PDF").Controls.Add(1, -, -, -, -) -> Control#2
Control#2.Tag <- "id:{T2}"
Control#2.Picture <- picture 16x16x3
Control#2.Mask <- picture 16x16x1
Control#2.Advise -> 1
CommandBar("Zelk PDF").Controls.Add(10, -, -, -, -) -> Control#3
Control#3.BeginGroup <- true
Control#3.Caption <- "Options"
Control#3.Tag <- "id:{T3}"
Control#3.Controls -> Control#3.Controls
Control#3.Controls.Add(1, -, -, -, -) -> Control#4
Control#4.Tag <- "id:{T4}"
Control#4.Caption <- "Open after converting"
Control#4.Advise -> 1
Control#4.State <- 0
Control#3.Controls.Add(1, -, -, -, -) -> Control#5
Control#5.Tag <- "id:{T5}"
Control#5.Caption <- "Chose the file name"
Control#5.Advise -> 1
Control#5.State <- -1
CommandBar("Zelk PDF").Visible <- true
OnConnection -> S_OK
OnAddInsUpdate -> S_OK
OnStartupComplete -> S_OK
Control#5.Unadvise(1) -> S_OK
Control#4.Unadvise(1) -> S_OK
Control#2.Unadvise(1) -> S_OK
Control#1.Unadvise(1) -> S_OK
Control#5.Delete(-) -> S_OK
Control#4.Delete(-) -> S_OK
Control#3.Delete(-) -> S_OK
Control#2.Delete(-) -> S_OK
Control#1.Delete(-) -> S_OK
OnBeginShutdown -> S_OK
OnDisconnection -> S_OK
)";

} // namespace

// Tags differ from run to run, so the trace is compared after NumberTags has replaced them by
// their order of appearance.
TEST_F(ToolbarTest, AFreshRunBuildsTheToolbarWithTheSettingsStatesAndTakesItDownAtShutDown)
{
    // "Chose the file name" starts checked because ChooseFile is on.
    StartSettingsServer(0, 1);
    const ProcessResult run = Word({});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    EXPECT_EQ(NumberTags(run.output), std::string("DllRegisterServer -> S_OK\n") + kFreshToolbar);
    // Five different tags.
    EXPECT_NE(NumberTags(run.output).find("id:{T5}"), std::string::npos);
    // Each setting is read once, in the order in which the two option items are made.
    EXPECT_EQ(Requests(), (std::vector<std::string>{"GetOpenResultingPDF", "GetChooseFile"}));
    // The bar stays, empty, for the next start.
    std::ifstream state(State());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(state), {}), "bar Zelk PDF\n");
}

// The bar is found by comparing names from place 1 upwards, and it stands third so that the search
// has to pass two others.
TEST_F(ToolbarTest, ABarLeftByAnEarlierRunIsFoundAtTheLastPlaceAndItsControlsReplaced)
{
    StartSettingsServer();
    // A bar line is followed by its controls, each with type, tag, a tab and the caption; an item
    // line belongs to the control above it. The file holds four of these in all, which the host
    // counts as Control#1 to Control#4.
    std::ofstream(State()) << "bar Standard\n"
                              "bar Formatting\n"
                              "control 1 keep-me\tBold\n"
                              "bar Zelk PDF\n"
                              "control 1 id:{OLD1}\t\n"
                              "control 10 id:{OLD2}\tOptions\n"
                              "item 1 id:{OLD3}\tOpen after converting\n";
    const ProcessResult run = Word({});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    const std::vector<std::string> lines = Lines(run.output, "Application.CommandBars");
    // Deletion runs from the highest index down, because removing Item(1) first would shift the
    // rest. Only top-level controls are deleted here; the old item under "Options" gets no call of
    // its own. With four numbers used up, the first new control is Control#5.
    const std::vector<std::string> expected = {
        "Application.CommandBars -> CommandBars",
        "CommandBars.Count -> 3",
        "CommandBars.Item(1) -> CommandBar(\"Standard\")",
        "CommandBar(\"Standard\").Name -> \"Standard\"",
        "CommandBars.Item(2) -> CommandBar(\"Formatting\")",
        "CommandBar(\"Formatting\").Name -> \"Formatting\"",
        "CommandBars.Item(3) -> CommandBar(\"Zelk PDF\")",
        "CommandBar(\"Zelk PDF\").Name -> \"Zelk PDF\"",
        "CommandBar(\"Zelk PDF\").Controls -> CommandBar(\"Zelk PDF\").Controls",
        "CommandBar(\"Zelk PDF\").Controls.Count -> 2",
        "CommandBar(\"Zelk PDF\").Controls.Item(2) -> Control#3",
        "Control#3.Delete(-) -> S_OK",
        "CommandBar(\"Zelk PDF\").Controls.Item(1) -> Control#2",
        "Control#2.Delete(-) -> S_OK",
        "CommandBar(\"Zelk PDF\").Controls -> CommandBar(\"Zelk PDF\").Controls",
        "CommandBar(\"Zelk PDF\").Controls.Add(1, -, -, -, -) -> Control#5",
    };
    // Must stop the test when the trace is too short, or the iterator below would run past the
    // end.
    ASSERT_GE(lines.size(), expected.size()) << run.output;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())),
              expected)
        << run.output;
    // The existing bar is reused, so no second one of the same name is added.
    EXPECT_EQ(run.output.find("CommandBars.Add"), std::string::npos);
    // Five new controls, counted from 5, make the last one Control#9.
    EXPECT_NE(run.output.find("Control#9.Caption <- \"Chose the file name\""), std::string::npos)
        << run.output;
    // Another bar's controls are not touched; the toolbar is left empty in its place.
    std::ifstream state(State());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(state), {}),
              "bar Standard\nbar Formatting\ncontrol 1 keep-me\tBold\nbar Zelk PDF\n");
}

// Item 1 is Control#4, "Open after converting", and item 2 is Control#5, "Chose the file name". A
// state of -1 means checked and 0 unchecked.
TEST_F(ToolbarTest, ClickingAnOptionTwiceBringsItAndItsSettingBack)
{
    // Opposite starting values, so a mix-up of the two settings would show in the first states.
    StartSettingsServer(1, 0);
    const ProcessResult run =
        Word({"expect-state", "item:1", "-1", "click", "item:1", "expect-state", "item:1", "0", "click",
              "item:1", "expect-state", "item:1", "-1", "click", "item:2", "expect-state", "item:2", "-1"});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    // Read, flipped, read again; the setting written from what was read, never read back.
    const std::vector<std::string> lines = Lines(run.output, "OnStartupComplete");
    // Each click gives three State lines and its own result; the expect-state checks leave no
    // line. The first click reads -1, writes 0 and reads 0, and the second goes the other way.
    const std::vector<std::string> expected = {
        "OnStartupComplete -> S_OK", "Control#4.State -> -1",    "Control#4.State <- 0",
        "Control#4.State -> 0",      "Click(Control#4) -> S_OK", "Control#4.State -> 0",
        "Control#4.State <- -1",     "Control#4.State -> -1",    "Click(Control#4) -> S_OK",
        "Control#5.State -> 0",      "Control#5.State <- -1",    "Control#5.State -> -1",
        "Click(Control#5) -> S_OK",
    };
    ASSERT_GE(lines.size(), expected.size()) << run.output;
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<long>(expected.size())),
              expected);
    // The two reads come from building the toolbar. After that each click sends one write, with
    // the checked state -1 sent as 1.
    EXPECT_EQ(Requests(),
              (std::vector<std::string>{"GetOpenResultingPDF", "GetChooseFile", "PutOpenResultingPDF 0",
                                        "PutOpenResultingPDF 1", "PutChooseFile 1"}));
}

TEST_F(ToolbarTest, AMissingMaskLeavesThePictureAlone)
{
    StartSettingsServer();
    const ProcessResult run = Word({}, NoMaskAddinPath());
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput;
    // Advise directly after Picture shows that no Mask call was made for the first button, and
    // that its setup went on regardless.
    EXPECT_NE(run.output.find("Control#1.Picture <- picture 16x16x3\nControl#1.Advise -> 1\n"),
              std::string::npos)
        << run.output;
    // The second button's mask is present and still set, so the gap affects one button only.
    EXPECT_NE(run.output.find("Control#2.Picture <- picture 16x16x3\nControl#2.Mask <- picture 16x16x1\n"),
              std::string::npos)
        << run.output;
}
