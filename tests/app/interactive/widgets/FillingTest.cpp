// The form filled through the manager as the view drives it, saved, and read back by qpdf.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "engine/document/document/Zelk_Document.h"
#include "tests/app/interactive/widgets/WidgetFixtures.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace ZelkTest;
using Zelk::Gui::GUIWidgetAnnotation;

namespace {

constexpr int32_t kTab = 9;
constexpr int32_t kEnter = 13;

// qpdf's reading of the saved form: full name to value ("u:" dropped, line ends as "|").
std::map<std::string, std::string> SavedValues(const std::filesystem::path& file)
{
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
    EXPECT_TRUE(form.Key(kTab));
    form.Type(u"first");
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
    form.Click("size", 1);
    form.Click("color");
    // The list hangs below the combo box (from 370 down): its second line is Green.
    ASSERT_TRUE(form.Widget("color").HitTest({132, 350}));
    form.ClickAt({132, 350});
    // The list box's lines from its top (390): the second is Banana.
    form.ClickAt({360, 369});
    EXPECT_TRUE(form.Key(kTab));

    EXPECT_EQ(form.Value("name"), "Ada Lovelace");
    EXPECT_EQ(form.Value("pin"), "1234");
    EXPECT_EQ(form.Value("code"), "abcde");
    EXPECT_EQ(form.Value("upper"), "ABC");
    EXPECT_EQ(form.Value("weight"), "70");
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
    EXPECT_EQ(values["pin"], "");
    EXPECT_EQ(values["code"], "abcde");
    EXPECT_EQ(values["upper"], "ABC");
    EXPECT_EQ(values["weight"], "70");
    EXPECT_EQ(values["double"], "140");
    EXPECT_EQ(values["agree"], "/Yes");
    EXPECT_EQ(values["size"], "/M");
    EXPECT_EQ(values["color"], "g");
    EXPECT_EQ(values["fruit"], "Banana");
    const ProcessResult text = RunProcess({"pdftotext", "-layout", saved.string(), "-"}, 60);
    EXPECT_NE(text.output.find("70 kg"), std::string::npos) << text.output;
    EXPECT_NE(text.output.find("Ada Lovelace"), std::string::npos) << text.output;
}
