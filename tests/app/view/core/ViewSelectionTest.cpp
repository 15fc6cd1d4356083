// The rubber band and the pencil without a window: the band clamped to the client, its end
// deciding whether a region was picked, its page-space rectangle on a turned page; the pencil's
// strokes gathered into ink annotations on a manual clock.
#include "app/view/core/ViewSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/view/core/DocumentViewCore.h"
#include "app/view/core/PageManager.h"
#include "engine/content/images/Image.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/pages/PageList.h"
#include "tests/app/view/core/PictureCanvas.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace Zelk::Gui;

namespace {

// Page space is client pixels from the page's corner, halved: enough to tell the two apart.
struct HalfScale : PageSpace
{
    // Measured from the whole page's corner, which may lie outside the client, and not from the
    // visible part's. With kPage0, whose rectangle starts at y -100, client y 20 becomes (20 +
    // 100) / 2 = 60.
    Point ClientToPage(const PagePlacement& placement, const ClientPoint& point) const override
    {
        return {(point.x - placement.pageRect.left) / 2.0f, (point.y - placement.pageRect.top) / 2.0f};
    }
    // The inverse of ClientToPage. The cast drops fractions, but client pixels come back exactly
    // because halves are exact in a float: page y 60.5 on kPage0 gives -100 + 121 = 21.
    ClientPoint PageToClient(const PagePlacement& placement, const Point& point) const override
    {
        return {placement.pageRect.left + static_cast<int32_t>(point.x * 2),
                placement.pageRect.top + static_cast<int32_t>(point.y * 2)};
    }
};

// Puts the four edges in one string, left, top, right, bottom, so a failed comparison shows the
// whole rectangle at once.
std::string Text(const WindowRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

} // namespace

// Runs each drag in a 640 x 480 client through Begin, Update and End. The expected rectangle is
// sorted, left before right and top before bottom, whichever way the drag went: (300,200) to
// (250,-40) gives 250,0,300,200. End returns true only when both width and height are above zero.
TEST(RubberBand, ClampsToTheClientAndEndsTrueOnlyForAnArea)
{
    const struct
    {
        const char* name;
        ClientPoint begin;
        std::vector<ClientPoint> moves; // the last one is the release
        bool picked;
        const char* rect;
    } cases[] = {
        {"a drag beyond the right edge stops at the client width",
         {100, 50},
         {{700, 90}, {900, 120}},
         true,
         "100,50,640,120"},
        {"up and left of the anchor, beyond the top", {300, 200}, {{250, -40}}, true, "250,0,300,200"},
        {"a click without motion", {10, 10}, {{10, 10}}, false, "10,10,10,10"},
        {"a band without height", {10, 10}, {{90, 10}}, false, "10,10,90,10"},
        {"moved away and back to the anchor", {10, 10}, {{60, 60}, {10, 10}}, false, "10,10,10,10"},
    };
    HalfScale space;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ViewSelection band(space);
        // Update has to refuse while no drag is open, so that plain mouse movement leaves the band
        // alone.
        EXPECT_FALSE(band.Update(c.begin, 640, 480)) << "no drag yet";
        band.Begin(c.begin, 3);
        EXPECT_TRUE(band.IsActive());
        EXPECT_EQ(band.GetPageIndex(), 3);
        // The last move is left for End, which takes the release point itself and clamps it as
        // Update does. In the first case (900,120) reaches only End and still stops at x 640.
        for (size_t i = 0; i + 1 < c.moves.size(); ++i)
            EXPECT_TRUE(band.Update(c.moves[i], 640, 480));
        EXPECT_EQ(band.End(c.moves.back(), 640, 480), c.picked);
        EXPECT_FALSE(band.IsActive());
        // The rectangle outlives the end of the drag, since drawing, copying and converting to
        // page space happen after the release. Only Reset below empties it and sets the page back
        // to -1.
        EXPECT_EQ(Text(band.GetRect()), c.rect);
        EXPECT_FALSE(band.End(c.moves.back(), 640, 480)) << "ended already";
        band.Reset();
        EXPECT_EQ(band.GetPageIndex(), -1);
        EXPECT_EQ(Text(band.GetRect()), "0,0,0,0");
    }
}

