// The rulers and guides: the tick steps, the numbers the scale writes and where, plain mode's
// dimension, guides dragged, placed, removed and snapped to, the corner box that hides and shows
// the rulers, and the pictures kept between paints. Drawn on pictures whose pixels are read back,
// or on a canvas that records the texts handed to it.
#include "app/view/core/ViewRulers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/content/canvas/Canvas.h"
#include "engine/objects/geometry/Rectangle.h"
#include "tests/app/view/core/PictureCanvas.h"
#include "tests/app/view/core/RecordingCanvas.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

constexpr uint32_t kBackdrop = 0xFF204060u;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// Rulers of the document window over a 400 x 300 client area, the page's left edge at x 123 and
// its top at y 40, at the zoom.
void LayOut(ViewRulers& rulers, float zoom = 100.0f)
{
    rulers.Layout(400, 300, RulerBox{123, 40, 400, 300}, RulerBox{123, 40, 735, 832}, zoom, 0);
}

ViewRulers DocumentRulers(float zoom = 100.0f)
{
    ViewRulers rulers;
    rulers.SetStyle(ViewRulers::kDocumentColour, u"Tahoma");
    LayOut(rulers, zoom);
    return rulers;
}

// The view lays the rulers out at each paint, before it draws them.
void Paint(ViewRulers& rulers, PictureCanvas& picture)
{
    LayOut(rulers);
    rulers.Draw(picture.Canvas(), Matrix());
}

// Whether the pixel shows the colour, give or take the blending of its slight translucency.
bool NearColour(uint32_t pixel, uint32_t colour)
{
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>((pixel >> shift) & 0xFFu) -
                     static_cast<int>((colour >> shift) & 0xFFu)) > 3)
            return false;
    return true;
}

// Where each number's middle lies in client coordinates along the top ruler (whose picture
// starts at x 23), as the scale writes them.
std::vector<std::pair<std::string, float>> TopNumbers(const Ruler& ruler)
{
    RecordingCanvas canvas;
    const float start = static_cast<float>(ruler.GetBandStart());
    ruler.DrawScale(canvas, Rectangle::ConstructFromValues(start, 4, start + 277, 19));
    std::vector<std::pair<std::string, float>> numbers;
    for (const auto& text : canvas.texts)
        numbers.emplace_back(text.text, text.x + text.width / 2 - 1 + ViewRulers::kRulerSize);
    return numbers;
}

float PositionOf(const std::vector<std::pair<std::string, float>>& numbers, const std::string& text)
{
    for (const auto& [number, x] : numbers)
        if (number == text)
            return x;
    ADD_FAILURE() << text << " is not written";
    return -1.0f;
}

} // namespace

TEST(Ruler, TickSteps)
{
    struct Case
    {
        float zoom;
        int32_t step;
        float spacing;
    };
    for (const Case& c : std::vector<Case>{{10, 500, 50},
                                           {75, 65, 48.75f},
                                           {100, 50, 50},
                                           {150, 30, 45},
                                           {200, 25, 50},
                                           {400, 10, 40},
                                           {800, 5, 40},
                                           {1600, 2, 32}}) {
        SCOPED_TRACE(c.zoom);
        const ViewRulers rulers = DocumentRulers(c.zoom);
        const Ruler::TickStep tick = rulers.GetHorizontal().GetTickStep();
        EXPECT_EQ(tick.step, c.step);
        EXPECT_FLOAT_EQ(tick.spacing, c.spacing);
        // Value and pixel convert into each other.
        const Ruler& ruler = rulers.GetHorizontal();
        EXPECT_EQ(ruler.PixelOfValue(static_cast<float>(c.step)),
                  123 + static_cast<int32_t>(c.spacing + 0.5f));
        EXPECT_FLOAT_EQ(ruler.ValueOfPixel(123.0f + c.spacing), static_cast<float>(c.step));
    }
}

