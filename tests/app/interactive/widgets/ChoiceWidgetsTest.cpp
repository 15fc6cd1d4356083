// List boxes and combo boxes over the generated "choices" form with the real script host: the
// selection keys and the scroll bar, the drop-down list, changes refused by the field's scripts,
// typing into an editable combo box, and the value stored only when the focus leaves.
#include <gtest/gtest.h>

#include "app/interactive/widgets/core/GUIChoiceWidgetAnnotation.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/widgets/ChoiceWidgetAnnotation.h"
#include "tests/app/interactive/widgets/WidgetFixtures.h"

namespace {

using Zelk::Gui::GUIChoiceWidgetAnnotation;
using ZelkTest::FilledForm;

constexpr int32_t kEnd = 35;
constexpr int32_t kHome = 36;
constexpr int32_t kUp = 38;
constexpr int32_t kDown = 40;

GUIChoiceWidgetAnnotation& Choice(FilledForm& form, const std::string& name)
{
    return static_cast<GUIChoiceWidgetAnnotation&>(form.Widget(name));
}

// A click on the combo box's drop-down button.
void ClickButton(FilledForm& form, const std::string& name)
{
    Zelk::Rectangle rect = form.Widget(name).GetRect();
    rect.Normalize();
    form.ClickAt({rect.x2 - 4, (rect.y1 + rect.y2) / 2});
}

// A click on the open drop-down list's line showing the option.
void ClickOption(FilledForm& form, const std::string& name, int32_t option)
{
    Zelk::ChoiceWidgetAnnotation* list = Choice(form, name).GetDropDown();
    ASSERT_NE(list, nullptr);
    Zelk::Rectangle box = list->GetRect();
    box.Normalize();
    for (float y = box.y2 - 1; y > box.y1; y -= 1.0f) {
        form.widgets.OnMouseMove({box.x1 + 4, y}, 0, false);
        if (list->GetSelectedIndex() == option) {
            form.ClickAt({box.x1 + 4, y});
            return;
        }
    }
    FAIL() << "no line of option " << option;
}

TEST(ChoiceWidgets, ListBoxKeysMoveTheOptionAndTheBarFollows)
{
    FilledForm form("choices");
    auto& basket = Choice(form, "basket");
    ASSERT_EQ(basket.GetChoice().GetVisibleCount(), 4);
    EXPECT_FALSE(basket.GetScrollBar().IsVisible());
    form.Click("basket");
    ASSERT_EQ(form.widgets.GetFocusedWidget(), &basket);
    EXPECT_TRUE(basket.GetScrollBar().IsVisible());
    EXPECT_EQ(basket.GetScrollBar().GetMax(), 4);

    struct Step
    {
        int32_t key;
        const char* shown;
        int32_t barPosition;
    };
    const Step steps[] = {
        {kHome, "Apple", 0}, {kUp, "Apple", 0},   {kEnd, "Honeydew", 4}, {kDown, "Honeydew", 4},
        {kUp, "Grape", 4},   {kHome, "Apple", 0}, {kDown, "Banana", 0},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(form.Key(step.key));
        EXPECT_EQ(form.Shown("basket"), step.shown) << step.key;
        EXPECT_EQ(basket.GetScrollBar().GetPosition(), step.barPosition) << step.key;
        EXPECT_EQ(basket.GetChoice().GetTopIndex(), step.barPosition) << step.key;
    }
    // Nothing is stored before the focus leaves.
    EXPECT_EQ(form.Value("basket"), "");
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(form.Value("basket"), "Banana");
    EXPECT_FALSE(basket.GetScrollBar().IsVisible());

    // A list that shows all of its options has no bar.
    form.Click("short");
    EXPECT_FALSE(Choice(form, "short").GetScrollBar().IsVisible());
}

TEST(ChoiceWidgets, TheBarScrollsTheListWithoutChangingTheOption)
{
    FilledForm form("choices");
    auto& basket = Choice(form, "basket");
    form.Click("basket");
    Zelk::Rectangle bar = basket.GetScrollBar().GetRect();
    // A press on the bottom arrow scrolls one option; the held press repeats.
    const Zelk::Point arrow{(bar.x1 + bar.x2) / 2, bar.y1 + 4};
    form.widgets.OnMouseMove(arrow, 0, false);
    form.widgets.OnLButtonDown(arrow, 0);
    basket.GetScrollBar().OnTimer();
    form.widgets.OnLButtonUp(arrow, 0);
    EXPECT_EQ(basket.GetChoice().GetTopIndex(), 2);
    EXPECT_FALSE(basket.GetScrollBar().GetTimer().IsRunning());
    EXPECT_EQ(form.widgets.GetFocusedWidget(), &basket);
    EXPECT_EQ(basket.GetChoice().GetSelectedIndex(), 1) << "the click that gave the focus chose Banana";
}

TEST(ChoiceWidgets, ComboBoxChoosesFromItsListAndCommitsOnBlur)
{
    FilledForm form("choices");
    auto& fruit = Choice(form, "fruit");
    ClickButton(form, "fruit");
    ASSERT_NE(fruit.GetDropDown(), nullptr);
    ClickOption(form, "fruit", 2);
    EXPECT_EQ(fruit.GetDropDown(), nullptr);
    EXPECT_EQ(form.Shown("fruit"), "Cherry");
    EXPECT_EQ(form.Value("fruit"), "");
    const int32_t steps = form.host.record.Count();
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(form.Value("fruit"), "c");
    EXPECT_EQ(form.Shown("fruit"), "Cherry");
    EXPECT_EQ(form.host.record.Count(), steps + 1);

    // The option that already is the value: nothing recorded.
    form.document.FakeDocument().modified = false;
    ClickButton(form, "fruit");
    ClickOption(form, "fruit", 2);
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(form.host.record.Count(), steps + 1);
    EXPECT_FALSE(form.document.FakeDocument().modified);

    // Down moves the option in place, Blur stores it.
    form.Click("fruit");
    form.Click("fruit");
    EXPECT_TRUE(form.Key(kDown));
    EXPECT_EQ(form.Shown("fruit"), "Date");
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(form.Value("fruit"), "d");
}

TEST(ChoiceWidgets, RefusedChangesAndCommitsKeepWhatWasThere)
{
    FilledForm form("choices");
    // The Keystroke script refuses Banana: the edit line stays as it was.
    ClickButton(form, "picky");
    ClickOption(form, "picky", 0);
    EXPECT_EQ(form.Shown("picky"), "Apple");
    ClickButton(form, "picky");
    ClickOption(form, "picky", 1);
    EXPECT_EQ(form.Shown("picky"), "Apple");
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(form.Value("picky"), "Apple");

    // The Validate script refuses Cherry: nothing stored, the stored option shows again.
    form.Click("strict");
    form.Key(kHome);
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(form.Value("strict"), "Apple");
    form.Click("strict");
    form.Key(kEnd);
    EXPECT_EQ(form.Shown("strict"), "Cherry");
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(form.Value("strict"), "Apple");
    EXPECT_EQ(form.Shown("strict"), "Apple");
}

TEST(ChoiceWidgets, EditableComboBoxKeepsTypedText)
{
    FilledForm form("choices");
    auto& other = Choice(form, "other");
    Zelk::Rectangle rect = other.GetRect();
    rect.Normalize();
    // Over the edit line the I-beam, over the button the hand.
    const Zelk::Point line{rect.x1 + 10, (rect.y1 + rect.y2) / 2};
    form.widgets.OnMouseMove(line, 0, false);
    EXPECT_EQ(form.widgets.OnMouseMove(line, 0, false), Zelk::Gui::GUIWidgetAnnotation::kCursorText);
    const Zelk::Point button{rect.x2 - 4, line.y};
    EXPECT_EQ(form.widgets.OnMouseMove(button, 0, false), Zelk::Gui::GUIWidgetAnnotation::kCursorHand);
    form.ClickAt(line);
    form.Type(u"Kiwi");
    EXPECT_EQ(form.Shown("other"), "Kiwi");
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(form.Value("other"), "Kiwi");
    EXPECT_EQ(form.Shown("other"), "Kiwi");

    // Typed text that an option shows stores that option.
    form.ClickAt(line);
    form.Key('A', true);
    form.Type(u"Banana");
    EXPECT_TRUE(form.Key(8));
    form.Type(u"a");
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(form.Value("other"), "Banana");

    // Every option removed: none left and none current.
    other.ClearOptions();
    auto field = std::dynamic_pointer_cast<Zelk::ChoiceFormField>(other.GetField());
    EXPECT_EQ(field->GetOptionCount(), 0);
    EXPECT_EQ(other.GetChoice().GetSelectedIndex(), -1);
}

} // namespace