// The band runs from (20,20) to (80,200) and belongs to page 1, which shows from y 100. What is
// drawn is therefore 20 to 80 across and 100 to 200 down, with the outline following the clipped
// rectangle and not the band's own top at y 20.
TEST(RubberBand, DrawsOnlyOverItsPageInsideTheVisiblePart)
{
    HalfScale space;
    ViewSelection band(space);
    band.Begin({20, 20}, 1);
    band.End({80, 200}, 640, 480);
    // Page 0 covers the band too, but the band belongs to page 1, visible from y 100 only.
    const std::vector<PagePlacement> placements = {{0, {0, 0, 100, 90}, {0, -50, 100, 90}},
                                                   {1, {0, 100, 100, 480}, {0, 100, 100, 300}}};
    ZelkTest::PictureCanvas picture(100, 240, 0xFFFFFFFFu);
    band.Draw(picture.Canvas(), placements);
    auto pixel = [&](int32_t x, int32_t y) { return picture.Pixel(x, y); };
    EXPECT_EQ(pixel(50, 50), 0xFFFFFFFFu) << "above the page's visible part";
    EXPECT_EQ(pixel(50, 100), 0xFFC8C8FFu) << "the outline's top row";
    EXPECT_EQ(pixel(20, 150), 0xFFC8C8FFu) << "the outline's left column";
    // The right edge is exclusive: a band ending at x 80 has its last column at 79.
    EXPECT_EQ(pixel(79, 150), 0xFFC8C8FFu) << "the outline's right column";
    const uint32_t inside = pixel(50, 150);
    EXPECT_NE(inside, 0xFFFFFFFFu);
    // Pixels are ARGB, so the low byte is blue and bits 16 to 23 are red. The exact shade of the
    // fill is left open; only its tint is checked.
    EXPECT_GT(inside & 0xFFu, (inside >> 16) & 0xFFu) << "bluish";
    EXPECT_EQ(pixel(85, 150), 0xFFFFFFFFu) << "right of the band";
}

// Converts a band through the engine's own matrices at zoom 100 and rotation 90, where a mix-up of
// width and height would show. HalfScale could not reveal that, having no rotation.
TEST(RubberBand, PageRectOfATurnedPage)
{
    Document document;
    ASSERT_TRUE(
        document.Load(ZelkTest::WidePath(std::string(ZELK_CORPUS_DIR) + "/pikepdf_pikepdf/fourpages.pdf"),
                      DocumentInfoDefaults{}));
    Page& page = *document.GetPage(0);
    ZelkTest::PictureCanvas device(8, 8, 0xFFFFFFFFu);
    page.MeasureDevice(device.Canvas());
    // Passes the conversions to the engine's free functions with the zoom and rotation fixed. It
    // keeps a reference to the page, so the document must outlive it.
    struct EngineSpace : PageSpace
    {
        const Page& page;
        explicit EngineSpace(const Page& p) : page(p) {}
        Point ClientToPage(const PagePlacement& placement, const ClientPoint& point) const override
        {
            return ClientToPagePoint(page, 100.0f, 90.0f, placement, point);
        }
        ClientPoint PageToClient(const PagePlacement& placement, const Point& point) const override
        {
            return PagePointToClientPoint(page, 100.0f, 90.0f, placement, point);
        }
    } space(page);
    // The page laid out at (10, 20); the band's top-left quarter of the client area.
    PagePlacement placement{0, {10, 20, 400, 400}, {10, 20, 2000, 2000}};
    ViewSelection band(space);
    // The band is 100 wide and 40 high, in client pixels. On the page turned by 90 degrees its
    // width over its height must come out as 40 / 100.
    band.Begin({50, 60}, 0);
    ASSERT_TRUE(band.End({150, 100}, 640, 480));
    Rectangle inPage;
    ASSERT_TRUE(band.GetPageRect(placement, inPage));
    // Turned a quarter: the band's width lies along the page's height and the reverse.
    EXPECT_NEAR(std::fabs((inPage.x2 - inPage.x1) / (inPage.y2 - inPage.y1)), 40.0f / 100.0f, 0.01f);
    // Back through the forward matrix, the corners land on the band's corners.
    const ClientPoint a = space.PageToClient(placement, {inPage.x1, inPage.y1});
    const ClientPoint b = space.PageToClient(placement, {inPage.x2, inPage.y2});
    // The turn changes which corner is left or top, so the smaller and larger coordinates are
    // compared instead of a with the band's start. One pixel of tolerance allows for rounding to
    // whole client pixels.
    EXPECT_NEAR(std::min(a.x, b.x), 50, 1);
    EXPECT_NEAR(std::min(a.y, b.y), 60, 1);
    EXPECT_NEAR(std::max(a.x, b.x), 150, 1);
    EXPECT_NEAR(std::max(a.y, b.y), 100, 1);
    // A placement with another page index, lying away from the band, must yield no rectangle.
    PagePlacement elsewhere{1, {500, 0, 600, 100}, {500, 0, 600, 100}};
    EXPECT_FALSE(band.GetPageRect(elsewhere, inPage));
}

