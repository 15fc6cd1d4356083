#pragma once

// A PNG file that zelktool wrote, read back (through cairo) as 8-bit RGB for comparing with a
// peer's picture; an empty picture when the file cannot be read.
#include <cairo.h>

#include <cstdint>
#include <filesystem>

#include "tests/engine/content/images/CodecFixtures.h"

namespace ZelkTest {

inline Picture ReadPng(const std::filesystem::path& path)
{
    Picture picture;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        picture.width = cairo_image_surface_get_width(surface);
        picture.height = cairo_image_surface_get_height(surface);
        picture.components = 3;
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint32_t pixel = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
                picture.bytes.push_back(static_cast<uint8_t>(pixel >> 16));
                picture.bytes.push_back(static_cast<uint8_t>(pixel >> 8));
                picture.bytes.push_back(static_cast<uint8_t>(pixel));
            }
    }
    cairo_surface_destroy(surface);
    return picture;
}

} // namespace ZelkTest
