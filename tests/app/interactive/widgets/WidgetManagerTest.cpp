// The widget manager's pointer, focus and paint rules over the generated "fill" form.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/app/interactive/widgets/WidgetFixtures.h"
#include "tests/app/view/core/PictureCanvas.h"

using namespace ZelkTest;
using Zelk::Gui::GUIWidgetAnnotation;

namespace {

constexpr int32_t kTab = 9;

} // namespace

TEST(WidgetManager, TheFocusFollowsClicksAndTabsAndSkipsWhatCannotBeFilled)
{
    FilledForm form("fill");
    // Tab and Shift+Tab without a focused field are not the fields'.
    EXPECT_FALSE(form.Key(kTab));
    EXPECT_FALSE(form.Key(kTab, false, true));
    EXPECT_EQ(form.Click("name"), GUIWidgetAnnotation::kCursorText);
    EXPECT_EQ(form.widgets.GetFocusedWidget(), &form.Widget("name"));
    // Shift+Tab from the first goes round to the last focusable widget (the read-only "locked" is
    // passed over).
    EXPECT_TRUE(form.Key(kTab, false, true));
    EXPECT_EQ(form.widgets.GetFocusedWidget(), &form.Widget("size", 2));
    EXPECT_TRUE(form.Key(kTab));
    EXPECT_EQ(form.widgets.GetFocusedWidget(), &form.Widget("name"));
    form.Click("double");
    form.Key(kTab);
    EXPECT_EQ(form.widgets.GetFocusedWidget(), &form.Widget("probe"));
    // A press on the read-only field takes the focus from the focused one and gives it to none.
    form.Click("locked");
    EXPECT_EQ(form.widgets.GetFocusedWidget(), nullptr);
    // A press beside every field too.
    form.Click("name");
    EXPECT_EQ(form.widgets.OnLButtonDown({560, 100}, 0), -1);
    EXPECT_EQ(form.widgets.GetFocusedWidget(), nullptr);
    // The focused field is brought into view.
    EXPECT_FALSE(form.host.scrolledTo.empty());
}

TEST(WidgetManager, APressEntersTheWidgetUnderItAndADragEntersNone)
{
    FilledForm form("fill");
    // No move before the press (the toolkit folded it away): the press enters the field itself.
    const Zelk::Point name = form.Centre("name");
    EXPECT_NE(form.widgets.OnLButtonDown(name, 0), -1);
    form.widgets.OnLButtonUp(name, 0);
    EXPECT_TRUE(form.Widget("name").IsHovered());
    EXPECT_EQ(form.widgets.GetFocusedWidget(), &form.Widget("name"));
    // With the button held, the pointer passes over other fields without entering them.
    EXPECT_EQ(form.widgets.OnMouseMove(form.Centre("pin"), 0, true), -1);
    EXPECT_FALSE(form.Widget("pin").IsHovered());
    EXPECT_FALSE(form.Widget("name").IsHovered());
    // Over the read-only field: no cursor of a field.
    EXPECT_EQ(form.widgets.OnMouseMove(form.Centre("locked"), 0, false), -1);
}

TEST(WidgetManager, TheHighlightTintsFillableFieldsOnly)
{
    FilledForm form("fill");
    form.widgets.ToggleFieldHighlight();
    EXPECT_TRUE(form.widgets.IsFieldHighlightOn());
    for (const auto& wrapper : form.widgets.GetWrappers())
        EXPECT_TRUE(static_cast<GUIWidgetAnnotation&>(*wrapper).IsHighlighted());

    // Painted on a white picture (the fake view: a pixel a point, the page's top at row 0): the
    // tint over a fillable field, none over the read-only one; both right of their text.
    PictureCanvas picture(612, 792, 0xFFFFFFFF);
    form.widgets.ForEachVisible(picture.Canvas());
    const auto pixel = [&](float x, float y) {
        return picture.Pixel(static_cast<int32_t>(x), static_cast<int32_t>(792 - y)) & 0xFFFFFF;
    };
    EXPECT_NE(pixel(250, 590), 0xFFFFFFu);
    EXPECT_EQ(pixel(250, 500), 0xFFFFFFu);
    form.widgets.ToggleFieldHighlight();
    PictureCanvas plain(612, 792, 0xFFFFFFFF);
    form.widgets.ForEachVisible(plain.Canvas());
    EXPECT_EQ(plain.Pixel(250, 792 - 590) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(WidgetManager, WrappersDroppedByAScriptGoOnlyWhenTheEventEnds)
{
    FilledForm form("fill");
    // A script's call that lays the pages out anew (a new page, say) while the push button's
    // release runs.
    form.host.duringAction = [&] { form.widgets.ResetWrappers(true); };
    form.Click("go");
    form.host.duringAction = nullptr;
    EXPECT_TRUE(form.widgets.GetWrappers().empty());
    EXPECT_EQ(form.widgets.GetFocusedWidget(), nullptr);
    // The next build wraps the page afresh.
    form.widgets.BuildWrappers();
    EXPECT_FALSE(form.widgets.GetWrappers().empty());
}