namespace {

// A clock moved by hand, and the timers it fires: each tick restarts the period as a system
// timer does, until the handler stops it.
class Clock
{
public:
    // Repeats like a system timer, but moves only when Advance is called. The object under test
    // owns it, while the clock keeps a plain pointer to it.
    class Timer final : public ViewTimer
    {
    public:
        explicit Timer(Clock& clock) : m_clock(clock) {}
        // Starting a running timer again discards the old due time and counts the full period from
        // now.
        void Start(uint32_t milliseconds) override
        {
            m_period = milliseconds;
            m_due = m_clock.now + milliseconds;
            m_running = true;
        }
        void Stop() override { m_running = false; }
        bool IsRunning() const override { return m_running; }

        // Must be set before the clock reaches a due time, because calling an empty std::function
        // throws. The tests fill it in after building the object under test, since the handler
        // refers to that object.
        std::function<void()> onTick;

    private:
        friend class Clock;
        Clock& m_clock;
        uint32_t m_period = 0;
        // An absolute time on the clock, which means something only while the timer runs.
        uint64_t m_due = 0;
        bool m_running = false;
    };

    // Hands over ownership and remembers the address, which stays the same when the unique_ptr is
    // moved. The clock must not be advanced once the owner is gone, as the stored pointer would
    // dangle.
    std::unique_ptr<Timer> Make()
    {
        auto timer = std::make_unique<Timer>(*this);
        timers.push_back(timer.get());
        return timer;
    }
    // Moves the clock on in steps of a millisecond, firing what falls due.
    void Advance(uint32_t milliseconds)
    {
        // Single steps let a handler that calls Start or Stop see the exact time of its tick. One
        // big jump would merge ticks that fall due at different moments.
        for (uint32_t i = 0; i < milliseconds; ++i) {
            ++now;
            for (Timer* timer : timers) {
                if (timer->m_running && timer->m_due <= now) {
                    // The next due time is set before the handler runs, so a Start inside the
                    // handler has the last word on it, and a Stop ends the repetition.
                    timer->m_due = now + timer->m_period;
                    timer->onTick();
                }
            }
        }
    }

    uint64_t now = 0;
    std::vector<Timer*> timers;
};

// Stands in for the view the pencil draws in: converts points with HalfScale and records the
// annotations asked for and the areas to repaint, so tests can compare them later.
struct InkRecorder : PencilView
{
    struct Ink
    {
        int32_t page;
        std::vector<size_t> pointsPerPath;
        uint32_t colour;
        float width;
    };

    Point ClientToPage(const PagePlacement& placement, const ClientPoint& point) const override
    {
        return space.ClientToPage(placement, point);
    }
    ClientPoint PageToClient(const PagePlacement& placement, const Point& point) const override
    {
        return space.PageToClient(placement, point);
    }
    // Keeps the number of points in each stroke instead of the points, which is enough to see how
    // strokes were grouped.
    void CreateInkAnnotation(const PagePlacement& placement, const Strokes& strokes, uint32_t colour,
                             float width) override
    {
        Ink ink{placement.pageIndex, {}, colour, width};
        for (const auto& stroke : strokes)
            ink.pointsPerPath.push_back(stroke->size());
        inks.push_back(ink);
    }
    void Invalidate(const WindowRect& rect) override { repaints.push_back(rect); }

