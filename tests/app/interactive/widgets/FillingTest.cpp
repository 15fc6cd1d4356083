// The form filled through the manager as the view drives it, saved, and read back by qpdf.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "app/interactive/widgets/core/GUIChoiceWidgetAnnotation.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/widgets/ChoiceWidgetAnnotation.h"
#include "tests/app/interactive/widgets/WidgetFixtures.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace ZelkTest;
using Zelk::Gui::GUIWidgetAnnotation;

namespace {

// Drives a generated form with clicks, keys and typed characters, then checks the outcome both in
// memory and in the saved PDF as outside command-line tools read it. Each test builds its own
// form, moves the focus off the last field it touched so that the pending edit is committed, and
// only then saves into a scratch folder. Stored values are compared through qpdf's JSON, while
// drawn text is compared through a text extractor, because a field can show something other than
// what it stores.
constexpr int32_t kTab = 9;
constexpr int32_t kEnter = 13;

// qpdf's reading of the saved form: full name to value ("u:" dropped, line ends as "|").
std::map<std::string, std::string> SavedValues(const std::filesystem::path& file)
{
    // The path travels as $1, with the second "sh" filling $0, so spaces in it are not split by
    // the shell. The Python program sits inside single quotes and therefore uses only double
    // quotes itself. It replaces CR LF before the single characters, so one line break gives one
    // "|" and not two.
    const ProcessResult read = RunProcess({"sh", "-c",
                                           "qpdf --json --json-key=acroform \"$1\" | python3 -c '\n"
                                           "import json,sys\n"
                                           "for f in json.load(sys.stdin)[\"acroform\"][\"fields\"]:\n"
                                           "  v=f.get(\"value\")\n"
                                           "  v=\"\" if v is None else str(v)\n"
                                           "  v=v[2:] if v.startswith(\"u:\") else v\n"
                                           "  "
                                           "print(f[\"fullname\"]+\"\\t\"+v.replace(\"\\r\\n\",\"|\")."
                                           "replace(\"\\n\",\"|\").replace(\"\\r\",\"|\"))\n"
                                           "'",
                                           "sh", file.string()},
                                          60);
    std::map<std::string, std::string> values;
    std::istringstream in(read.output);
    // A line without a tab is skipped, and if a full name comes twice the later value wins.
    for (std::string line; std::getline(in, line);)
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            values[line.substr(0, tab)] = line.substr(tab + 1);
    return values;
}

} // namespace

