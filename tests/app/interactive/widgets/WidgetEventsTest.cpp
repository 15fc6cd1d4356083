// The form events of the widgets, run by the real script host over the generated "fill" form: the
// order the scripts see them in, what Keystroke, Validate and Format see and decide, and what the
// text, button and choice fields store and show afterwards.
#include <gtest/gtest.h>

#include <string>

#include "app/interactive/widgets/core/GUIButtonWidgetAnnotation.h"
#include "app/interactive/widgets/core/GUITextWidgetAnnotation.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/widgets/ButtonWidgetAnnotation.h"
#include "tests/app/interactive/widgets/WidgetFixtures.h"

using namespace ZelkTest;
using Zelk::Gui::GUIWidgetAnnotation;

namespace {

constexpr int32_t kBack = 8;
constexpr int32_t kTab = 9;
constexpr int32_t kEnter = 13;
constexpr int32_t kEnd = 35;
constexpr int32_t kHome = 36;

} // namespace

TEST(WidgetEvents, TheScriptsSeeTheEventsInThePersonsOrder)
{
    FilledForm form("fill");
    form.Click("name");
    EXPECT_EQ(form.Log(), "Mouse Enter name|Mouse Down name|Focus name|Mouse Up name");
    Eval(form.document, "log = []");
    form.Type(u"A");
    EXPECT_EQ(form.Log(), "Keystroke name");
    Eval(form.document, "log = []");
    EXPECT_TRUE(form.Key(kTab));
    // The blur commits: the last keystroke, the validation, the formatting.
    EXPECT_EQ(form.Log(), "Blur name|Keystroke name|Validate name|Format name");
    EXPECT_EQ(form.Value("name"), "A");
    EXPECT_EQ(form.widgets.GetFocusedWidget(), &form.Widget("notes"));
    // Leaving the field for the next one is its exit.
    Eval(form.document, "log = []");
    form.widgets.OnMouseMove(form.Centre("notes"), 0, false);
    EXPECT_EQ(form.Log(), "Mouse Exit name");
    // The tip of the field shows where the pointer entered it.
    ASSERT_FALSE(form.host.tips.empty());
    EXPECT_EQ(form.host.tips.front().text, u"Your name");
}

TEST(WidgetEvents, KeystrokeSeesTheValueAndTheRangeTheChangeReplaces)
{
    FilledForm form("fill");
    form.Click("probe");
    // The caret after "abc"; then the last two characters selected and typed over.
    form.Type(u"d");
    form.Key(kEnd, false, false);
    form.Key(37, false, true);
    form.Key(37, false, true);
    form.Type(u"X");
    form.Key(kBack);
    form.Key(kTab);
    EXPECT_EQ(Eval(form.document, "log.join('|')"),
              "abc/d/3/3/false|abcd/X/2/4/false|abX//2/3/false|ab//2/2/true");
    EXPECT_EQ(form.Value("probe"), "ab");
}

TEST(WidgetEvents, ScriptsShapeAcceptAndRefuseWhatIsTyped)
{
    const struct
    {
        const char* field;
        std::u16string typed;
        const char* stored;
        const char* shown;
    } cases[] = {
        // The Keystroke script upper-cases each change.
        {"upper", u"abc", "ABC", "ABC"},
        // The Validate script refuses "x": nothing stored, the stored value shown again.
        {"nox", u"x", "", ""},
        {"nox", u"y", "y", "y"},
        // The Format script appends a unit to what is shown, not to what is stored; the
        // calculation follows the stored value.
        {"weight", u"70", "70", "70 kg"},
        // The limit of 5 characters.
        {"code", u"abcdefg", "abcde", "abcde"},
        // Without any script: as typed.
        {"name", u"Ada", "Ada", "Ada"},
    };
    for (const auto& c : cases) {
        FilledForm form("fill");
        form.Click(c.field);
        form.Type(c.typed);
        form.widgets.SetFocusedWidget(nullptr);
        EXPECT_EQ(form.Value(c.field), c.stored) << c.field;
        EXPECT_EQ(form.Shown(c.field), c.shown) << c.field;
        if (std::string(c.field) == "weight") {
            EXPECT_EQ(form.Value("double"), "140");
        }
    }
}

TEST(WidgetEvents, EnterCommitsASingleLineFieldAndBreaksAMultilineOne)
{
    FilledForm form("fill");
    form.Click("weight");
    form.Type(u"70");
    form.widgets.OnChar(kEnter, false);
    EXPECT_EQ(form.Value("weight"), "70");
    EXPECT_EQ(form.Shown("weight"), "70 kg");
    EXPECT_EQ(form.widgets.GetFocusedWidget(), &form.Widget("weight"));
    // The next edit starts from the stored raw value.
    form.Type(u"5");
    EXPECT_EQ(form.Shown("weight"), "705");
    form.Key(kTab);
    EXPECT_EQ(form.Value("weight"), "705");
    EXPECT_EQ(form.Shown("weight"), "705 kg");

    form.Click("notes");
    form.Type(u"one");
    form.widgets.OnChar(kEnter, false);
    form.Type(u"two");
    EXPECT_EQ(form.Shown("notes"), "one\ntwo");
    EXPECT_EQ(form.widgets.GetFocusedWidget(), &form.Widget("notes"));
}

