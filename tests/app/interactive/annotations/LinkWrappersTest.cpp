// The link wrappers over links read from small documents: the border a link without appearance
// gets (strokes recorded), the pressed highlight (pixels read back) and the hand tool's mouse
// protocol (what ran, which cursor, which tip).
#include "app/interactive/annotations/core/GUILinkAnnotation.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/interactive/annotations/LinkAnnotation.h"
#include "tests/app/interactive/annotations/AnnotationFixtures.h"
#include "tests/app/view/core/PictureCanvas.h"
#include "tests/app/view/core/RecordingCanvas.h"

using namespace Zelk;
using namespace Zelk::Gui;
using ZelkTest::AnnotatedView;
using ZelkTest::FakeWrapperHost;
using ZelkTest::PictureCanvas;
using ZelkTest::RecordingCanvas;
using ZelkTest::ScratchFolder;
// The view's managers, not the commands' interfaces of the same names.
using Zelk::Gui::GUIAnnotationsManager;
using Zelk::Gui::GUIInkAnnotationsManager;
using Zelk::Gui::GUILinkAnnotationManager;
using Zelk::Gui::GUIStampAnnotationsManager;
using Zelk::Gui::GUITextAnnotationsManager;
using Zelk::Gui::GUITextMarkupAnnotationsManager;

namespace {

// Builds a link dictionary as PDF source. The entries carry what each test varies: border,
// highlight mode, appearance, action or destination.
std::string Link(const std::string& rect, const std::string& entries)
{
    return "<< /Type /Annot /Subtype /Link /Rect [" + rect + "] " + entries + " >>";
}

} // namespace