    HalfScale space;
    std::vector<Ink> inks;
    std::vector<WindowRect> repaints;
};

// The page's top lies 100 pixels above the client, so a conversion that used the visible part by
// mistake would give y 10 instead of 60 for client y 20.
const PagePlacement kPage0{0, {0, 0, 300, 200}, {0, -100, 300, 200}};
// Starts 10 pixels below page 0, which leaves a gap from y 200 to 210 that belongs to no page.
const PagePlacement kPage1{1, {0, 210, 300, 480}, {0, 210, 300, 600}};

// A stroke of three points drawn over 300 ms with the button held, then released.
void Stroke(Pencil& pencil, Clock& clock, const PagePlacement& page, int32_t y)
{
    pencil.Press({10, y}, &page);
    clock.Advance(100);
    pencil.AddPoint({20, y + 5});
    clock.Advance(100);
    pencil.AddPoint({30, y + 10});
    clock.Advance(100);
    pencil.SetButtonHeld(false);
}

// Writes one bracket per annotation with the point count of each stroke, so "[page 0: 3 3]" is a
// single annotation of two strokes.
std::string Inks(const InkRecorder& view)
{
    std::string text;
    for (const auto& ink : view.inks) {
        text += "[page " + std::to_string(ink.page) + ":";
        for (size_t n : ink.pointsPerPath)
            text += " " + std::to_string(n);
        text += "]";
    }
    return text;
}

} // namespace

