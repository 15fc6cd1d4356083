// The widgets' scroll bar without a window: its geometry, the zones a press falls in, the repeat
// of a held press on a hand-ticked timer, the drag of the thumb and what it draws.
#include <cairo.h>
#include <gtest/gtest.h>

#include <vector>

#include "app/interactive/widgets/core/ScrollBar.h"
#include "engine/content/canvas/Brush.h"
#include "tests/app/view/core/RecordingCanvas.h"

namespace {

using Zelk::Gui::ScrollBar;

struct Owner final : Zelk::Gui::ScrollBarOwner
{
    int32_t GetItemCount() const override { return count; }
    void ScrollTo(int32_t position) override { scrolled.push_back(position); }
    int32_t count = 10;
    std::vector<int32_t> scrolled;
};

// A bar 12 wide and 100 high from (100, 200), over ten items of which four show.
struct Bar
{
    Bar()
    {
        auto owned = std::make_unique<Zelk::Gui::ManualTimer>();
        timer = owned.get();
        bar = std::make_unique<ScrollBar>(owner, std::move(owned));
        bar->SetRect(Zelk::Rectangle::ConstructFromValues(100, 300, 112, 200));
        bar->SetRange(0, 6);
        bar->SetVisible(true);
    }
    Zelk::Point At(float height) const { return {106, 200 + height}; }

    Owner owner;
    Zelk::Gui::ManualTimer* timer = nullptr;
    std::unique_ptr<ScrollBar> bar;
};

TEST(ScrollBar, GeometryFollowsCountRangeAndPosition)
{
    Bar b;
    EXPECT_FLOAT_EQ(b.bar->ItemHeight(), 7.6f);
    EXPECT_FLOAT_EQ(b.bar->ThumbHeight(), 30.4f);
    EXPECT_FLOAT_EQ(b.bar->ThumbBottom(), 57.6f);
    EXPECT_FLOAT_EQ(b.bar->ThumbBottom() + b.bar->ThumbHeight(), 88.0f);
    b.bar->SetPosition(6);
    EXPECT_FLOAT_EQ(b.bar->ThumbBottom(), 12.0f);
    b.bar->SetPosition(40);
    EXPECT_EQ(b.bar->GetPosition(), 6);
    // No items, or a bar no taller than its two arrows: hidden, nothing computed from them.
    b.owner.count = 0;
    EXPECT_FALSE(b.bar->IsVisible());
    EXPECT_EQ(b.bar->OnLButtonDown(b.At(50)), -1);
    b.owner.count = 10;
    b.bar->SetRect(Zelk::Rectangle::ConstructFromValues(100, 220, 112, 200));
    EXPECT_FALSE(b.bar->IsVisible());
}

TEST(ScrollBar, PressZonesAtPositionThree)
{
    // The thumb reaches from 34.8 to 65.2 above the bar's bottom.
    struct Case
    {
        float height;
        int32_t position; // after the press
        bool drag;
    };
    const Case cases[] = {
        {6, 4, false},    // bottom arrow
        {20, 4, false},   // track below the thumb
        {34.8f, 3, true}, // the thumb's bottom edge
        {50, 3, true},    // the thumb
        {65.2f, 3, true}, // the thumb's top edge
        {75, 2, false},   // track above the thumb
        {95, 2, false},   // top arrow
    };
    for (const Case& c : cases) {
        Bar b;
        b.bar->SetPosition(3);
        EXPECT_EQ(b.bar->OnLButtonDown(b.At(c.height)), ScrollBar::kCursorHand) << c.height;
        EXPECT_EQ(b.bar->GetPosition(), c.position) << c.height;
        EXPECT_EQ(b.bar->IsDragging(), c.drag) << c.height;
        // A press repeats unless it drags.
        EXPECT_EQ(b.timer->IsRunning(), !c.drag) << c.height;
    }
    Bar b;
    EXPECT_EQ(b.bar->OnLButtonDown({90, 250}), -1);
    EXPECT_EQ(b.bar->OnLButtonDown(b.At(101)), -1);
    EXPECT_TRUE(b.owner.scrolled.empty());
}

TEST(ScrollBar, HeldArrowRepeatsAndThumbDragsToBothEnds)
{
    Bar b;
    b.bar->SetPosition(3);
    b.bar->OnLButtonDown(b.At(95));
    b.bar->OnTimer();
    b.bar->OnTimer();
    b.bar->OnTimer();
    EXPECT_EQ(b.owner.scrolled, (std::vector<int32_t>{2, 1, 0, 0}));
    EXPECT_EQ(b.timer->GetPeriod(), ScrollBar::kRepeatMs);
    EXPECT_TRUE(b.timer->IsRunning());
    EXPECT_EQ(b.bar->OnLButtonUp(b.At(95)), -1);
    EXPECT_FALSE(b.timer->IsRunning());

    // The thumb (bottom at 57.6) taken 2 above its bottom and dragged down past the bar, then up.
    b.bar->OnLButtonDown(b.At(59.6f));
    ASSERT_TRUE(b.bar->IsDragging());
    b.bar->OnMouseMove(b.At(5), true);
    EXPECT_EQ(b.bar->GetPosition(), 6);
    // 1.5 items up from the bottom: 4.5, truncated.
    b.bar->OnMouseMove(b.At(14 + 7.6f * 1.5f), true);
    EXPECT_EQ(b.bar->GetPosition(), 4);
    // Half an item above the top: -0.5 truncates towards zero, to 0.
    b.bar->OnMouseMove(b.At(59.6f + 7.6f * 0.5f), true);
    EXPECT_EQ(b.bar->GetPosition(), 0);
    b.bar->OnMouseMove(b.At(5), true);
    b.bar->OnMouseMove(b.At(99), true);
    EXPECT_EQ(b.bar->GetPosition(), 0);
    // Outside the bar while dragging still drags; after the release the bar lets it go.
    EXPECT_EQ(b.bar->OnMouseMove({300, 400}, true), ScrollBar::kCursorHand);
    b.bar->OnLButtonUp(b.At(99));
    EXPECT_EQ(b.bar->OnMouseMove({300, 400}, false), -1);
}

// Records the fills and polygons the bar draws.
class FillCanvas final : public ZelkTest::RecordingCanvas
{
public:
    struct Fill
    {
        Zelk::Rectangle rect;
        Zelk::Brush::Kind kind;
        uint32_t argb;
        std::vector<uint32_t> stops;
    };
    void FillRectangle(const Zelk::Rectangle& rect, const Zelk::Brush& brush, const Zelk::Matrix&) override
    {
        Fill fill{rect, brush.GetKind(), brush.GetColor(), {}};
        int count = 0;
        if (brush.GetPattern() &&
            cairo_pattern_get_color_stop_count(brush.GetPattern(), &count) == CAIRO_STATUS_SUCCESS)
            for (int i = 0; i < count; ++i) {
                double offset, r, g, b, a;
                cairo_pattern_get_color_stop_rgba(brush.GetPattern(), i, &offset, &r, &g, &b, &a);
                const auto byte = [](double v) { return static_cast<uint32_t>(v * 255.0 + 0.5); };
                fill.stops.push_back(byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b));
            }
        fills.push_back(fill);
    }
    void FillPolygon(std::span<const Zelk::Point> points, const Zelk::Brush& brush,
                     const Zelk::Matrix&) override
    {
        polygons.emplace_back(points.begin(), points.end());
        polygonColours.push_back(brush.GetColor());
    }
    std::vector<Fill> fills;
    std::vector<std::vector<Zelk::Point>> polygons;
    std::vector<uint32_t> polygonColours;
};

