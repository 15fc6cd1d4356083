// Pictures on a vector canvas writing a PDF: JPEG data go into the file as they came, with the
// picture's alpha as their soft mask, and where cairo draws part of the page as a picture of its
// own the picture's pixels still show there. Checked in the written bytes and in pdftoppm's
// drawing of them.
#include <gtest/gtest.h>

#include <cairo-pdf.h>

#include <string>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/VectorFonts.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/encoding/JpegEncoder.h"
#include "engine/objects/filters/ImageSamples.h"
#include "engine/objects/geometry/Path.h"
#include "tests/engine/content/images/CodecFixtures.h"

namespace Zelk {
namespace {

using ZelkTest::Picture;

constexpr int kPage = 100; // points, and pixels at 72 dpi

// A picture of the size in one colour but for a darker column, with the alpha, and its JPEG data.
struct JpegPicture
{
    std::shared_ptr<Image> bitmap;
    std::vector<uint8_t> jpeg;
};

JpegPicture MakePicture(int width, int height, uint32_t rgb, uint8_t alpha)
{
    JpegPicture picture;
    auto opaque = Image::Create(width, height, PixelFormat::Rgb32);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            row[static_cast<size_t>(x)] = 0xFF000000u | (x == width / 2 ? (rgb >> 1) & 0x7F7F7Fu : rgb);
        opaque->SetRow(y, row);
    }
    opaque->EndRowWrites();
    ImageSamples samples(opaque);
    EXPECT_TRUE(EncodeJpeg(samples, 4, picture.jpeg));
    picture.bitmap = opaque;
    if (alpha != 0xFF) {
        picture.bitmap = Image::Create(width, height, PixelFormat::Argb32);
        for (int y = 0; y < height; ++y) {
            opaque->CopyRow(y, row);
            for (uint32_t& pixel : row)
                pixel = (pixel & 0xFFFFFFu) | uint32_t{alpha} << 24;
            picture.bitmap->SetRow(y, row);
        }
        picture.bitmap->EndRowWrites();
    }
    return picture;
}

// A page of kPage points written by a vector canvas at 72 dpi; draw paints on the canvas.
template <class Draw> std::string WritePage(Draw&& draw)
{
    std::string bytes;
    CairoSurface surface(cairo_pdf_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes, kPage, kPage));
    {
        CairoCanvas canvas(surface.get(), kPage, kPage, 72.0, std::make_shared<VectorFonts>());
        canvas.Clear(0xFFFFFFFFu);
        draw(canvas);
    }
    cairo_surface_finish(surface.get());
    return bytes;
}

// pdftoppm's drawing of the page at 72 dpi.
Picture Drawn(const std::string& pdf, const std::string& name)
{
    ZelkTest::ScratchFolder folder("vector-pictures");
    ZelkTest::WriteFile(folder / (name + ".pdf"), pdf);
    const std::string base = (folder / name).string();
    ZelkTest::RunPeer({"pdftoppm", "-r", "72", "-singlefile", base + ".pdf", base});
    const std::optional<Picture> picture = ZelkTest::ReadPnm(ZelkTest::ReadFile(base + ".ppm"));
    EXPECT_TRUE(picture && picture->width == kPage && picture->height == kPage);
    return picture.value_or(Picture{});
}

uint32_t PixelAt(const Picture& picture, int x, int y)
{
    if (picture.bytes.size() < static_cast<size_t>(kPage * kPage * 3))
        return 0;
    const uint8_t* p = &picture.bytes[(static_cast<size_t>(y) * picture.width + x) * 3];
    return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// Whether the colours differ by at most the tolerance in every channel.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
            tolerance)
            return false;
    return true;
}

// The picture onto (10, 10)-(90, 90) of the page, its top row at the top.
void PlacePicture(Canvas& canvas, const JpegPicture& picture)
{
    canvas.MatrixRef() = Matrix(80.0f / static_cast<float>(picture.bitmap->GetWidth()), 0.0f, 0.0f,
                                80.0f / static_cast<float>(picture.bitmap->GetHeight()), 10.0f, 10.0f);
}

