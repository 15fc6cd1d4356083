// Filling a form as a person does, under a small window manager: the program opens a form ready
// to fill (the hand tool), the fields are clicked where the ready file says they are shown, typed
// into, ticked and chosen, and Ctrl+S saves. Other readers find the values in the saved file and
// see the typed and formatted text on the page.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

namespace {

bool HasProgram(const std::string& name)
{
    return RunProcess({"sh", "-c", "command -v " + name}, 30).exitCode == 0;
}

void Xdo(const std::vector<std::string>& command)
{
    const ProcessResult result = RunProcess(command, 30);
    ASSERT_EQ(result.exitCode, 0) << command.front() << " " << (command.size() > 1 ? command[1] : "") << ": "
                                  << result.errorOutput;
}

// Moves onto the screen point (from elsewhere first, so that the pointer enters what lies there)
// and clicks.
void ClickAt(int x, int y)
{
    Xdo({"xdotool", "mousemove", "--sync", std::to_string(x + 40), std::to_string(y + 40)});
    Xdo({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
    Xdo({"xdotool", "click", "1"});
}

// The values of the saved form's fields as qpdf reads them, by full name (radio and check boxes
// as their names, text as it is).
std::map<std::string, std::string> SavedValues(const fs::path& file)
{
    const ProcessResult json = RunProcess({"qpdf", "--json", "--json-key=acroform", file.string()}, 60);
    const fs::path saved = file.parent_path() / "acroform.json";
    {
        std::ofstream out(saved);
        out << json.output;
    }
    const ProcessResult read = RunProcess(
        {"python3", "-c",
         "import json,sys\n"
         "d=json.load(open(sys.argv[1]))\n"
         "for f in d['acroform']['fields']:\n"
         "  v=f.get('value')\n"
         "  v='' if v is None else str(v)\n"
         "  v=v[2:] if v.startswith('u:') else v\n"
         "  print(f['fullname']+'\\t'+v.replace('\\r\\n','|').replace('\\n','|').replace('\\r','|'))\n",
         saved.string()},
        60);
    std::map<std::string, std::string> values;
    std::istringstream in(read.output);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (tab != std::string::npos)
            values[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return values;
}

// A "field NAME X Y W H" line of the ready file: the screen rectangle of one widget of the field.
struct FieldLine
{
    std::string name;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

std::vector<FieldLine> FieldLines(const std::string& ready)
{
    std::vector<FieldLine> lines;
    std::istringstream in(ready);
    std::string row;
    while (std::getline(in, row)) {
        if (row.rfind("field ", 0) != 0)
            continue;
        // The name may hold blanks: the four numbers are the last words.
        std::vector<std::string> words;
        std::istringstream split(row.substr(6));
        for (std::string word; split >> word;)
            words.push_back(word);
        if (words.size() < 5)
            continue;
        FieldLine line;
        const size_t n = words.size();
        line.x = std::stoi(words[n - 4]);
        line.y = std::stoi(words[n - 3]);
        line.width = std::stoi(words[n - 2]);
        line.height = std::stoi(words[n - 1]);
        const size_t nameEnd = row.size() - (words[n - 4].size() + words[n - 3].size() + words[n - 2].size() +
                                             words[n - 1].size() + 4);
        line.name = row.substr(6, nameEnd - 6);
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(FormFill, AFormFilledWithPointerAndKeysIsSavedForOtherReaders)
{
    if (!HasProgram("xdotool"))
        GTEST_SKIP() << "xdotool not installed";
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";

    ProgramRun run;
    const ProcessResult made =
        RunProcess({"python3", std::string(ZELK_TEST_SOURCE_DIR) + "/generators/make_form_fixtures.py",
                    run.Folder().string(), "fill"},
                   60);
    ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
    const fs::path file = run.Folder() / "fill.pdf";

    run.Place(0, 0, 1500, 1380);
    ASSERT_TRUE(run.Start({"-newInstance", file.string()}));
    ASSERT_FALSE(run.WaitReady().empty()) << "no ready file";
    Window window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = ViewableWindow(display, run.Pid())) != 0; }));
    const std::string settled = run.WaitSettled();
    const std::vector<FieldLine> fields = FieldLines(settled);
    const std::vector<PageLine> pages = ParseReadyFile(settled);
    ASSERT_FALSE(pages.empty());
    // The page's pixels per point.
    const double scale = pages.front().width / 612.0;
    const auto field = [&](const std::string& name, size_t which = 0) {
        size_t seen = 0;
        for (const FieldLine& line : fields)
            if (line.name == name && seen++ == which)
                return line;
        ADD_FAILURE() << "no field line for " << name << " in\n" << settled;
        return FieldLine{};
    };
    const auto clickField = [&](const std::string& name, size_t which = 0) {
        const FieldLine line = field(name, which);
        ClickAt(line.x + line.width / 2, line.y + line.height / 2);
    };
    const auto type = [](const std::string& text) { Xdo({"xdotool", "type", "--delay", "30", text}); };
    const auto key = [](const std::string& name) { Xdo({"xdotool", "key", "--clearmodifiers", name}); };

    Xdo({"xdotool", "windowactivate", "--sync", std::to_string(window)});
    clickField("name");
    type("Ada Lovelace");
    key("Tab");
    // Tab went on to the notes: typed there, a line break in between.
    type("first");
    key("Return");
    type("second");
    clickField("pin");
    type("1234");
    clickField("code");
    type("abcdefg");
    clickField("upper");
    type("abc");
    clickField("weight");
    type("70");
    clickField("agree");
    clickField("size", 1);
    // The combo box opens its list below it; the second line is Green.
    clickField("color");
    {
        const FieldLine combo = field("color");
        ClickAt(combo.x + combo.width / 2,
                combo.y + combo.height + static_cast<int>(std::lround(20 * scale)));
    }
    // The list box's second line is Banana.
    {
        const FieldLine list = field("fruit");
        ClickAt(list.x + list.width / 2, list.y + static_cast<int>(std::lround(21 * scale)));
    }
    key("Tab");
    key("ctrl+s");

    std::map<std::string, std::string> values;
    EXPECT_TRUE(WaitUntil([&] {
        values = SavedValues(file);
        return values["name"] == "Ada Lovelace" && values["fruit"] == "Banana";
    })) << settled;
    EXPECT_EQ(values["name"], "Ada Lovelace");
    EXPECT_EQ(values["notes"], "first|second");
    // A password lives in memory only.
    EXPECT_EQ(values["pin"], "");
    EXPECT_EQ(values["code"], "abcde");
    EXPECT_EQ(values["upper"], "ABC");
    EXPECT_EQ(values["weight"], "70");
    EXPECT_EQ(values["double"], "140");
    EXPECT_EQ(values["agree"], "/Yes");
    EXPECT_EQ(values["size"], "/M");
    EXPECT_EQ(values["color"], "g");
    EXPECT_EQ(values["fruit"], "Banana");
    EXPECT_EQ(values["locked"], "fixed");

    const ProcessResult check = RunProcess({"qpdf", "--check", file.string()}, 60);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    // Other readers draw what was typed, formatted: the appearances were written.
    const ProcessResult text = RunProcess({"pdftotext", "-layout", file.string(), "-"}, 60);
    EXPECT_NE(text.output.find("Ada Lovelace"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("70 kg"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("ABC"), std::string::npos) << text.output;
    EXPECT_EQ(text.output.find("1234"), std::string::npos) << "the password field shows its text";
}
