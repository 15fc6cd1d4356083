/*
 * Gives tests a surface to draw on and a way to check the result. Drawing goes in through
 * Canvas(), and the readers lock the image beneath it, copy out 32-bit values and unlock it before
 * returning.
 */
#pragma once

// A canvas on a picture of its own, filled with one colour, whose pixels the tests read back
// (straight ARGB).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"

namespace ZelkTest {

class PictureCanvas
{
public:
    PictureCanvas(int32_t width, int32_t height, uint32_t argb)
        : m_image(Zelk::Image::CreateBlank(width, height)), m_canvas(m_image)
    {
        m_canvas.Clear(argb);
    }

    Zelk::Canvas& Canvas() { return m_canvas; }
    int32_t Width() const { return static_cast<int32_t>(m_image->GetWidth()); }
    int32_t Height() const { return static_cast<int32_t>(m_image->GetHeight()); }
    // Every pixel, row by row from the top.
    std::vector<uint32_t> Pixels()
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(Width()) * static_cast<size_t>(Height()));
        Zelk::LockedBits bits = m_image->LockBits(false, Zelk::PixelFormat::Argb32);
        // Rows are copied one at a time because the stride may differ from 4 * Width(); the result
        // is packed, so pixel (x, y) is at y * Width() + x.
        for (int32_t y = 0; y < Height(); ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * static_cast<size_t>(Width())],
                        bits.scan0 + static_cast<ptrdiff_t>(y) * bits.stride,
                        4 * static_cast<size_t>(Width()));
        m_image->UnlockBits();
        return pixels;
    }
    // x and y must lie inside the picture. Pixel(3, 2) reads the four bytes at 2 * stride + 12.
    uint32_t Pixel(int32_t x, int32_t y)
    {
        Zelk::LockedBits bits = m_image->LockBits(false, Zelk::PixelFormat::Argb32);
        const uint8_t* row = bits.scan0 + static_cast<ptrdiff_t>(y) * bits.stride;
        uint32_t value = 0;
        std::memcpy(&value, row + 4 * static_cast<ptrdiff_t>(x), sizeof value);
        m_image->UnlockBits();
        return value;
    }

private:
    // Must stay declared before m_canvas, which is constructed from it.
    std::shared_ptr<Zelk::Image> m_image;
    Zelk::CairoCanvas m_canvas;
};

} // namespace ZelkTest