TEST(VectorPictures, JpegDataGoInAsTheyCameWithTheAlphaAsSoftMask)
{
    const struct
    {
        const char* name;
        uint8_t alpha;
        float fillAlpha;
        bool softMask;
        uint32_t shown; // at the middle of the picture's left half, over white
    } cases[] = {
        {"opaque", 0xFF, 1.0f, false, 0x2060C0u},
        {"translucent", 0x80, 1.0f, true, 0x8FAFDFu},
        {"opaque at half opacity", 0xFF, 0.5f, false, 0x8FAFDFu},
        {"translucent at half opacity", 0x80, 0.5f, true, 0xC7D7EFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const JpegPicture picture = MakePicture(40, 30, 0x2060C0u, c.alpha);
        ASSERT_FALSE(picture.jpeg.empty());
        bool taken = false;
        const std::string pdf = WritePage([&](CairoCanvas& canvas) {
            EXPECT_TRUE(canvas.TakesEncodedPictures());
            PlacePicture(canvas, picture);
            canvas.fillAlpha = c.fillAlpha;
            taken = canvas.DrawJpegImage(*picture.bitmap, picture.jpeg, 7);
        });
        EXPECT_TRUE(taken);
        EXPECT_NE(pdf.find(ZelkTest::Bytes(picture.jpeg)), std::string::npos) << "the data byte for byte";
        EXPECT_NE(pdf.find("/DCTDecode"), std::string::npos);
        EXPECT_EQ(pdf.find("/SMask") != std::string::npos, c.softMask);
        const Picture drawn = Drawn(pdf, "picture");
        EXPECT_TRUE(Near(PixelAt(drawn, 30, 50), c.shown, 12)) << std::hex << PixelAt(drawn, 30, 50);
        EXPECT_EQ(PixelAt(drawn, 5, 5), 0xFFFFFFu) << "nothing outside the picture";
    }

    // A canvas of pixels takes no data: its caller draws the bitmap.
    const JpegPicture picture = MakePicture(8, 8, 0x2060C0u, 0xFF);
    auto target = Image::Create(8, 8, PixelFormat::Argb32);
    CairoCanvas pixels(target);
    EXPECT_FALSE(pixels.TakesEncodedPictures());
    EXPECT_FALSE(pixels.DrawJpegImage(*picture.bitmap, picture.jpeg, 1));
}

// One picture drawn on two pages goes into the file once.
TEST(VectorPictures, APictureDrawnTwiceIsWrittenOnce)
{
    const JpegPicture picture = MakePicture(40, 30, 0x2060C0u, 0xFF);
    std::string bytes;
    CairoSurface surface(cairo_pdf_surface_create_for_stream(
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes, kPage, kPage));
    const auto fonts = std::make_shared<VectorFonts>();
    for (int page = 0; page < 2; ++page) {
        {
            CairoCanvas canvas(surface.get(), kPage, kPage, 72.0, fonts);
            PlacePicture(canvas, picture);
            EXPECT_TRUE(canvas.DrawJpegImage(*picture.bitmap, picture.jpeg, 42));
        }
        cairo_surface_show_page(surface.get());
    }
    cairo_surface_finish(surface.get());
    const std::string data = ZelkTest::Bytes(picture.jpeg);
    const size_t first = bytes.find(data);
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(bytes.find(data, first + 1), std::string::npos);
}

// Under a translucent fill and stroke painted as one knockout group, which cairo's PDF surface
// draws as a picture of that area, the picture's own pixels show: the data are not all it has.
TEST(VectorPictures, WhereCairoDrawsPixelsThePictureStillShows)
{
    const JpegPicture picture = MakePicture(40, 30, 0xC02020u, 0xFF);
    const std::string pdf = WritePage([&](CairoCanvas& canvas) {
        canvas.SaveState();
        PlacePicture(canvas, picture);
        ASSERT_TRUE(canvas.DrawJpegImage(*picture.bitmap, picture.jpeg, 3));
        canvas.RestoreState();
        Path square(Path::kFillWinding);
        square.AddRectangle(20, 40, 60, 80);
        Pen pen(0x800000FFu, 4.0f);
        canvas.fillAlpha = 0.5f;
        KnockoutGroup group(canvas, true, square, &pen);
        canvas.FillPath(square, Brush(0x800000FFu));
        group.KnockOut();
        canvas.StrokePath(square, pen);
    });
    const Picture drawn = Drawn(pdf, "knockout");
    // Red under half-transparent blue; black there would be a picture without its pixels.
    EXPECT_TRUE(Near(PixelAt(drawn, 30, 60), 0x60108Fu, 24)) << std::hex << PixelAt(drawn, 30, 60);
    EXPECT_TRUE(Near(PixelAt(drawn, 75, 25), 0xC02020u, 16)) << std::hex << PixelAt(drawn, 75, 25);
}

} // namespace
} // namespace Zelk