// Each case is a fresh document with one link, painted once through its manager. The cases differ
// in the link's entries and in whether it is selected; the recorded stroke is then compared in
// style and in position.
TEST(LinkWrappers, ALinkWithoutAppearanceDrawsItsBorderAsItsEntriesSay)
{
    ScratchFolder folder("link-paint");
    const struct
    {
        const char* label;
        std::string entries;
        bool selected;
        size_t strokes;
        // True when the border is one line along the bottom edge, false when it is a rectangle. It
        // also decides which geometry is checked below.
        bool line;
        uint32_t argb;
        float width;
        // In units of the pen's width, not in points: /D [4 2] at width 2 is expected as {2, 1},
        // while [3] at width 1 stays {3}.
        std::vector<float> dashes;
    } cases[] = {
        {"no colour: black", "", false, 1, false, 0xFF000000u, 1.0f, {}},
        {"red", "/C [1 0 0]", false, 1, false, 0xFFFF0000u, 1.0f, {}},
        {"Border width 3", "/Border [0 0 3]", false, 1, false, 0xFF000000u, 3.0f, {}},
        {"BS width 0: nothing", "/BS << /W 0 >>", false, 0, false, 0, 0.0f, {}},
        {"dashed [3]", "/BS << /W 1 /S /D /D [3] >>", false, 1, false, 0xFF000000u, 1.0f, {3.0f}},
        {"dashed [4 2] at width 2",
         "/BS << /W 2 /S /D /D [4 2] >>",
         false,
         1,
         false,
         0xFF000000u,
         2.0f,
         {2.0f, 1.0f}},
        {"dashed []: a plain dash",
         "/BS << /W 1 /S /D /D [] >>",
         false,
         1,
         false,
         0xFF000000u,
         1.0f,
         {3.0f, 1.0f}},
        {"underline", "/BS << /W 1 /S /U >>", false, 1, true, 0xFF000000u, 1.0f, {}},
        {"beveled: solid", "/BS << /W 1 /S /B >>", false, 1, false, 0xFF000000u, 1.0f, {}},
        {"with an appearance: no border", "/AP << /N 99 0 R >>", false, 0, false, 0, 0.0f, {}},
        {"selected: no border", "", true, 0, false, 0, 0.0f, {}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.label);
        AnnotatedView view(folder.Path(), {{Link("20 60 80 100", one.entries)}});
        GUILinkAnnotationManager links(view.host);
        ASSERT_TRUE(links.BuildWrappers());
        ASSERT_EQ(links.GetWrappers().size(), 1u);
        // Set before painting, since a selected link draws no border of its own.
        links.GetWrappers()[0]->SetSelected(one.selected);
        RecordingCanvas canvas;
        links.ForEachVisible(canvas);
        // An assertion and not an expectation, because strokes[0] is read next and must exist.
        ASSERT_EQ(canvas.strokes.size(), one.strokes);
        if (one.strokes == 0)
            continue;
        const RecordingCanvas::Stroke& stroke = canvas.strokes[0];
        EXPECT_EQ(stroke.line, one.line);
        EXPECT_EQ(stroke.argb, one.argb);
        EXPECT_FLOAT_EQ(stroke.width, one.width);
        // A dash array of odd length repeats once when stroked; the pen keeps it as given.
        std::vector<float> dashes = stroke.dashes;
        // For example, {3} becomes {3, 3}, the same pattern when stroked. The expected list is
        // treated alike, so either form of one pattern passes.
        if (dashes.size() % 2 == 1)
            dashes.insert(dashes.end(), stroke.dashes.begin(), stroke.dashes.end());
        std::vector<float> expected = one.dashes;
        if (expected.size() % 2 == 1)
            expected.insert(expected.end(), one.dashes.begin(), one.dashes.end());
        EXPECT_EQ(dashes, expected);
        // Drawn in page space under the page's matrix: the link's edges land on its view rectangle.
        Point a = one.line ? stroke.from : Point{stroke.rect.x1, stroke.rect.y2};
        Point b = one.line ? stroke.to : Point{stroke.rect.x2, stroke.rect.y2 + stroke.rect.Height()};
        // The point is changed in place, from page space to view pixels.
        stroke.matrix.TransformPoint(a);
        stroke.matrix.TransformPoint(b);
        if (one.line) {
            // Along the bottom edge (y 60 on the page, 140 in the view), the link's width long.
            EXPECT_FLOAT_EQ(a.y, 140.0f);
            EXPECT_FLOAT_EQ(b.y, 140.0f);
            EXPECT_FLOAT_EQ(a.x, 20.0f);
            EXPECT_FLOAT_EQ(b.x, 80.0f);
        } else {
            EXPECT_FLOAT_EQ(std::min(a.x, b.x), 20.0f);
            EXPECT_FLOAT_EQ(std::max(a.x, b.x), 80.0f);
            // Page y runs up and view y runs down, so page 60..100 on a page 200 high becomes 200
            // − 100 = 100 to 200 − 60 = 140. Taking the smaller and larger value keeps the check
            // free of which corner came first.
            EXPECT_FLOAT_EQ(std::min(a.y, b.y), 100.0f);
            EXPECT_FLOAT_EQ(std::max(a.y, b.y), 140.0f);
        }
    }
}