// At zoom 100 with the page's left edge at x 123, 0 is written at 123, 50 at 173 and -50 at 73;
// at 1600 the numbers step by 2 every 32 pixels.
TEST(Ruler, NumbersStandWhereTheirValuesAre)
{
    const auto numbers = TopNumbers(DocumentRulers(100.0f).GetHorizontal());
    EXPECT_FLOAT_EQ(PositionOf(numbers, "0"), 123.0f);
    EXPECT_FLOAT_EQ(PositionOf(numbers, "50"), 173.0f);
    EXPECT_FLOAT_EQ(PositionOf(numbers, "-50"), 73.0f);
    EXPECT_FLOAT_EQ(PositionOf(numbers, "250"), 373.0f);
    EXPECT_FLOAT_EQ(PositionOf(numbers, "-100"), 23.0f);
    EXPECT_EQ(numbers.size(), 8u) << "-100 to 250, each once";

    const auto close = TopNumbers(DocumentRulers(1600.0f).GetHorizontal());
    EXPECT_FLOAT_EQ(PositionOf(close, "0"), 123.0f);
    EXPECT_FLOAT_EQ(PositionOf(close, "2"), 155.0f);
    EXPECT_FLOAT_EQ(PositionOf(close, "-2"), 91.0f);

    // A page whose left edge lies left of the window: the numbers keep their places.
    ViewRulers scrolled;
    scrolled.Layout(400, 300, RulerBox{0, 40, 400, 300}, RulerBox{-77, 40, 535, 832}, 100.0f, 0);
    const auto shifted = TopNumbers(scrolled.GetHorizontal());
    EXPECT_FLOAT_EQ(PositionOf(shifted, "100"), 23.0f);
    EXPECT_FLOAT_EQ(PositionOf(shifted, "150"), 73.0f);
    EXPECT_FLOAT_EQ(PositionOf(shifted, "400"), 323.0f);
}

// The print preview's rulers write the paper's size to two decimals between two arrows.
TEST(Ruler, PlainModeWritesTheDimension)
{
    ViewRulers rulers;
    rulers.SetStyle(ViewRulers::kPreviewColour, u"Tahoma");
    rulers.SetPlain(true);
    rulers.Layout(700, 900, RulerBox{40, 60, 640, 860}, RulerBox{0, 0, 595.275f, 841.89f}, 100.0f, 1);
    RecordingCanvas canvas;
    rulers.Draw(canvas, Matrix());
    ASSERT_EQ(canvas.texts.size(), 2u);
    EXPECT_EQ(canvas.texts[0].text, "595.28");
    EXPECT_EQ(canvas.texts[1].text, "841.89");
    // Centred over the sheet: half its width either side of the middle.
    EXPECT_FLOAT_EQ(canvas.texts[0].x, 340.0f - canvas.texts[0].width / 2);

    ViewRulers visible;
    visible.SetPlain(true);
    visible.Layout(700, 900, RulerBox{40, 60, 652.5f, 860}, RulerBox{0, 0, 595.275f, 841.89f}, 100.0f, 0);
    RecordingCanvas extent;
    visible.Draw(extent, Matrix());
    ASSERT_EQ(extent.texts.size(), 2u);
    EXPECT_EQ(extent.texts[0].text, "612.5");
    EXPECT_EQ(extent.texts[1].text, "800");

    // Nothing else in plain mode: no corner box.
    PictureCanvas picture(700, 900, kBackdrop);
    visible.Draw(picture.Canvas(), Matrix());
    EXPECT_EQ(picture.Pixel(11, 11), kBackdrop);
}

// A guide pulled out of the top ruler and let go below it stays, solid; let go on the ruler it
// goes. Leaving the window while dragging removes even a placed guide.
TEST(RulerGuide, DragPlaceAndRemove)
{
    struct Case
    {
        float releaseY;
        bool stays;
    };
    for (const Case& c : std::vector<Case>{{24, true}, {23, false}, {5, false}, {200, true}}) {
        SCOPED_TRACE(c.releaseY);
        ViewRulers rulers = DocumentRulers();
        int32_t orientation = -1;
        EXPECT_TRUE(rulers.HitTest({200, 10}, orientation));
        EXPECT_EQ(orientation, ViewRulers::kNoGuide);
        rulers.BeginDrag({200, 10});
        EXPECT_EQ(rulers.Track({200, c.releaseY}), 0);
        rulers.EndDrag({200, c.releaseY});
        ASSERT_EQ(rulers.GetGuides().size(), c.stays ? 1u : 0u);
        EXPECT_FALSE(rulers.IsDragging());
        if (!c.stays)
            continue;
        const RulerGuide& guide = rulers.GetGuides().front();
        EXPECT_TRUE(guide.placed);
        EXPECT_FLOAT_EQ(guide.value, c.releaseY - 40.0f) << "page units from the page's top";
        PictureCanvas picture(400, 300, kBackdrop);
        Paint(rulers, picture);
        const auto y = static_cast<int32_t>(c.releaseY);
        EXPECT_EQ(picture.Pixel(100, y), ViewRulers::kPlacedGuideColour);
        EXPECT_EQ(picture.Pixel(399, y), ViewRulers::kPlacedGuideColour);
        EXPECT_EQ(picture.Pixel(100, y + 1), kBackdrop);
        EXPECT_TRUE(rulers.HitTest({100, c.releaseY + 1}, orientation));
        EXPECT_EQ(orientation, 0);

        // Picked up again and dragged out of the window: gone.
        rulers.BeginDrag({100, c.releaseY});
        EXPECT_TRUE(rulers.IsDragging());
        rulers.CancelDrag();
        EXPECT_TRUE(rulers.GetGuides().empty());
    }
}