// Strokes collect until a timer tick finds the button up, or until a press on another page or
// outside every page ends them early. The period is 2 s and runs from the latest press.
TEST(Pencil, StrokesGatherIntoInkAnnotationsOnTheClock)
{
    const struct
    {
        const char* name;
        std::function<void(Pencil&, Clock&)> draw;
        const char* inks;
    } cases[] = {
        {"three strokes 1.5 s apart make one annotation, a fourth after 3 s a second",
         [](Pencil& p, Clock& c) {
             // Presses fall at 0, 1500 and 3000 ms. Each restarts the 2 s period, so the first
             // tick to find the pencil idle comes at 5000; without the restart, the tick at 2000
             // would split the group. The fourth press, at 6300, then opens a new annotation.
             for (int32_t i = 0; i < 3; ++i) {
                 Stroke(p, c, kPage0, 20 + 30 * i);
                 c.Advance(1200);
             }
             c.Advance(3000 - 1200);
             Stroke(p, c, kPage0, 150);
             c.Advance(2500);
         },
         "[page 0: 3 3 3][page 0: 3]"},
        {"a stroke on another page first ends the strokes on their page",
         [](Pencil& p, Clock& c) {
             // The presses are at 0, 300 and 600 ms, too close together for any tick. The change
             // of page alone ends the first two strokes, and the third waits for the tick at 2600.
             Stroke(p, c, kPage0, 20);
             Stroke(p, c, kPage0, 40);
             Stroke(p, c, kPage1, 250);
             c.Advance(2500);
         },
         "[page 0: 3 3][page 1: 3]"},
        {"the button held over 2 s delays the end until a tick finds it up",
         [](Pencil& p, Clock& c) {
             // The tick at 2000 ms finds the button held and leaves the stroke open. Neither the
             // added point at 2500 nor the release at 3500 restarts the period, so the stroke ends
             // at 4000.
             p.Press({10, 20}, &kPage0);
             c.Advance(2500);
             p.AddPoint({40, 40});
             c.Advance(1000);
             p.SetButtonHeld(false);
             c.Advance(600); // the tick at 4 s
         },
         "[page 0: 2]"},
        {"a press outside every page ends at once, and draws nothing",
         [](Pencil& p, Clock& c) {
             // The clock stands still after the second press, so the annotation can only come from
             // the press itself. The point added afterwards has no stroke to join.
             Stroke(p, c, kPage0, 20);
             p.Press({10, 205}, nullptr);
             p.AddPoint({20, 206});
         },
         "[page 0: 3]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clock clock;
        InkRecorder view;
        auto timer = clock.Make();
        // The reference stays good after the move below, because the pencil then owns the same
        // object.
        Clock::Timer& ticks = *timer;
        Pencil pencil(std::move(timer), view);
        ticks.onTick = [&] { pencil.OnTimer(); };
        c.draw(pencil, clock);
        EXPECT_EQ(Inks(view), c.inks);
        // Each case must finish with nothing pending: no strokes kept and no timer left to fire.
        EXPECT_TRUE(pencil.GetStrokes().empty());
        EXPECT_FALSE(pencil.GetTimer().IsRunning());
        for (const auto& ink : view.inks) {
            // Neither colour nor width was set, so these are the pencil's defaults.
            EXPECT_EQ(ink.colour, 0x0000FFu);
            EXPECT_EQ(ink.width, 1.0f);
        }
    }
}

// Follows one stroke of two points from the press to the annotation, with a pen 3 wide.
TEST(Pencil, PointsGoToPageSpaceAndOnlyTheNewSegmentIsRepainted)
{
    Clock clock;
    InkRecorder view;
    Pencil pencil(clock.Make(), view);
    clock.timers.back()->onTick = [&] { pencil.OnTimer(); };
    pencil.SetColor(0xFF00FF00u);
    EXPECT_EQ(pencil.GetColor(), 0x00FF00u) << "the low 24 bits kept";
    pencil.SetWidth(3.0f);
    pencil.AddPoint({5, 5});
    EXPECT_TRUE(view.repaints.empty()) << "no stroke yet";
    pencil.Press({10, 20}, &kPage0);
    pencil.AddPoint({30, 12});
    ASSERT_EQ(pencil.GetStrokes().size(), 1u);
    const std::vector<Point>& stroke = *pencil.GetStrokes()[0];
    ASSERT_EQ(stroke.size(), 2u);
    EXPECT_EQ(stroke[0], (Point{5.0f, 60.0f})); // (10, 20 + 100) halved
    EXPECT_EQ(stroke[1], (Point{15.0f, 56.0f}));
    // The press alone asks for no repaint; the first request comes with the second point, when
    // there is a segment to show.
    ASSERT_EQ(view.repaints.size(), 1u);
    // The points span 10 to 30 across and 12 to 20 down. The area is 3 wider on each side, with
    // one more pixel at the right and bottom: 10 - 3, 12 - 3, 30 + 4, 20 + 4.
    EXPECT_EQ(Text(view.repaints[0]), "7,9,34,24");

    // Drawn in the paint: the segment in the pencil's colour, nothing far from it.
    ZelkTest::PictureCanvas picture(60, 40, 0xFFFFFFFFu);
    pencil.Draw(picture.Canvas());
    // The middle of the segment from (10,20) to (30,12).
    EXPECT_EQ(picture.Pixel(20, 16), 0xFF00FF00u);
    EXPECT_EQ(picture.Pixel(20, 30), 0xFFFFFFFFu);

    // Placement without a page rectangle: the strokes go without an annotation.
    pencil.Clear();
    // Clear hands the strokes over as an annotation before dropping them; it is not a way to
    // discard a drawing.
    EXPECT_EQ(Inks(view), "[page 0: 2]");
    pencil.BeginStroke({1, 1}, PagePlacement{});
    pencil.Clear();
    EXPECT_EQ(Inks(view), "[page 0: 2]");
}

namespace {

// Page images of one colour each (page 0 red, page 1 green), copied where asked.
struct SolidPages final : ScreenPages
{
    bool IsRenderThreadFreeFor(int32_t) const override { return true; }
    bool DrawOnScreen(int32_t, float&, float&, const WindowRect&) override { return true; }
    // Records how it was called, then fills the requested part with the page's colour. The page's
    // position x, y is only recorded, so it has to be checked through the text and not through the
    // pixels.
    bool PagePixelCopy(int32_t pageIndex, Canvas& canvas, float zoom, float rotation,
                       const WindowRect& visible, int32_t x, int32_t y) override
    {
        copies.push_back(std::to_string(pageIndex) + " " + Text(visible) + " at " + std::to_string(x) + "," +
                         std::to_string(y) + " zoom " + std::to_string(static_cast<int>(zoom)) +
                         " rotation " + std::to_string(static_cast<int>(rotation)));
        canvas.SaveState();
        // The requested part is in the picture's own pixels, so whatever transform the canvas
        // carries is set aside for the fill and restored afterwards.
        canvas.MatrixRef().SetIdentity();
        canvas.FillRectangle(Rectangle::ConstructFromValues(
                                 static_cast<float>(visible.left), static_cast<float>(visible.top),
                                 static_cast<float>(visible.right), static_cast<float>(visible.bottom)),
                             *canvas.CreateBrush(pageIndex == 0 ? 0xFFFF0000u : 0xFF00FF00u), Matrix());
        canvas.RestoreState();
        return true;
    }
    void DrawLiveLayer(int32_t, Canvas&, int32_t, int32_t) override {}

    std::vector<std::string> copies;
};

struct FlashRecorder final : SnapshotView
{
    void Repaint() override { ++repaints; }
    void ShowCopiedMessage() override { ++messages; }
    int repaints = 0;
    int messages = 0;
};

} // namespace

// Takes a region across two pages, renders it, then steps the clock to either side of each moment
// at which the flash changes.
TEST(Snapshot, RendersWhatTheUserSawAndFlashesBeforeItGoes)
{
    Clock clock;
    HalfScale space;
    FlashRecorder view;
    Snapshot snapshot(space, clock.Make(), view);
    clock.timers.back()->onTick = [&] { snapshot.OnTimer(); };

    // A click without motion copies nothing and says nothing.
    snapshot.Begin({60, 60}, 0);
    EXPECT_FALSE(snapshot.End({60, 60}, 300, 480));
    // Far longer than the whole flash lasts, which shows that an empty region never started the
    // timer.
    clock.Advance(2000);
    EXPECT_EQ(view.messages, 0);
    EXPECT_EQ(view.repaints, 0);

    // Across the gap between two pages of the continuous layout.
    snapshot.Begin({50, 150}, 0);
    snapshot.Update({100, 200}, 300, 480);
    const std::vector<PagePlacement> placements = {kPage0, kPage1};
    // The band reaches y 200, where page 0 ends, and page 1 begins only at 210.
    EXPECT_EQ(snapshot.InvertedParts(placements).size(), 1u) << "while dragged, over page 0 only";
    ASSERT_TRUE(snapshot.End({120, 260}, 300, 480));
    SolidPages pages;
    const std::shared_ptr<Image> picture =
        snapshot.RenderToBitmap(pages, placements, 75.0f, 90.0f, 0xFFC8C8C8u);
    ASSERT_TRUE(picture);
    // The band went from (50,150) to (120,260), which makes 70 x 110 pixels.
    ASSERT_EQ(picture->GetWidth(), 70u);
    ASSERT_EQ(picture->GetHeight(), 110u);
    // Positions are relative to the band's corner (50,150). Page 0's rectangle starts at (0,-100),
    // hence -50,-250; page 1's at (0,210), hence -50,60. Page 0 fills rows 0 to 49 and page 1 rows
    // 60 to 109, leaving ten rows of background between.
    EXPECT_EQ(pages.copies, (std::vector<std::string>{"0 0,0,70,50 at -50,-250 zoom 75 rotation 90",
                                                      "1 0,60,70,110 at -50,60 zoom 75 rotation 90"}));
    auto pixel = [&](int32_t x, int32_t y) {
        LockedBits bits = picture->LockBits(false, PixelFormat::Argb32);
        uint32_t value = 0;
        // Rows are found by the stride, which may differ from four bytes times the width; the
        // signed offset also allows a negative one. Copying the bytes avoids reading through a
        // pointer of the wrong type.
        std::memcpy(&value, bits.scan0 + static_cast<ptrdiff_t>(y) * bits.stride + 4 * x, sizeof value);
        picture->UnlockBits();
        return value;
    };
    EXPECT_EQ(pixel(10, 10), 0xFFFF0000u);
    // The last pixel of page 0's part, just before the gap starts at row 50.
    EXPECT_EQ(pixel(69, 49), 0xFFFF0000u);
    EXPECT_EQ(pixel(35, 55), 0xFFC8C8C8u) << "the gap in the view's background";
    EXPECT_EQ(pixel(0, 60), 0xFF00FF00u);

    // 100 ms later it shows inverted and the user is told, once; 1.3 s on it goes.
    clock.Advance(99);
    EXPECT_EQ(view.repaints, 0);
    clock.Advance(1);
    EXPECT_TRUE(snapshot.IsShown());
    EXPECT_EQ(view.repaints, 1);
    EXPECT_EQ(view.messages, 1);
    // The inverted area is cut at the pages' visible parts, so the gap from y 200 to 210 stays as
    // it is.
    const std::vector<WindowRect> parts = snapshot.InvertedParts(placements);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(Text(parts[0]), "50,150,120,200");
    EXPECT_EQ(Text(parts[1]), "50,210,120,260");
    clock.Advance(1299);
    EXPECT_TRUE(snapshot.IsShown());
    clock.Advance(1);
    EXPECT_FALSE(snapshot.IsShown());
    // One repaint puts the inversion on screen and a second takes it off; the message is not
    // repeated.
    EXPECT_EQ(view.repaints, 2);
    EXPECT_EQ(view.messages, 1);
    EXPECT_FALSE(snapshot.GetTimer().IsRunning());
    EXPECT_TRUE(snapshot.InvertedParts(placements).empty());
}
