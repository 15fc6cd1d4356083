// Text fields over the generated "fill" form: a multi-line text longer than its box gets a scroll
// bar while it has the focus, the bar scrolls the lines and leaves caret and selection; the
// character limit cuts the value and what is shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/interactive/widgets/core/GUITextWidgetAnnotation.h"
#include "engine/interactive/widgets/TextWidgetAnnotation.h"
#include "tests/app/interactive/widgets/WidgetFixtures.h"

using Zelk::Gui::GUITextWidgetAnnotation;
using ZelkTest::FilledForm;

namespace {

GUITextWidgetAnnotation& Text(FilledForm& form, const std::string& name)
{
    return static_cast<GUITextWidgetAnnotation&>(form.Widget(name));
}

} // namespace

TEST(TextWidget, ALongMultilineTextShowsABarThatScrollsItsLines)
{
    FilledForm form("fill");
    GUITextWidgetAnnotation& notes = Text(form, "notes");
    Zelk::TextWidgetAnnotation& text = notes.GetTextWidget();
    form.Click("notes");
    form.Type(u"one");
    EXPECT_FALSE(notes.GetScrollBar().IsVisible());
    for (int line = 2; line <= 20; ++line) {
        form.widgets.OnChar(13, false);
        form.Type(u"line " + std::u16string(1, static_cast<char16_t>(u'a' + line)));
    }
    ASSERT_EQ(text.GetLineCount(), 20) << Zelk::CUString(notes.GetShownText()).ToUtf8();
    ASSERT_TRUE(text.IsScrollable());
    const int32_t visible = text.GetVisibleLineCount();
    ASSERT_LT(visible, 20);
    // The caret at the end: the last lines show (the last one maybe in part), and the bar follows.
    Zelk::Gui::ScrollBar& bar = notes.GetScrollBar();
    ASSERT_TRUE(bar.IsVisible());
    const int32_t top = text.GetTopLine();
    EXPECT_GE(top, 20 - visible - 1);
    EXPECT_EQ(bar.GetPosition(), top);
    EXPECT_GE(bar.GetMax(), top);

    // A press on the top arrow: one line up; caret and selection stay.
    const int32_t caret = text.GetCaretPosition();
    const int32_t anchor = text.GetSelectionAnchor();
    const Zelk::Rectangle& rect = bar.GetRect();
    const Zelk::Point topArrow{(rect.x1 + rect.x2) / 2, rect.y2 - 4};
    form.widgets.OnMouseMove(topArrow, 0, false);
    form.widgets.OnLButtonDown(topArrow, 0);
    form.widgets.OnLButtonUp(topArrow, 0);
    EXPECT_EQ(text.GetTopLine(), top - 1);
    EXPECT_EQ(bar.GetPosition(), top - 1);
    EXPECT_EQ(text.GetCaretPosition(), caret);
    EXPECT_EQ(text.GetSelectionAnchor(), anchor);
    EXPECT_EQ(form.widgets.GetFocusedWidget(), &notes);

    // The caret's line scrolled out: no caret in a multi-line field.
    Zelk::Point caretTop;
    Zelk::Point caretBottom;
    EXPECT_FALSE(notes.GetCaretPoints(caretTop, caretBottom));

    // Without the focus no bar; the value holds every line.
    form.widgets.SetFocusedWidget(nullptr);
    EXPECT_FALSE(bar.IsVisible());
    const std::string value = form.Value("notes");
    EXPECT_EQ(std::count(value.begin(), value.end(), '\n') + std::count(value.begin(), value.end(), '\r'), 19);
}

TEST(TextWidget, TheCharacterLimitCutsTheValueAndTheShownText)
{
    struct Case
    {
        int32_t limit;
        const char* value;
    };
    const Case cases[] = {{5, "abcde"}, {10, "abcdefgh"}, {0, "abcdefgh"}};
    for (const Case& c : cases) {
        FilledForm form("fill");
        GUITextWidgetAnnotation& name = Text(form, "name");
        form.Click("name");
        form.Type(u"abcdefgh");
        form.widgets.SetFocusedWidget(nullptr);
        ASSERT_EQ(form.Value("name"), "abcdefgh");
        name.SetCharLimit(c.limit);
        EXPECT_EQ(name.GetCharLimit(), c.limit);
        EXPECT_EQ(form.Value("name"), c.value) << c.limit;
        EXPECT_EQ(form.Shown("name"), c.value) << c.limit;
        // Typing beyond the limit adds nothing.
        form.Click("name");
        form.Key(35, true);
        form.Type(u"xyz");
        form.widgets.SetFocusedWidget(nullptr);
        const std::string typed = std::string(c.value) + "xyz";
        EXPECT_EQ(form.Value("name"), c.limit > 0 ? typed.substr(0, static_cast<size_t>(c.limit)) : typed);
    }
}