// Before it is placed a guide is dashed white: the view shows between its dashes.
TEST(RulerGuide, UnplacedGuideIsDashed)
{
    ViewRulers rulers = DocumentRulers();
    rulers.BeginDrag({10, 100});
    EXPECT_EQ(rulers.Track({150, 100}), 1);
    PictureCanvas picture(400, 300, kBackdrop);
    Paint(rulers, picture);
    int32_t white = 0;
    int32_t through = 0;
    const std::vector<uint32_t> pixels = picture.Pixels();
    for (int32_t y = 23; y < 300; ++y) {
        white += pixels[static_cast<size_t>(y * 400 + 150)] == kWhite ? 1 : 0;
        through += pixels[static_cast<size_t>(y * 400 + 150)] == kBackdrop ? 1 : 0;
    }
    EXPECT_NEAR(white, 138, 4);
    EXPECT_NEAR(through, 138, 4);
    rulers.EndDrag({150, 100});
    Paint(rulers, picture);
    EXPECT_EQ(picture.Pixel(150, 26), ViewRulers::kPlacedGuideColour) << "placed: drawn again, solid";
    EXPECT_FLOAT_EQ(rulers.GetGuides().front().value, 27.0f);
}

// A rectangle edge within 5 pixels of a guide snaps onto it; the first guide of each direction
// wins; hidden rulers snap nothing.
TEST(ViewRulers, Snap)
{
    ViewRulers rulers = DocumentRulers();
    // Vertical guides at x 200 and 203, a horizontal one at y 150.
    for (float x : {200.0f, 203.0f}) {
        rulers.BeginDrag({10, 100});
        rulers.EndDrag({x, 100});
    }
    rulers.BeginDrag({100, 10});
    rulers.EndDrag({100, 150});
    LayOut(rulers);
    ASSERT_EQ(rulers.GetGuides().size(), 3u);
    struct Case
    {
        WindowRect rect;
        bool snaps;
        int32_t dx, dy;
    };
    for (const Case& c : std::vector<Case>{{{100, 10, 195, 50}, true, 5, 0},
                                           {{100, 10, 194, 50}, false, 0, 0},
                                           {{202, 10, 260, 50}, true, -2, 0},
                                           {{100, 147, 196, 170}, true, 4, 3},
                                           {{100, 100, 150, 155}, true, 0, -5},
                                           {{100, 100, 150, 156}, false, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.rect.left) + " " + std::to_string(c.rect.top) + " " +
                     std::to_string(c.rect.right) + " " + std::to_string(c.rect.bottom));
        int32_t dx = -1, dy = -1;
        EXPECT_EQ(rulers.Snap(c.rect, dx, dy), c.snaps);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
    }
}

// A press and release in the corner box hide the rulers: the box stays, without its cross; no
// guide is drawn or snapped to, the strips claim nothing and a layout changes nothing. A second
// click shows them again.
TEST(ViewRulers, CornerHidesAndShowsTheRulers)
{
    ViewRulers rulers = DocumentRulers();
    rulers.BeginDrag({10, 100});
    rulers.EndDrag({200, 100});
    PictureCanvas shown(400, 300, kBackdrop);
    Paint(rulers, shown);
    EXPECT_EQ(shown.Pixel(200, 100), ViewRulers::kPlacedGuideColour);
    EXPECT_EQ(shown.Pixel(8, 8), kBlack) << "the cross";
    EXPECT_EQ(shown.Pixel(11, 6), kWhite) << "the square";
    EXPECT_TRUE(NearColour(shown.Pixel(1, 1), ViewRulers::kDocumentColour));
    EXPECT_TRUE(NearColour(shown.Pixel(100, 10), ViewRulers::kDocumentColour)) << "top ruler";

    rulers.BeginDrag({12, 12});
    EXPECT_FALSE(rulers.IsDragging());
    rulers.EndDrag({20, 3});
    EXPECT_FALSE(rulers.IsShown());
    EXPECT_TRUE(rulers.IsToggled());

    PictureCanvas hidden(400, 300, kBackdrop);
    rulers.Draw(hidden.Canvas(), Matrix());
    EXPECT_EQ(hidden.Pixel(8, 8), kWhite) << "no cross";
    EXPECT_TRUE(NearColour(hidden.Pixel(1, 1), ViewRulers::kDocumentColour)) << "the box stays";
    EXPECT_EQ(hidden.Pixel(0, 0), kWhite) << "its outline";
    EXPECT_EQ(hidden.Pixel(100, 10), kBackdrop) << "no ruler";
    EXPECT_EQ(hidden.Pixel(200, 100), kBackdrop) << "no guide";
    int32_t dx = 0, dy = 0;
    EXPECT_FALSE(rulers.Snap({100, 10, 198, 50}, dx, dy));
    int32_t orientation = 0;
    EXPECT_FALSE(rulers.HitTest({200, 10}, orientation));
    EXPECT_TRUE(rulers.HitTest({5, 5}, orientation)) << "the corner box answers while hidden";
    rulers.Layout(800, 600, RulerBox{0, 0, 800, 600}, RulerBox{0, 0, 800, 600}, 200.0f, 0);
    EXPECT_EQ(rulers.GetHorizontal().GetLength(), 377u);
    EXPECT_EQ(rulers.GetHorizontal().GetZoom(), 100.0f);

    rulers.BeginDrag({3, 3});
    rulers.EndDrag({23, 23});
    EXPECT_TRUE(rulers.IsShown());
    PictureCanvas again(400, 300, kBackdrop);
    rulers.Draw(again.Canvas(), Matrix());
    EXPECT_EQ(again.Pixel(8, 8), kBlack);

    // A press in the corner released outside it toggles nothing.
    rulers.BeginDrag({3, 3});
    rulers.EndDrag({60, 60});
    EXPECT_TRUE(rulers.IsShown());
}