TEST(Filling, TypedTickedAndChosenValuesAreSavedForOtherReaders)
{
    FilledForm form("fill");
    form.Click("name");
    form.Type(u"Ada Lovelace");
    // Tab moves the focus from "name" to "notes", so the text that follows goes there without a
    // click.
    EXPECT_TRUE(form.Key(kTab));
    form.Type(u"first");
    // In this multi-line field Enter adds a line break instead of committing.
    form.widgets.OnChar(kEnter, false);
    form.Type(u"second");
    form.Click("pin");
    form.Type(u"1234");
    form.Click("code");
    form.Type(u"abcdefg");
    form.Click("upper");
    form.Type(u"abc");
    form.Click("weight");
    form.Type(u"70");
    form.Click("agree");
    // The index counts the radio buttons of the field from 0, so 1 is "M".
    form.Click("size", 1);
    form.Click("color");
    // The list hangs below the combo box (from 370 down): its second line is Green.
    ASSERT_TRUE(form.Widget("color").HitTest({132, 350}));
    // The press lands outside the combo box's own rectangle, so it reaches the widget only because
    // the open list belongs to its hit area, as asserted just before.
    form.ClickAt({132, 350});
    // The list box's lines from its top (390): the second is Banana.
    form.ClickAt({360, 369});
    // Leaving a field commits its edit, so the focus has to move on from the list box before
    // values are read and saved.
    EXPECT_TRUE(form.Key(kTab));

    EXPECT_EQ(form.Value("name"), "Ada Lovelace");
    EXPECT_EQ(form.Value("pin"), "1234");
    EXPECT_EQ(form.Value("code"), "abcde");
    EXPECT_EQ(form.Value("upper"), "ABC");
    EXPECT_EQ(form.Value("weight"), "70");
    // The Format script changes only what is shown: 70 stays stored, "70 kg" is displayed, and the
    // calculated field doubles the stored 70 to 140.
    EXPECT_EQ(form.Shown("weight"), "70 kg");
    EXPECT_EQ(form.Value("double"), "140");
    EXPECT_EQ(form.Value("agree"), "Yes");
    EXPECT_EQ(form.Value("size"), "M");

    ScratchFolder folder("widgets-filling");
    const auto saved = folder.Path() / "filled.pdf";
    ASSERT_EQ(form.document.Engine().Save(Zelk::CUString::FromUtf8(saved.string()), {}),
              Zelk::Document::kSaved);
    std::map<std::string, std::string> values = SavedValues(saved);
    EXPECT_EQ(values["name"], "Ada Lovelace");
    EXPECT_EQ(values["notes"], "first|second");
    // The typed "1234" is held in memory, yet the saved form gives no value for this field.
    EXPECT_EQ(values["pin"], "");
    EXPECT_EQ(values["code"], "abcde");
    EXPECT_EQ(values["upper"], "ABC");
    EXPECT_EQ(values["weight"], "70");
    EXPECT_EQ(values["double"], "140");
    // Button states are PDF names, which qpdf prints with their slash; only the "u:" of strings is
    // dropped above.
    EXPECT_EQ(values["agree"], "/Yes");
    EXPECT_EQ(values["size"], "/M");
    // The combo box stores the option's export value "g", not the label Green that was clicked.
    EXPECT_EQ(values["color"], "g");
    EXPECT_EQ(values["fruit"], "Banana");
    // This reads the drawn page, so the formatted "70 kg" must be found here although the stored
    // value is 70.
    const ProcessResult text = RunProcess({"pdftotext", "-layout", saved.string(), "-"}, 60);
    EXPECT_NE(text.output.find("70 kg"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Ada Lovelace"), std::string::npos) << text.output;
}

// Several options chosen in a list box that takes them: another reader finds V as the array of
// their values and I as their indices, and draws every chosen line.
TEST(Filling, SeveralChosenOptionsAreSavedAsAnArrayWithTheirIndices)
{
    FilledForm form("choices");
    auto& many = static_cast<Zelk::Gui::GUIChoiceWidgetAnnotation&>(form.Widget("many"));
    Zelk::ChoiceWidgetAnnotation& list = many.GetChoice();
    Zelk::Rectangle box = list.GetRect();
    // The scan below needs y2 as the top edge and y1 as the bottom one.
    box.Normalize();
    // The line of each option, by its place on the page.
    std::map<int32_t, Zelk::Point> lines;
    // Walks down the box one unit at a time and keeps the first hit of each option, which is near
    // the line's top edge. The stored point lies 2 lower, so a hit at y = 300 is clicked at 298,
    // inside the line. A negative option means no line at that point.
    for (float y = box.y2 - 1; y > box.y1; y -= 1.0f)
        if (const int32_t option = list.OptionAt({box.x1 + 8, y}); option >= 0 && !lines.contains(option))
            lines[option] = {box.x1 + 8, y - 2};
    // Without this check, indexing the map for an option that is not visible would insert a
    // default point and click there.
    ASSERT_TRUE(lines.contains(0) && lines.contains(4));
    form.ClickAt(lines[0]);
    // With Ctrl held the second click adds option 4 and keeps option 0 chosen.
    form.host.ctrl = true;
    form.ClickAt(lines[4]);
    form.host.ctrl = false;
    form.widgets.SetFocusedWidget(nullptr);

    ScratchFolder folder("widgets-several");
    const auto saved = folder.Path() / "several.pdf";
    ASSERT_EQ(form.document.Engine().Save(Zelk::CUString::FromUtf8(saved.string()), {}), Zelk::Document::kSaved);
    // The first element of qpdf's version 2 array is a header, so the loop starts at the second,
    // which maps object ids to objects. Streams have no "value" entry and are passed over. The
    // field is found by its /T, and its raw /V and /I are printed on one line.
    const ProcessResult read = RunProcess({"sh", "-c",
                                           "qpdf --json=2 --json-key=qpdf \"$1\" | python3 -c '\n"
                                           "import json,sys\n"
                                           "for e in json.load(sys.stdin)[\"qpdf\"][1:]:\n"
                                           "  for k,o in e.items():\n"
                                           "    d=o.get(\"value\") if isinstance(o,dict) else None\n"
                                           "    if isinstance(d,dict) and d.get(\"/T\") in (\"u:many\",\"(many)\"):\n"
                                           "      print(json.dumps(d.get(\"/V\")), json.dumps(d.get(\"/I\")))\n"
                                           "'",
                                           "sh", saved.string()},
                                          60);
    EXPECT_EQ(read.output, "[\"u:Apple\", \"u:Elderberry\"] [0, 4]\n") << read.errorOutput;
    const ProcessResult text = RunProcess({"mutool", "draw", "-q", "-F", "txt", saved.string()}, 60);
    for (const char* shown : {"Apple", "Elderberry"})
        EXPECT_NE(text.output.find(shown), std::string::npos) << text.output;
}