namespace {

// A press and a release on the list line of the option, with the modifiers held.
void ClickLine(FilledForm& form, const std::string& name, int32_t option, bool ctrl = false,
               bool shift = false)
{
    Zelk::ChoiceWidgetAnnotation& list = Choice(form, name).GetChoice();
    Zelk::Rectangle box = list.GetRect();
    box.Normalize();
    form.host.ctrl = ctrl;
    form.host.shift = shift;
    for (float y = box.y2 - 1; y > box.y1; y -= 1.0f)
        if (list.OptionAt({box.x1 + 8, y}) == option) {
            form.ClickAt({box.x1 + 8, y});
            form.host.ctrl = false;
            form.host.shift = false;
            return;
        }
    form.host.ctrl = false;
    form.host.shift = false;
    FAIL() << "no line of option " << option;
}

std::vector<int32_t> Selected(FilledForm& form, const std::string& name)
{
    return Choice(form, name).GetChoice().GetSelectedOptions();
}

std::vector<std::string> Values(FilledForm& form, const std::string& name)
{
    std::vector<std::string> values;
    for (const Zelk::CUString& value :
         static_cast<Zelk::ChoiceFormField&>(form.document.Field(name)).GetValues())
        values.push_back(value.ToUtf8());
    return values;
}

} // namespace

