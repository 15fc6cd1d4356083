/*
 * Loads pictures into a SmartBitmap from a resource module built in memory, from the program's own
 * resources and from plain bytes, then checks what it holds and what it paints. The test PNGs have
 * four differently coloured quadrants, so one pixel tells which part of the picture landed where.
 * Drawing goes onto a canvas first filled with magenta, and a pixel that is still magenta proves
 * that nothing was painted there. The last test repeats the pixel checks on a cairo surface.
 */
#include <gtest/gtest.h>

#include <cairo.h>
#include <vector>

#include <wx/dcmemory.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include "app/shell/images/SmartBitmap.h"
#include "tests/app/dialogs/DialogTestSupport.h"

using namespace Zelk::App;
using ZelkTest::At;

namespace {

const wxColour kQuadrants[] = {wxColour(200, 0, 0), wxColour(0, 160, 0), wxColour(0, 0, 220),
                               wxColour(240, 200, 0)};
const wxColour kUntouched(255, 0, 255);

// A PNG of width × height in four one-coloured quadrants: top left, top right, bottom left,
// bottom right.
std::vector<uint8_t> QuadrantPng(int width, int height)
{
    wxImage image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The lower half adds 2 and the right half adds 1, which gives the index into
            // kQuadrants. In a 20 × 20 picture the pixel (12, 3) gives 0 + 1, the green top right
            // quadrant.
            const wxColour& c = kQuadrants[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)];
            image.SetRGB(x, y, c.Red(), c.Green(), c.Blue());
        }
    }
    // Written by the PNG coder itself: the pictures under test must not depend on the decoders
    // the test program registered.
    wxMemoryOutputStream out;
    wxPNGHandler png;
    png.SaveFile(&image, out, false);
    std::vector<uint8_t> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

template <typename Draw> wxImage Canvas(int width, int height, Draw draw)
{
    wxBitmap bitmap(width, height, 24);
    {
        // The inner block ends the memory DC, and with it the DC's hold on the bitmap, before the
        // bitmap is converted.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(kUntouched));
        dc.Clear();
        draw(dc);
    }
    return bitmap.ConvertToImage();
}

class Pictures : public ::testing::Test
{
protected:
    Pictures()
        : m_big(QuadrantPng(20, 20)), m_small(QuadrantPng(6, 4)), m_entries{{"PNG", "", 1, m_big},
                                                                            {"PNG", "", 2, m_garbage},
                                                                            {"PNG", "SMALL", 0, m_small}},
          m_module(m_entries)
    {
    }

    std::vector<uint8_t> m_big;
    std::vector<uint8_t> m_small;
    // Members are initialised in the order of their declaration, so the byte vectors have to stay
    // above m_entries, and m_entries above m_module, which is built from it.
    std::vector<uint8_t> m_garbage{'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', 0, 1, 2, 3};
    ResourceEntry m_entries[3];
    ResourceModule m_module;
};

} // namespace

TEST_F(Pictures, LoadsReplaceAndFailuresEmpty)
{
    SmartBitmap bitmap;
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(bitmap.GetWidth(), 0);
    ASSERT_TRUE(bitmap.LoadFromResource(1, "PNG", &m_module));
    EXPECT_EQ(bitmap.GetWidth(), 20);
    EXPECT_EQ(bitmap.GetEncodedBytes().size(), m_big.size());

    // A second load holds only the new picture and its bytes.
    ASSERT_TRUE(bitmap.LoadFromNamedResource(ResourceName::FromText("small"), "PNG", &m_module));
    // The entry is called "SMALL" and was asked for as "small", so the lookup by name must ignore
    // case.
    EXPECT_EQ(bitmap.GetWidth(), 6);
    EXPECT_EQ(bitmap.GetHeight(), 4);
    EXPECT_EQ(bitmap.GetEncodedBytes().size(), m_small.size());

    // A missing id, and bytes that are no picture, leave the object empty even when it held one.
    const std::shared_ptr<const wxImage> share = bitmap.GetImage();
    EXPECT_FALSE(bitmap.LoadFromResource(99, "PNG", &m_module));
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_EQ(bitmap.GetHeight(), 0);
    EXPECT_EQ(bitmap.GetImage(), nullptr);
    // Loaded again so that the failure on the unreadable bytes starts from an object that holds a
    // picture.
    ASSERT_TRUE(bitmap.LoadFromResource(1, "PNG", &m_module));
    EXPECT_FALSE(bitmap.LoadFromResource(2, "PNG", &m_module));
    EXPECT_TRUE(bitmap.IsEmpty());
    EXPECT_TRUE(bitmap.GetEncodedBytes().empty());
    EXPECT_FALSE(bitmap.LoadFromMemory({}));
    // A share handed out earlier lives on.
    ASSERT_NE(share, nullptr);
    EXPECT_EQ(share->GetWidth(), 6);

    // The program's own bar strip, constructed straight from its resource.
    SmartBitmap strip(4500, "ICON_RES");
    EXPECT_EQ(strip.GetWidth(), 1);
    EXPECT_EQ(strip.GetHeight(), 10);
    EXPECT_EQ(At(*strip.GetImage(), 0, 0), wxColour(0xDD, 0xF0, 0x73));
    EXPECT_EQ(At(*strip.GetImage(), 0, 9), wxColour(0x3C, 0x44, 0x13));
}

