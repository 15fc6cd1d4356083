#pragma once

// A picture of text lines for the recogniser's tests: black DejaVu Sans at 40 pixels on white,
// 96 dpi, one line every 60 pixels, drawn with cairo.
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/content/images/Image.h"

namespace ZelkTest {

inline std::shared_ptr<Zelk::Image> TextLinesPicture(const std::vector<std::string>& lines)
{
    std::shared_ptr<Zelk::Image> image =
        Zelk::Image::Create(760, 80 + 60 * static_cast<int32_t>(lines.size()), Zelk::PixelFormat::Argb32);
    image->SetResolution(96, 96);
    Zelk::CairoSurface surface = image->GetSurface();
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 40);
    double y = 70;
    for (const std::string& line : lines) {
        cairo_move_to(cr, 30, y);
        cairo_show_text(cr, line.c_str());
        y += 60;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface.get());
    cairo_surface_mark_dirty(surface.get());
    return image;
}

} // namespace ZelkTest