// A list box that takes several options: the file's selection shows whole; a click selects one,
// Ctrl+click adds and removes, Shift+click takes the range from the last click; Blur stores the
// array of values as one step, which an undo takes back whole.
TEST(ChoiceWidgets, AMultipleSelectionListTakesCtrlAndShiftClicksAndStoresEveryValue)
{
    FilledForm form("choices");
    using Options = std::vector<int32_t>;
    using Texts = std::vector<std::string>;
    EXPECT_TRUE(Choice(form, "many").IsMultiSelect());
    EXPECT_FALSE(Choice(form, "basket").IsMultiSelect());
    EXPECT_EQ(Selected(form, "many"), (Options{1, 3}));
    EXPECT_EQ(Values(form, "many"), (Texts{"Banana", "Date"}));

    struct Step
    {
        int32_t option;
        bool ctrl;
        bool shift;
        Options selected;
    };
    const Step steps[] = {
        {0, false, false, {0}},        // a plain click: that option alone
        {2, true, false, {0, 2}},      // Ctrl adds
        {4, true, false, {0, 2, 4}},   //
        {2, true, false, {0, 4}},      // Ctrl on a selected one takes it out
        {1, false, true, {1, 2}},      // Shift: the range from the last click (2) alone
        {4, true, true, {1, 2, 3, 4}}, // Ctrl+Shift: the range added
    };
    for (const Step& step : steps) {
        ClickLine(form, "many", step.option, step.ctrl, step.shift);
        EXPECT_EQ(Selected(form, "many"), step.selected) << step.option;
    }
    // Nothing stored while the list has the focus.
    EXPECT_EQ(Values(form, "many"), (Texts{"Banana", "Date"}));
    const int32_t before = form.host.record.Count();
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(Values(form, "many"), (Texts{"Banana", "Cherry", "Date", "Elderberry"}));
    EXPECT_EQ(form.host.record.Count(), before + 1);
    auto& field = static_cast<Zelk::ChoiceFormField&>(form.document.Field("many"));
    EXPECT_EQ(field.GetSelectedIndices(), (Options{1, 2, 3, 4}));
    EXPECT_EQ(Selected(form, "many"), (Options{1, 2, 3, 4}));

    // Focused and left with the same selection: nothing recorded.
    form.widgets.SetFocusedWidget(&form.Widget("many"));
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(form.host.record.Count(), before + 1);

    form.host.record.Undo(&form.document.Engine());
    EXPECT_EQ(Values(form, "many"), (Texts{"Banana", "Date"}));
    EXPECT_EQ(Selected(form, "many"), (Options{1, 3}));

    // Narrowed to one option, the field holds that one value.
    ClickLine(form, "many", 1);
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_EQ(Values(form, "many"), (Texts{"Banana"}));
    EXPECT_TRUE(field.GetSelectedIndices().empty() || field.GetSelectedIndices() == Options{1});
}