// The highlight is checked pixel by pixel against a copy painted without it. The table's
// rectangles follow from the width in whole pixels, 2.7 counting as 2 and 0.5 as 0: left and top
// move out by half of it rounded down, right and bottom by the rest. So 1 gives 20 and 81, 2 gives
// 19 and 81, and 0 leaves 20 and 80.
TEST(LinkWrappers, ThePressedLinkIsInvertedOutlinedOrPushedAsItsModeAsks)
{
    ScratchFolder folder("link-pressed");
    // The link covers x 20..80 and y 100..140 of the view; white is 0xFFFFFFFF, inverted black.
    const struct
    {
        const char* label;
        const char* mode;
        // Kept as text because it is pasted into the link's /BS dictionary.
        const char* width;
        WindowRect inverted; // all of it, [left, right) by [top, bottom)
        int32_t frame;       // the frame's width for outlines, 0 for a filled rectangle
        bool nothing;
    } cases[] = {
        {"invert, w 1", "/I", "1", {20, 100, 81, 141}, 0, false},
        {"invert, w 2.7", "/I", "2.7", {19, 99, 81, 141}, 0, false},
        {"invert, w 0.5", "/I", "0.5", {20, 100, 80, 140}, 0, false},
        {"push, w 1", "/P", "1", {20, 100, 81, 141}, 0, false},
        {"outline, w 2.7", "/O", "2.7", {19, 99, 81, 141}, 2, false},
        {"outline, w 0", "/O", "0", {}, 0, true},
        {"none", "/N", "1", {}, 0, true},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.label);
        AnnotatedView view(folder.Path(),
                           {{Link("20 60 80 100", std::string("/H ") + one.mode + " /BS << /W " + one.width +
                                                      " >> /AP << /N 99 0 R >>")}});
        GUILinkAnnotationManager links(view.host);
        ASSERT_TRUE(links.BuildWrappers());
        // The cast relies on the link manager wrapping its links as GUILinkAnnotation.
        auto& link = static_cast<GUILinkAnnotation&>(*links.GetWrappers()[0]);
        // Both pictures get the plain Draw and the second gets DrawPressed on top, so whatever
        // differs between them comes from the highlight.
        PictureCanvas before(200, 200, 0xFFFFFFFFu);
        link.Draw(before.Canvas());
        PictureCanvas pressed(200, 200, 0xFFFFFFFFu);
        link.Draw(pressed.Canvas());
        link.DrawPressed(pressed.Canvas());
        const std::vector<uint32_t> was = before.Pixels();
        const std::vector<uint32_t> now = pressed.Pixels();
        if (one.nothing) {
            EXPECT_EQ(now, was);
            continue;
        }
        const WindowRect& r = one.inverted;
        // Wrong pixels are counted and checked once; an expectation for each of the 40000 pixels
        // would flood the log on a failure.
        int32_t wrong = 0;
        for (int32_t y = 0; y < 200; ++y)
            for (int32_t x = 0; x < 200; ++x) {
                bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                // For outlines the middle is cut out. With the rectangle {19, 99, 81, 141} and a
                // frame of 2, the columns 21 to 78 are hollow between the rows 101 and 138, which
                // leaves a ring two pixels wide.
                if (one.frame > 0)
                    inside = inside && !(x >= r.left + one.frame && x < r.right - one.frame &&
                                         y >= r.top + one.frame && y < r.bottom - one.frame);
                const uint32_t pixel = was[static_cast<size_t>(y) * 200 + static_cast<size_t>(x)];
                // The three colour bytes are flipped and the alpha byte is kept: 0xFFFFFFFF
                // becomes 0xFF000000. Flipping all four would make the pixel transparent.
                const uint32_t expected = inside ? (pixel & 0xFF000000u) | (~pixel & 0x00FFFFFFu) : pixel;
                wrong += now[static_cast<size_t>(y) * 200 + static_cast<size_t>(x)] != expected ? 1 : 0;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// Each case plays a list of events on one manager and checks the cursor after each, then what the
// host was asked to do in all. The manager remembers the press between events, so their order is
// part of the case.
TEST(LinkWrappers, TheHandFollowsALinkOnlyWhenPressedAndReleasedOnIt)
{
    ScratchFolder folder("link-mouse");
    const std::string goTo = Link("20 60 80 100", "/Dest [11 0 R /XYZ 0 200 0]");
    // Carries an action and a destination at once, to show that the action wins and the
    // destination is not shown as well.
    const std::string both =
        Link("20 60 80 100", "/A << /S /URI /URI (https://example.org/a) >> /Dest [11 0 R /Fit]");
    const std::string web = Link("20 60 80 100", "/A << /S /URI /URI (https://example.org/b) >>");
    const std::string neither = Link("20 60 80 100", "");
    // The middle of the Rect in page space; in the view it is (50, 200 − 80) = (50, 120), where
    // the tip is expected.
    const Point on{50.0f, 80.0f};
    const Point off{150.0f, 150.0f};
    enum Kind
    {
        Down,
        Up,
        Move,
        // Move and Drag both go to OnMouseMove; they differ in its last argument, which is true
        // for Drag.
        Drag
    };
    struct Event
    {
        Kind kind;
        Point at;
        // The value the handler must return; events that are not taken return -1. It depends on
        // the earlier press as well as on the point: a Drag off the link gives 10 after a press on
        // it, but 9 when the press missed.
        int32_t cursor;
    };
    const struct
    {
        const char* label;
        std::string link;
        bool transforming;
        std::vector<Event> events;
        size_t actions;
        int32_t destinations;
        size_t tips;
        // A completed click updates the view once in all three click cases, even when the link has
        // neither action nor destination.
        int32_t updates;
    } cases[] = {
        {"press, off, back, release elsewhere",
         goTo,
         false,
         {{Down, on, 9}, {Drag, off, 10}, {Drag, on, 9}, {Drag, off, 10}, {Up, off, -1}},
         0,
         0,
         0,
         0},
        {"press twice: the second is not taken", goTo, false, {{Down, on, 9}, {Down, on, -1}}, 0, 0, 0, 0},
        {"a press off every link", goTo, false, {{Down, off, -1}, {Drag, off, 9}, {Up, off, -1}}, 0, 0, 0, 0},
        {"a release without a press", goTo, false, {{Up, on, -1}}, 0, 0, 0, 0},
        {"click on a go-to link", goTo, false, {{Down, on, 9}, {Up, on, 0}}, 0, 1, 0, 1},
        {"action and destination: the action", both, false, {{Down, on, 9}, {Up, on, 0}}, 1, 0, 0, 1},
        {"neither: an update only", neither, false, {{Down, on, 9}, {Up, on, 0}}, 0, 0, 0, 1},
        {"a web link hovered twice: one tip",
         web,
         false,
         {{Move, on, 10}, {Move, on, 10}, {Move, off, -1}},
         0,
         0,
         1,
         0},
        {"a go-to link hovered: no tip", goTo, false, {{Move, on, 10}}, 0, 0, 0, 0},
        {"a web link being moved: no tip", web, true, {{Move, on, 10}}, 0, 0, 0, 0},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.label);
        // A new view for each case, so the host's counts start again. The second page has no
        // annotations.
        AnnotatedView view(folder.Path(), {{one.link}, {}});
        GUILinkAnnotationManager links(view.host);
        ASSERT_TRUE(links.BuildWrappers());
        ASSERT_EQ(links.GetWrappers().size(), 1u);
        // Set before the events, because a link being moved must show no tip while it is hovered.
        links.GetWrappers()[0]->SetTransforming(one.transforming);
        for (const Event& event : one.events) {
            int32_t cursor = 0;
            switch (event.kind) {
            case Down:
                cursor = links.OnLButtonDown(event.at, 0);
                break;
            case Up:
                cursor = links.OnLButtonUp(event.at, 0);
                break;
            case Move:
                cursor = links.OnMouseMove(event.at, 0, false);
                break;
            case Drag:
                cursor = links.OnMouseMove(event.at, 0, true);
                break;
            }
            EXPECT_EQ(cursor, event.cursor);
        }
        // Compares the number of runs and their recorded values together: with one action
        // expected, the host must hold exactly one entry and it must be true.
        EXPECT_EQ(view.host.actionsRun, std::vector<bool>(one.actions, true));
        EXPECT_EQ(view.host.destinationsShown, one.destinations);
        EXPECT_EQ(view.host.updated, one.updates);
        // Stops here on a wrong count, so that tips[0] below is there to read.
        ASSERT_EQ(view.host.tips.size(), one.tips);
        if (one.tips == 1) {
            const FakeWrapperHost::Tip& tip = view.host.tips[0];
            EXPECT_EQ(tip.title, u"");
            EXPECT_EQ(tip.text, u"https://example.org/b");
            // The tip's rectangle is the link's Rect in view pixels: 20..80 across and, with y
            // turned over, 100..140 down.
            EXPECT_EQ(tip.rect.left, 20);
            EXPECT_EQ(tip.rect.top, 100);
            EXPECT_EQ(tip.rect.right, 80);
            EXPECT_EQ(tip.rect.bottom, 140);
            EXPECT_EQ(tip.point.x, 50);
            EXPECT_EQ(tip.point.y, 120);
        }
    }
}