TEST(WidgetEvents, EditingKeysMoveSelectAndDelete)
{
    FilledForm form("fill");
    form.Click("name");
    form.Type(u"Lovelace");
    form.Key(kHome);
    form.Type(u"Ada ");
    EXPECT_EQ(form.Shown("name"), "Ada Lovelace");
    // Shift+End selects to the end: typing replaces it.
    form.Key(kHome);
    form.Key(39);
    form.Key(39);
    form.Key(39);
    form.Key(kEnd, false, true);
    EXPECT_TRUE(form.widgets.HasFocusedSelection());
    form.Type(u"!");
    EXPECT_EQ(form.Shown("name"), "Ada!");
    // Ctrl+A selects all; "A" alone types it.
    EXPECT_TRUE(form.Key('A', true));
    form.Type(u"A");
    EXPECT_EQ(form.Shown("name"), "A");
    form.Key(kBack);
    EXPECT_EQ(form.Shown("name"), "");
    // Cut and paste through the view's clipboard.
    form.Type(u"xyz");
    form.Key('A', true);
    EXPECT_TRUE(form.widgets.Cut());
    EXPECT_EQ(form.host.clipboard, u"xyz");
    EXPECT_EQ(form.Shown("name"), "");
    EXPECT_TRUE(form.widgets.Paste());
    EXPECT_TRUE(form.widgets.Paste());
    EXPECT_EQ(form.Shown("name"), "xyzxyz");
    // The typing history inside the field.
    EXPECT_TRUE(form.widgets.Undo());
    EXPECT_EQ(form.Shown("name"), "xyz");
}

TEST(WidgetEvents, EachCommitIsOneStepOfTheViewsRecord)
{
    FilledForm form("fill");
    form.Click("name");
    form.Type(u"Ada");
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(form.host.record.Count(), 1);
    // A blur without an edit still records a step and marks the document modified.
    form.document.FakeDocument().modified = false;
    form.Click("name");
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(form.host.record.Count(), 2);
    EXPECT_TRUE(form.document.FakeDocument().modified);
    // Undone through the record: the field and what it shows go back.
    form.host.record.Undo(&form.document.Engine());
    form.host.record.Undo(&form.document.Engine());
    EXPECT_EQ(form.Value("name"), "");
}

TEST(WidgetEvents, ButtonsTickSwitchAndActivate)
{
    FilledForm form("fill");
    const int32_t before = form.host.record.Count();
    form.Click("agree");
    EXPECT_EQ(form.Value("agree"), "Yes");
    form.Click("agree");
    EXPECT_EQ(form.Value("agree"), "Off");
    EXPECT_EQ(form.host.record.Count(), before + 2);
    // A radio button already on stays on, and the click is a step all the same.
    form.Click("size", 1);
    form.Click("size", 1);
    EXPECT_EQ(form.Value("size"), "M");
    EXPECT_EQ(form.host.record.Count(), before + 4);
    form.Click("size", 2);
    EXPECT_EQ(form.Value("size"), "L");
    auto& small = static_cast<Zelk::ButtonWidgetAnnotation&>(form.Widget("size", 0).GetWidget());
    auto& large = static_cast<Zelk::ButtonWidgetAnnotation&>(form.Widget("size", 2).GetWidget());
    EXPECT_EQ(std::string(small.GetAppearanceState().GetData()), "Off");
    EXPECT_EQ(std::string(large.GetAppearanceState().GetData()), "L");

    // The push button: a click runs its activation once, as the person's own.
    form.Click("go");
    EXPECT_EQ(Eval(form.document, "presses"), "1");
    EXPECT_TRUE(form.host.actionsRun.back());
    // Space held shows it pressed until released, then the activation runs again.
    auto& go = static_cast<Zelk::Gui::GUIButtonWidgetAnnotation&>(form.Widget("go"));
    EXPECT_TRUE(form.widgets.OnKeyDown({' ', false, false}));
    EXPECT_EQ(go.GetButton().GetAppearanceMode(), Zelk::Gui::GUIButtonWidgetAnnotation::kModeDown);
    EXPECT_EQ(Eval(form.document, "presses"), "1");
    EXPECT_TRUE(form.widgets.OnKeyUp({' ', false, false}));
    EXPECT_EQ(Eval(form.document, "presses"), "2");
    // A check box's history is no typing history.
    form.Click("agree");
    EXPECT_FALSE(form.widgets.Undo());
}
