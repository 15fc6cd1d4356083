#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/ImageReduction.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/PictureDrawing.h"
#include "engine/objects/geometry/Path.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/ScratchFolder.h"

namespace Zelk {
namespace {

// Pictures of kSide samples drawn onto kSmall pixels are reduced; drawn at full size and then
// averaged down they make the reference.
constexpr int kSide = 2400;
constexpr int kSmall = 200;

// Coarse shapes, so that two good ways of scaling down agree: a disk, bars of several widths and
// a thick diagonal. value(x, y) says what covers the sample (0 nothing, 1 a shape).
bool Shape(int x, int y)
{
    const double dx = x - kSide * 0.35, dy = y - kSide * 0.4;
    if (dx * dx + dy * dy < (kSide * 0.25) * (kSide * 0.25))
        return true;
    if (y > kSide * 0.75 && (x / 60) % 3 == 0)
        return true;
    return std::abs(x - (kSide - y)) < 90;
}

// A stencil mask as decoded: 1-bit, index 0 black (paints), index 1 white.
std::shared_ptr<Image> StencilMask()
{
    auto image = Image::Create(kSide, kSide, PixelFormat::Indexed1);
    ImageBitsLock lock(*image, true);
    for (int y = 0; y < kSide; ++y) {
        uint8_t* row = lock.Row(y);
        for (int x = 0; x < kSide; ++x)
            if (!Shape(x, y))
                row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
    }
    return image;
}

// An 8-bit grey picture: a ramp under the shapes in dark grey.
std::shared_ptr<Image> GreyPicture()
{
    auto image = Image::Create(kSide, kSide, PixelFormat::Indexed8);
    ImageBitsLock lock(*image, true);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            lock.Row(y)[x] = Shape(x, y) ? 40 : static_cast<uint8_t>(x * 255 / kSide);
    return image;
}

// A colour picture: a two-way gradient, the shapes pure green (the colour key of the case that
// keys them out).
std::shared_ptr<Image> ColourPicture()
{
    auto image = Image::Create(kSide, kSide, PixelFormat::Argb32);
    ImageBitsLock lock(*image, true);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            lock.Pixels(y)[x] = Shape(x, y) ? 0xFF00FF00u
                                            : 0xFF000000u | static_cast<uint32_t>(x * 255 / kSide) << 16 |
                                                  static_cast<uint32_t>(y * 255 / kSide);
    return image;
}

// The picture drawn onto a white square of the side, through the matrix (unit square to pixels,
// as a page places an image).
std::shared_ptr<Image> Drawn(const Image& picture, const PictureDrawing& drawing, int side,
                             const Matrix& place)
{
    auto target = Image::Create(side, side, PixelFormat::Argb32);
    CairoCanvas canvas(target);
    canvas.Clear(0xFFFFFFFFu);
    canvas.MatrixRef() = place;
    DrawPicture(canvas, picture, drawing);
    return target;
}

Matrix Scaled(const Matrix& m, float factor)
{
    float a, b, c, d, e, f;
    m.GetValues(a, b, c, d, e, f);
    return Matrix(a * factor, b * factor, c * factor, d * factor, e * factor, f * factor);
}

// The picture's pixels averaged over square blocks of the factor: how a page of the picture's
// full size looks at the smaller size when each device pixel shows exactly what it covers.
std::shared_ptr<Image> BoxAverage(Image& whole, int factor)
{
    const int side = static_cast<int>(whole.GetWidth()) / factor;
    auto result = Image::Create(side, side, PixelFormat::Argb32);
    ImageBitsLock in(whole, false), out(*result, true);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            uint32_t sum[3] = {0, 0, 0};
            for (int v = 0; v < factor; ++v)
                for (int u = 0; u < factor; ++u)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += (in.Pixels(y * factor + v)[x * factor + u] >> (8 * c)) & 0xFF;
            uint32_t pixel = 0xFF000000u;
            const auto n = static_cast<uint32_t>(factor * factor);
            for (int c = 0; c < 3; ++c)
                pixel |= ((sum[c] + n / 2) / n) << (8 * c);
            out.Pixels(y)[x] = pixel;
        }
    return result;
}

struct Difference
{
    double shareOver16 = 0; // of the pixels, those more than 16 levels apart in a channel
    double meanLevels = 0;  // mean difference per channel
};

Difference Compare(Image& a, Image& b)
{
    ImageBitsLock la(a, false), lb(b, false);
    Difference result;
    size_t over = 0, count = 0;
    double sum = 0;
    for (int y = 0; y < static_cast<int>(a.GetHeight()); ++y)
        for (int x = 0; x < static_cast<int>(a.GetWidth()); ++x) {
            int worst = 0;
            for (int shift : {16, 8, 0}) {
                const int d = std::abs(static_cast<int>((la.Pixels(y)[x] >> shift) & 0xFF) -
                                       static_cast<int>((lb.Pixels(y)[x] >> shift) & 0xFF));
                worst = std::max(worst, d);
                sum += d;
            }
            over += worst > 16 ? 1 : 0;
            ++count;
        }
    result.shareOver16 = static_cast<double>(over) / static_cast<double>(count);
    result.meanLevels = sum / (3.0 * static_cast<double>(count));
    return result;
}

struct Case
{
    const char* name;
    std::shared_ptr<Image> (*make)();
    bool imageMask;
    bool keyed;
    Matrix place; // onto kSmall pixels
};

TEST(ImageReduction, PicturesDrawnSmallMatchThemDrawnWholeAndScaledDown)
{
    const float s = static_cast<float>(kSmall);
    const std::vector<Case> cases = {
        {"stencil mask", StencilMask, true, false, Matrix(s, 0, 0, -s, 0, s)},
        {"stencil mask, turned a quarter and squeezed", StencilMask, true, false,
         Matrix(0, s, -s / 2, 0, s * 0.75f, 0)},
        {"grey picture", GreyPicture, false, false, Matrix(s, 0, 0, -s, 0, s)},
        {"colour picture", ColourPicture, false, false, Matrix(s, 0, 0, -s, 0, s)},
        {"colour picture with its shapes keyed out", ColourPicture, false, true, Matrix(s, 0, 0, -s, 0, s)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Image> picture = c.make();
        PictureDrawing drawing;
        drawing.imageMask = c.imageMask;
        drawing.fillArgb = 0xFFC02010u;
        if (c.keyed) {
            drawing.colorKeyLow = 0xFF00F000u;
            drawing.colorKeyHigh = 0xFF00FF00u;
        }
        const std::shared_ptr<Image> small = Drawn(*picture, drawing, kSmall, c.place);
        // The picture was drawn through a reduced copy, which its cache keeps.
        EXPECT_EQ(picture->GetAttributedPixels().GetCount(), 1u);
        const std::shared_ptr<Image> whole =
            Drawn(*picture, drawing, kSide, Scaled(c.place, static_cast<float>(kSide) / s));
        const std::shared_ptr<Image> reference = BoxAverage(*whole, kSide / kSmall);

        const Difference d = Compare(*small, *reference);
        EXPECT_LT(d.shareOver16, 0.01) << d.meanLevels;
        EXPECT_LT(d.meanLevels, 2.0) << d.shareOver16;
    }
}

// A picture drawn at 5/8 of its size is resampled and drawn a band of rows at a time; every pixel
// is the one its whole resampling drawn one to one gives, through a plain or a mask clip, at an
// opacity and mirrored. Placed on whole pixels, the bands' edges would show as any difference.
TEST(ImageReduction, APictureDrawnSmallerInBandsMatchesItResampledWhole)
{
    constexpr int kWidth = 1440, kHeight = 960, kLeft = 13, kTop = 7;
    constexpr int kDrawnWidth = 900, kDrawnHeight = 600, kPage = 940;
    auto picture = Image::Create(kWidth, kHeight, PixelFormat::Argb32);
    {
        ImageBitsLock lock(*picture, true);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                lock.Pixels(y)[x] = Shape(x, y % kSide)
                                        ? 0xFF00A000u
                                        : 0xFF000000u | static_cast<uint32_t>(x * 255 / kWidth) << 16 |
                                              static_cast<uint32_t>((x ^ y) & 0xFF) << 8 |
                                              static_cast<uint32_t>(y * 255 / kHeight);
    }
    Path triangle(Path::kFillWinding);
    triangle.AddLine(20, 20, 900, 100);
    triangle.AddLine(900, 100, 300, 640);
    triangle.CloseFigure();
    const struct
    {
        const char* name;
        bool mirrored;
        float alpha;
        int clipMode; // -1: no clip
    } cases[] = {
        {"plain", false, 1.0f, -1},
        {"mirrored", true, 1.0f, -1},
        {"at half opacity", false, 0.5f, -1},
        {"through a path clip", false, 1.0f, kClipReplace},
        {"through a mask clip, mirrored, at half opacity", true, 0.5f, kClipUnion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto draw = [&](const Image& image, const Matrix& place) {
            auto target = Image::Create(kPage, kPage, PixelFormat::Argb32);
            CairoCanvas canvas(target);
            canvas.Clear(0xFFFFFFFFu);
            if (c.clipMode == kClipUnion) {
                Path corner(Path::kFillWinding);
                corner.AddRectangle(kPage - 10, kPage - 10, kPage, kPage);
                canvas.SetClipPath(corner, kClipReplace);
            }
            if (c.clipMode >= 0)
                canvas.SetSmoothClipPath(triangle, c.clipMode);
            canvas.fillAlpha = c.alpha;
            canvas.MatrixRef() = place;
            canvas.DrawImage(image);
            return target;
        };
        constexpr float scale = 0.625f; // exact, so that the picture covers whole pixels
        const std::shared_ptr<Image> banded =
            draw(*picture, c.mirrored ? Matrix(-scale, 0, 0, scale, kLeft + kDrawnWidth, kTop)
                                      : Matrix(scale, 0, 0, scale, kLeft, kTop));

        // The whole picture resampled at once, as one image.
        const CairoSurface pixels = picture->GetSurface();
        PixelResampler resampler(pixels.get(),
                                 {kDrawnWidth, c.mirrored ? kDrawnWidth : 0.0, c.mirrored ? -scale : scale},
                                 {kDrawnHeight, 0.0, scale});
        ASSERT_TRUE(resampler);
        std::vector<uint32_t> resampled(size_t{kDrawnWidth} * kDrawnHeight);
        resampler.WriteRows(0, kDrawnHeight, reinterpret_cast<uint8_t*>(resampled.data()), kDrawnWidth * 4);
        auto whole = Image::Create(kDrawnWidth, kDrawnHeight, PixelFormat::Argb32);
        {
            ImageBitsLock lock(*whole, true);
            for (int y = 0; y < kDrawnHeight; ++y)
                std::memcpy(lock.Pixels(y), &resampled[size_t{kDrawnWidth} * y], kDrawnWidth * 4);
        }
        const std::shared_ptr<Image> reference = draw(*whole, Matrix(1, 0, 0, 1, kLeft, kTop));

        ImageBitsLock a(*banded, false), b(*reference, false);
        int differing = 0;
        for (int y = 0; y < kPage; ++y)
            differing += std::memcmp(a.Pixels(y), b.Pixels(y), kPage * 4) != 0 ? 1 : 0;
        EXPECT_EQ(differing, 0) << "rows differ";
    }
}

TEST(ImageReduction, ACopyIsKeptPerRangeOfScales)
{
    const std::shared_ptr<Image> mask = StencilMask();
    PictureDrawing drawing;
    drawing.imageMask = true;
    auto at = [&](float side) { Drawn(*mask, drawing, kSmall, Matrix(side, 0, 0, -side, 0, side)); };
    at(200.0f); // a sixth of the samples' size
    at(100.0f); // a twelfth
    at(200.0f);
    EXPECT_EQ(mask->GetAttributedPixels().GetCount(), 2u);
}

TEST(ImageReduction, FactorsFollowTheDeviceScale)
{
    struct Row
    {
        uint32_t width, height;
        double scaleX, scaleY;
        ImageReduction expected;
    };
    const std::vector<Row> rows = {
        {256, 256, 0.01, 0.01, {1, 1}},         // small pictures are left to cairo
        {4000, 3000, 0.5, 0.6, {1, 1}},         // at half size or more: as it is
        {4000, 3000, 0.25, 0.1, {2, 5}},        // one to two samples per device pixel remain
        {4000, 3000, 0.3, 1.0, {2, 1}},         // each direction on its own
        {30000, 30000, 1e-5, 1e-5, {256, 256}}, // bounded
        {70000, 2, 0.001, 0.001, {256, 2}},     // never beyond the samples there are
        {4000, 3000, std::nan(""), 0.1, {1, 5}},
    };
    for (const Row& row : rows) {
        const ImageReduction got = ReductionFor(row.width, row.height, row.scaleX, row.scaleY);
        EXPECT_EQ(got.x, row.expected.x) << row.width << "x" << row.height << " " << row.scaleX;
        EXPECT_EQ(got.y, row.expected.y) << row.width << "x" << row.height << " " << row.scaleY;
    }
}

} // namespace
} // namespace Zelk

// A colour picture of 300 × 300 samples with a soft mask, drawn at sizes from a third of its own
// to larger, upright, mirrored, and twice on one page at two sizes, beside mutool's drawing of the
// same page: pictures drawn below three quarters of their size are averaged onto the device pixels
// they cover, the others go to cairo as they are. (Placed at a fraction of a pixel, the pictures
// differ at their bars' edges as much before as after: mutool moves a picture onto whole pixels.)
TEST(ImageReduction, PicturesDrawnAtSizesAroundTheirOwnMatchMutool)
{
    constexpr int kSamples = 300;
    std::string colour, alpha;
    for (int y = 0; y < kSamples; ++y)
        for (int x = 0; x < kSamples; ++x) {
            // Bars of several widths over a two-way gradient, a disk of solid blue.
            const bool bar = y > 200 && (x / 7) % 3 == 0;
            const int dx = x - 120, dy = y - 110;
            const bool disk = dx * dx + dy * dy < 60 * 60;
            const auto hex = [](std::string& into, int value) {
                static const char digits[] = "0123456789ABCDEF";
                into += digits[(value >> 4) & 15];
                into += digits[value & 15];
            };
            hex(colour, disk ? 20 : bar ? 0 : x * 255 / kSamples);
            hex(colour, disk ? 40 : bar ? 0 : y * 255 / kSamples);
            hex(colour, disk ? 230 : bar ? 0 : 128);
            hex(alpha, x < 40 ? x * 6 : 255);
        }
    const std::string picture =
        "<< /Type /XObject /Subtype /Image /Width 300 /Height 300 /BitsPerComponent 8 "
        "/ColorSpace /DeviceRGB /SMask 6 0 R /Filter /ASCIIHexDecode /Length " +
        std::to_string(colour.size() + 1) + " >>\nstream\n" + colour + ">\nendstream";
    const std::string mask = "<< /Type /XObject /Subtype /Image /Width 300 /Height 300 /BitsPerComponent 8 "
                             "/ColorSpace /DeviceGray /Filter /ASCIIHexDecode /Length " +
                             std::to_string(alpha.size() + 1) + " >>\nstream\n" + alpha + ">\nendstream";
    const struct
    {
        const char* name;
        std::string content;
    } cases[] = {
        {"a third, reduced by blocks first", "q 100 0 0 100 10 10 cm /Im0 Do Q"},
        {"half", "q 150 0 0 150 10 10 cm /Im0 Do Q"},
        {"two thirds", "q 200 0 0 200 10 10 cm /Im0 Do Q"},
        {"mirrored both ways", "q -200 0 0 -200 210 210 cm /Im0 Do Q"},
        {"narrow and tall", "q 90 0 0 290 10 5 cm /Im0 Do Q"},
        {"about its own size", "q 290 0 0 290 5 5 cm /Im0 Do Q"},
        {"twice, at two sizes", "q 180 0 0 180 5 5 cm /Im0 Do Q q 100 0 0 100 190 190 cm /Im0 Do Q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZelkTest::ScratchFolder folder("resampled-picture-peer");
        ZelkTest::ContentPageLayout layout;
        layout.width = layout.height = 300;
        layout.content = c.content;
        layout.resources = "<< /XObject << /Im0 5 0 R >> >>";
        layout.objects[5] = picture;
        layout.objects[6] = mask;
        const auto pdf = folder / "page.pdf";
        ZelkTest::WriteFile(pdf, ZelkTest::ContentPagePdf(layout));
        const ZelkTest::Picture ours = ZelkTest::ContentPicture(pdf, 300, 300, 72);
        const ZelkTest::Picture theirs = ZelkTest::MutoolPicture(pdf, 72);
        std::string where;
        const int unmatched =
            ZelkTest::UnmatchedPixels(ours, theirs, std::string("resampled-picture-") + c.name, where, 24);
        EXPECT_LE(unmatched, 300 * 300 / 200) << "see " << where;
    }
}