// The scale is drawn again only when what it shows changes; a window lower than a ruler leaves
// that ruler without a picture.
TEST(ViewRulers, PicturesAreKeptUntilTheirGeometryChanges)
{
    ViewRulers rulers = DocumentRulers();
    PictureCanvas picture(400, 300, kBackdrop);
    rulers.Draw(picture.Canvas(), Matrix());
    const Image* top = rulers.GetHorizontal().GetPicture().GetImage();
    ASSERT_NE(top, nullptr);
    EXPECT_FALSE(rulers.GetHorizontal().IsGeometryChanged());

    rulers.Layout(400, 300, RulerBox{123, 40, 400, 300}, RulerBox{123, 40, 735, 832}, 100.0f, 0);
    EXPECT_FALSE(rulers.GetHorizontal().IsGeometryChanged()) << "the same values";
    rulers.Layout(400, 300, RulerBox{123, 40, 400, 300}, RulerBox{123, 40, 735, 832}, 125.0f, 0);
    EXPECT_TRUE(rulers.GetHorizontal().IsGeometryChanged());
    EXPECT_FALSE(rulers.GetHorizontal().IsLengthChanged());
    rulers.Draw(picture.Canvas(), Matrix());
    EXPECT_EQ(rulers.GetHorizontal().GetPicture().GetImage(), top) << "redrawn in place";

    rulers.Layout(20, 10, RulerBox{0, 0, 20, 10}, RulerBox{0, 0, 20, 10}, 100.0f, 0);
    EXPECT_EQ(rulers.GetHorizontal().GetLength(), 0u);
    EXPECT_EQ(rulers.GetVertical().GetLength(), 0u);
    PictureCanvas tiny(20, 10, kBackdrop);
    rulers.Draw(tiny.Canvas(), Matrix());
    EXPECT_TRUE(rulers.GetHorizontal().GetPicture().IsEmpty());
    EXPECT_TRUE(rulers.GetVertical().GetPicture().IsEmpty());
}

// The band over the visible part of the page is white between y 4 and 19, with ticks at the
// numbers, on the ruler's colour (slightly translucent, over the view).
TEST(Ruler, BandOverTheVisiblePart)
{
    ViewRulers rulers = DocumentRulers();
    PictureCanvas picture(400, 300, kBackdrop);
    rulers.Draw(picture.Canvas(), Matrix());
    const auto ruler = [&](int32_t x, int32_t y) {
        return NearColour(picture.Pixel(x, y), ViewRulers::kDocumentColour);
    };
    EXPECT_TRUE(ruler(100, 10)) << "left of the page";
    EXPECT_TRUE(ruler(140, 3)) << "above the band";
    EXPECT_TRUE(ruler(140, 20)) << "below the band";
    EXPECT_EQ(picture.Pixel(140, 17), kWhite);
    EXPECT_TRUE(ruler(173, 17)) << "a tick at 50";
    EXPECT_TRUE(ruler(173, 5)) << "a tick at 50";
    EXPECT_TRUE(ruler(10, 30)) << "the left ruler, above the page...";
    EXPECT_EQ(picture.Pixel(17, 100), kWhite) << "...whose band starts at the page's top";
}