TEST(ScrollBar, DrawsTrackArrowsAndThumb)
{
    Bar b;
    b.bar->SetPosition(2);
    FillCanvas canvas;
    b.bar->Draw(canvas);
    ASSERT_EQ(canvas.fills.size(), 4u);
    EXPECT_EQ(canvas.fills[0].argb, ScrollBar::kTrackFill);
    ASSERT_FALSE(canvas.strokes.empty());
    EXPECT_EQ(canvas.strokes[0].argb, ScrollBar::kTrackOutline);
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(canvas.fills[i].kind, Zelk::Brush::Kind::LinearGradient);
        EXPECT_EQ(canvas.fills[i].stops,
                  (std::vector<uint32_t>{ScrollBar::kShadeLeft, ScrollBar::kShadeRight}));
        EXPECT_EQ(canvas.strokes[i].argb, ScrollBar::kPartOutline);
    }
    // The thumb: from 300 - 12 - 7.6 * 2 down by 30.4.
    Zelk::Rectangle thumb = canvas.fills[3].rect;
    thumb.Normalize();
    EXPECT_FLOAT_EQ(thumb.y2, 272.8f);
    EXPECT_FLOAT_EQ(thumb.y1, 242.4f);
    EXPECT_FLOAT_EQ(thumb.x1, 100.0f);
    EXPECT_FLOAT_EQ(thumb.x2, 112.0f);
    ASSERT_EQ(canvas.polygons.size(), 2u);
    const std::vector<Zelk::Point> down{{103, 206.5f}, {109, 206.5f}, {106, 203.5f}};
    const std::vector<Zelk::Point> up{{103, 293.5f}, {109, 293.5f}, {106, 296.5f}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(canvas.polygons[0][i].x, down[i].x);
        EXPECT_FLOAT_EQ(canvas.polygons[0][i].y, down[i].y);
        EXPECT_FLOAT_EQ(canvas.polygons[1][i].x, up[i].x);
        EXPECT_FLOAT_EQ(canvas.polygons[1][i].y, up[i].y);
    }
    EXPECT_EQ(canvas.polygonColours[0], ScrollBar::kArrow);

    // Hidden, it draws nothing.
    FillCanvas hidden;
    b.bar->SetVisible(false);
    b.bar->Draw(hidden);
    EXPECT_TRUE(hidden.fills.empty());
}

} // namespace