TEST_F(Pictures, DrawingStretchedWholeAndInPart)
{
    SmartBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromMemory(m_big));

    // Twice the size: each quadrant is 20 pixels now.
    const wxImage doubled = Canvas(50, 50, [&](wxDC& dc) { bitmap.DrawInRect(wxRect(5, 5, 40, 40), dc); });
    // The picture covers pixels 5 to 44 and its quadrants meet at 25. The last two probes lie
    // three pixels to either side of that corner.
    const struct
    {
        int x, y, quadrant;
    } probes[] = {{10, 10, 0}, {40, 10, 1}, {10, 40, 2}, {40, 40, 3}, {22, 22, 0}, {28, 28, 3}};
    for (const auto& p : probes)
        EXPECT_EQ(At(doubled, p.x, p.y), kQuadrants[p.quadrant]) << p.x << "," << p.y;
    EXPECT_EQ(At(doubled, 4, 4), kUntouched);
    EXPECT_EQ(At(doubled, 45, 45), kUntouched);

    const wxImage natural = Canvas(30, 30, [&](wxDC& dc) { bitmap.DrawAt(3, 3, dc); });
    // At its natural size of 20 pixels, drawn from 3, the picture ends at pixel 22, so 23 is the
    // first one beyond it.
    EXPECT_EQ(At(natural, 3, 3), kQuadrants[0]);
    EXPECT_EQ(At(natural, 22, 22), kQuadrants[3]);
    EXPECT_EQ(At(natural, 23, 23), kUntouched);

    // The source rectangle from (10, 10) to (20, 20): the bottom-right quadrant, 10 × 10.
    const wxImage part = Canvas(30, 30, [&](wxDC& dc) { bitmap.DrawPart(4, 4, wxRect(10, 10, 10, 10), dc); });
    EXPECT_EQ(At(part, 4, 4), kQuadrants[3]);
    EXPECT_EQ(At(part, 13, 13), kQuadrants[3]);
    EXPECT_EQ(At(part, 14, 14), kUntouched);
    EXPECT_EQ(At(part, 3, 3), kUntouched);

    // An empty picture draws nothing.
    SmartBitmap empty;
    const wxImage none = Canvas(10, 10, [&](wxDC& dc) {
        empty.DrawAt(0, 0, dc);
        empty.DrawInBox(0, 0, 10, 10, dc);
    });
    EXPECT_EQ(At(none, 5, 5), kUntouched);
}

TEST_F(Pictures, DrawsIntoACairoContext)
{
    SmartBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFromMemory(m_big));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 30, 30);
    cairo_t* graphics = cairo_create(surface);
    cairo_set_source_rgb(graphics, 1, 0, 1);
    cairo_paint(graphics);
    EXPECT_TRUE(bitmap.DrawToGraphics(graphics));
    // Cairo must finish its pending drawing before the surface's memory is read directly.
    cairo_surface_flush(surface);
    const auto pixel = [&](int x, int y) {
        // The stride counts bytes and may include padding, so the row is found in bytes before it
        // is read as 32-bit pixels.
        const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        // CAIRO_FORMAT_RGB24 leaves the top eight bits of each pixel undefined; the mask drops
        // them.
        return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    };
    // Red 200 is 0xC8, so the first quadrant colour reads as 0xC80000, and (240, 200, 0) reads as
    // 0xF0C800.
    EXPECT_EQ(pixel(0, 0), 0xC80000u);
    EXPECT_EQ(pixel(19, 19), 0xF0C800u);
    EXPECT_EQ(pixel(20, 20), 0xFF00FFu);
    cairo_destroy(graphics);
    cairo_surface_destroy(surface);
}
