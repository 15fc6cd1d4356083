#pragma once

// What image XObjects and inline images share when they draw their bitmap and when they turn it
// back into sample bytes for writing: the drawing of a picture onto the unit square, and the
// bits of a stencil mask and the RGB bytes of a picture as PDF samples. The bitmap is borrowed.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Zelk {

class Brush;
class Canvas;
class Color;
class Image;
class Matrix;

struct PictureDrawing
{
    // A stencil mask: its black pixels take the fill colour, its white ones stay transparent;
    // sampled nearest-neighbour and aliased.
    bool imageMask = false;
    uint32_t fillArgb = 0xFF000000u;
    // A stencil mask painted with a pattern: the pattern's brush (with its opacity), painted
    // through the mask in place of fillArgb.
    std::shared_ptr<Brush> fillBrush;
    // Other pictures: smooth sampling when asked for (and always above 65,536 pixels).
    bool interpolate = false;
    // Straight ARGB colour keys: pixels between them become transparent.
    std::optional<uint32_t> colorKeyLow;
    std::optional<uint32_t> colorKeyHigh;
    // The JPEG data the picture was decoded from, for a canvas that writes pictures as their file
    // encodes them (Canvas::DrawJpegImage), and the id that names them; empty when there are none
    // to offer.
    std::vector<uint8_t> jpeg;
    uint64_t jpegId = 0;
};

// What a stencil mask paints with for the fill colour: its brush, when the colour is a pattern
// (made for the canvas's transform, which holds the element's CTM), else the colour at opacity 1.
void SetStencilPaint(Canvas& canvas, const std::shared_ptr<Color>& fill, const Matrix& ctm,
                     PictureDrawing& drawing);

// Draws the bitmap onto the unit square of the canvas's current space, its top-left pixel at
// (0, 1); the canvas's state is restored afterwards. Nothing without a bitmap.
void DrawPicture(Canvas& canvas, const Image& bitmap, PictureDrawing drawing);

// The bitmap as one bit per pixel, rows of (width + 7) / 8 bytes, 0 where the stencil paints.
// A two-colour bitmap of white then black (a mask decoded with [1 0]) gives its own indices, and
// inverted is set: such bits paint where they are 1. Empty when the bitmap cannot be read.
std::vector<uint8_t> StencilBits(Image& bitmap, bool& inverted);

// The bitmap's pixels as 8-bit red, green and blue, rows of 3 × width bytes; empty when it
// cannot be read.
std::vector<uint8_t> BitmapToRgb24(Image& bitmap);

} // namespace Zelk
