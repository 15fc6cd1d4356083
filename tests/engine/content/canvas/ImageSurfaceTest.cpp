// Image surfaces made for drawing: small ones by cairo, large ones on their own mapping. Either
// way the pixels start clear, take drawing, and go with the surface.
#include <gtest/gtest.h>

#include "engine/content/canvas/ImageSurface.h"

namespace Zelk {
namespace {

TEST(ImageSurface, SmallAndLargeSurfacesStartClearAndTakeDrawing)
{
    struct Case
    {
        cairo_format_t format;
        int32_t width;
        int32_t height;
    } cases[] = {
        {CAIRO_FORMAT_ARGB32, 10, 7},
        {CAIRO_FORMAT_ARGB32, 1275, 1650}, // a letter page at 150 dpi
        {CAIRO_FORMAT_RGB24, 1031, 517},   // just past the bound, rows padded to no huge page
        {CAIRO_FORMAT_A8, 4099, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const CairoSurface surface = CreateImageSurface(c.format, c.width, c.height);
        ASSERT_EQ(cairo_surface_status(surface.get()), CAIRO_STATUS_SUCCESS);
        ASSERT_EQ(cairo_image_surface_get_width(surface.get()), c.width);
        ASSERT_EQ(cairo_image_surface_get_height(surface.get()), c.height);
        const int stride = cairo_image_surface_get_stride(surface.get());
        EXPECT_EQ(stride, cairo_format_stride_for_width(c.format, c.width));
        const unsigned char* data = cairo_image_surface_get_data(surface.get());
        ASSERT_NE(data, nullptr);
        const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(c.height);
        size_t set = 0;
        for (size_t i = 0; i < bytes; ++i)
            set += data[i] != 0;
        EXPECT_EQ(set, 0u);

        {
            CairoContext context(cairo_create(surface.get()));
            cairo_set_source_rgba(context.get(), 1, 1, 1, 1);
            cairo_rectangle(context.get(), 0, c.height - 1, c.width, 1);
            cairo_fill(context.get());
        }
        cairo_surface_flush(surface.get());
        const unsigned char* last = data + static_cast<size_t>(stride) * static_cast<size_t>(c.height - 1);
        EXPECT_EQ(last[0], 0xFF);
        EXPECT_EQ(data[0], 0);
    }
    // An impossible size fails as cairo's own surfaces do.
    const CairoSurface refused = CreateImageSurface(CAIRO_FORMAT_ARGB32, -1, 10);
    EXPECT_NE(cairo_surface_status(refused.get()), CAIRO_STATUS_SUCCESS);
}

} // namespace
} // namespace Zelk
