#include "engine/content/images/PictureDrawing.h"

#include <cstring>
#include <utility>

#include "engine/content/canvas/Canvas.h"
#include "engine/content/colour/Color.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/ImageAttributes.h"

namespace Zelk {

namespace {

constexpr uint32_t kOpaqueBlack = 0xFF000000u;
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
// Above this many pixels a picture is always drawn smoothly.
constexpr uint64_t kSmoothAbove = 65536;

// The colour matrix that paints a grey picture as coverage in the colour: its colour throughout,
// opaque where the picture is black, transparent where it is white.
ImageAttributes::ColorMatrix CoverageMatrix(uint32_t argb)
{
    ImageAttributes::ColorMatrix matrix{};
    const auto channel = [argb](int shift) { return static_cast<float>((argb >> shift) & 0xFF) / 255.0f; };
    matrix[4] = {channel(16), channel(8), channel(0), 1.0f, 0.0f};
    matrix[0][3] = -1.0f; // alpha: 1 - red, the grey level
    return matrix;
}

} // namespace

void SetStencilPaint(Canvas& canvas, const std::shared_ptr<Color>& fill, const Matrix& ctm,
                     PictureDrawing& drawing)
{
    if (dynamic_cast<const ColorPattern*>(fill.get())) {
        // Without a brush (a pattern that paints nothing) the mask paints nothing either.
        drawing.fillBrush = BrushForColor(canvas, fill, canvas.fillAlpha, ctm);
        drawing.fillArgb = 0x00FFFFFFu;
        return;
    }
    drawing.fillArgb = fill->ToARGB(1.0f);
}

void DrawPicture(Canvas& canvas, const Image& bitmap, PictureDrawing drawing)
{
    if (!bitmap.HasBitmap())
        return;
    const uint32_t width = bitmap.GetWidth();
    const uint32_t height = bitmap.GetHeight();
    ImageAttributes attributes;
    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    // A stencil held reduced has grey levels, each the share of white samples in its block: it
    // paints with the rest as coverage.
    const bool coverage = drawing.imageMask && bitmap.GetPixelFormat() != PixelFormat::Indexed1;
    if (drawing.imageMask) {
        canvas.SetHighQualityInterpolation(coverage);
        canvas.SetAntialias(false);
        if (coverage)
            attributes.SetColorMatrix(CoverageMatrix(drawing.fillBrush ? kOpaqueBlack : drawing.fillArgb));
        else
            attributes.SetRemapTable({{kOpaqueBlack, drawing.fillArgb}, {kOpaqueWhite, 0x00FFFFFFu}});
    } else {
        canvas.SetHighQualityInterpolation(drawing.interpolate ||
                                           uint64_t{width} * uint64_t{height} > kSmoothAbove);
        canvas.SetAntialias(true);
        if (drawing.colorKeyLow && drawing.colorKeyHigh)
            attributes.SetColorKeys(*drawing.colorKeyLow, *drawing.colorKeyHigh);
    }
    // Pixel (0, 0), the top-left of the picture, lands on the unit square's point (0, 1).
    const Matrix place(1.0f / static_cast<float>(width), 0.0f, 0.0f, -1.0f / static_cast<float>(height), 0.0f,
                       1.0f);
    if (drawing.imageMask && drawing.fillBrush) {
        if (!coverage)
            attributes.SetRemapTable({{kOpaqueBlack, kOpaqueBlack}, {kOpaqueWhite, 0x00FFFFFFu}});
        canvas.FillMask(bitmap, attributes, place, *drawing.fillBrush);
        return;
    }
    Matrix::Multiply(place, canvas.MatrixRef(), canvas.MatrixRef());
    if (!drawing.imageMask && !drawing.colorKeyLow && !drawing.jpeg.empty() &&
        canvas.DrawJpegImage(bitmap, std::move(drawing.jpeg), drawing.jpegId))
        return;
    canvas.DrawImageWithAttributes(bitmap, attributes);
}

std::vector<uint8_t> StencilBits(Image& bitmap, bool& inverted)
{
    inverted = false;
    std::vector<uint8_t> bits;
    if (!bitmap.HasBitmap())
        return bits;
    const size_t width = bitmap.GetWidth();
    const size_t height = bitmap.GetHeight();
    const std::vector<uint32_t>& palette = bitmap.GetPalette();
    const bool indexed = bitmap.GetPixelFormat() == PixelFormat::Indexed1;
    auto entryIs = [&](size_t i, uint32_t colour) {
        return palette.size() == 2 && (palette[i] | 0xFF000000u) == colour;
    };
    // A lock in the bitmap's own format gives its indices: they are the samples when index 0
    // is black and 1 white, or (inverted) 0 white and 1 black. Any other bitmap is read as the
    // nearer of black and white of each pixel's colour, black 0.
    const bool blackWhite = indexed && entryIs(0, kOpaqueBlack) && entryIs(1, kOpaqueWhite);
    inverted = indexed && entryIs(0, kOpaqueWhite) && entryIs(1, kOpaqueBlack);
    if (indexed && !blackWhite && !inverted) {
        const std::shared_ptr<Image> colours = bitmap.Clone(PixelFormat::Argb32);
        return colours->HasBitmap() ? StencilBits(*colours, inverted) : bits;
    }
    ImageBitsLock lock(bitmap, false, PixelFormat::Indexed1);
    if (!lock)
        return bits;
    const size_t rowBytes = (width + 7) / 8;
    bits.resize(rowBytes * height);
    for (size_t y = 0; y < height; ++y)
        std::memcpy(bits.data() + y * rowBytes, lock.Row(static_cast<int32_t>(y)), rowBytes);
    return bits;
}

std::vector<uint8_t> BitmapToRgb24(Image& bitmap)
{
    std::vector<uint8_t> bytes;
    if (!bitmap.HasBitmap())
        return bytes;
    const size_t width = bitmap.GetWidth();
    const size_t height = bitmap.GetHeight();
    ImageBitsLock lock(bitmap, false, PixelFormat::Rgb32);
    if (!lock)
        return bytes;
    bytes.resize(width * height * 3);
    uint8_t* out = bytes.data();
    for (size_t y = 0; y < height; ++y) {
        const uint32_t* pixels = lock.Pixels(static_cast<int32_t>(y));
        for (size_t x = 0; x < width; ++x) {
            *out++ = static_cast<uint8_t>(pixels[x] >> 16);
            *out++ = static_cast<uint8_t>(pixels[x] >> 8);
            *out++ = static_cast<uint8_t>(pixels[x]);
        }
    }
    return bytes;
}

} // namespace Zelk
