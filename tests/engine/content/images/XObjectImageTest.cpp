// Image XObjects loaded from small files: their entries, colour keys, masks and the cases a file
// can get wrong, then drawn on an image canvas at one pixel per sample with nearest sampling, so
// that every pixel can be checked exactly.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/content/images/ImageElementSupport.h"
#include "tests/support/RaisedError.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

// Pixels are 0xAARRGGBB. White is also the bare page, so in the tests below it marks a place where
// nothing was painted.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlue = 0xFF0000FFu;

// The image of object 5 drawn over the page through a Do element, the fill colour red.
Pixels DrawImage(ImageDocument& document, int width, int height, const std::atomic<bool>* stop = nullptr)
{
    // An image fills the unit square, so the matrix scales that square to the whole page. For a
    // picture of 2 by 1 samples it is (2, 0, 0, 1, 0, 0), which gives each sample one pixel.
    RasterImage element(
        CAString("Im0"), document.Image(),
        document.State(Matrix(static_cast<float>(width), 0, 0, static_cast<float>(height), 0, 0), 1.0f, 0.0f,
                       0.0f));
    return DrawPage(
        width, height, [&](const DrawContext& context) { element.Draw(context); }, stop);
}

// The values chosen differ from what an absent entry means in PDF wherever possible, such as
// Interpolate true and SMaskInData 1, so an entry that is not read shows up.
TEST(XObjectImage, LoadsTheDictionaryEntries)
{
    ScratchFolder folder("xobject-image");
    PdfBuilder pdf = ImagePage(2, 1);
    // Decode is given as a reference to object 6, so loading has to follow it to reach the array.
    // The space inside the hex data is legal and must be skipped when decoding.
    pdf.SetStream(
        5,
        "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Interpolate true /SMaskInData 1 /Intent /Perceptual /Decode 6 0 R /Filter /ASCIIHexDecode",
        "ff0000 00ff00>");
    pdf.SetObject(6, "[0 1 0 1 0 1]");
    ImageDocument document(folder, pdf);
    const auto image = document.Image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 2);
    EXPECT_EQ(image->GetHeight(), 1);
    EXPECT_EQ(image->GetBitsPerComponent(), 8);
    EXPECT_TRUE(image->IsInterpolate());
    EXPECT_EQ(image->GetSMaskInData(), 1);
    EXPECT_EQ(image->GetDecode(), (std::vector<float>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(image->GetFilterKind(), FilterType::ASCIIHexDecode);
    EXPECT_EQ(image->GetColorKind(), ImageColorKind::Color);
    ASSERT_TRUE(image->GetSamples());
    EXPECT_FALSE(image->GetSamples()->HasSampleBytes()); // only the bitmap is kept
    // The box is the unit square of image space, so it ends at 1 although the picture is two
    // samples wide.
    EXPECT_EQ(image->GetBBox().x2, 1.0f);
    // The file's stream holds no second copy of the picture.
    const auto* stream = ObjectCast<PDFObjectStream>(document.document.Object(5).get());
    ASSERT_TRUE(stream);
    // The state is asked after the samples have been decoded, so it shows that decoding does not
    // leave the data behind in the stream object.
    EXPECT_EQ(stream->GetDataState(), StreamDataState::NotRead);
}

// The kind follows from both the depth and the space. One bit is Bilevel even with a palette of
// red and green; at eight bits an Indexed space goes by the colours it is based on, Gray over
// DeviceGray and Color over DeviceRGB.
TEST(XObjectImage, ColourKinds)
{
    struct Case
    {
        std::string space;
        int bits;
        ImageColorKind kind;
    } cases[] = {
        {"/DeviceGray", 1, ImageColorKind::Bilevel},
        {"/DeviceGray", 8, ImageColorKind::Gray},
        {"[/CalGray << /WhitePoint [1 1 1] >>]", 8, ImageColorKind::Gray},
        {"[/Indexed /DeviceRGB 1 <ff000000ff00>]", 1, ImageColorKind::Bilevel},
        {"[/Indexed /DeviceGray 1 <00ff>]", 8, ImageColorKind::Gray},
        {"[/Indexed /DeviceRGB 1 <ff000000ff00>]", 8, ImageColorKind::Color},
        {"/DeviceCMYK", 8, ImageColorKind::Color},
    };
    ScratchFolder folder("xobject-image-kinds");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.space + " " + std::to_string(c.bits));
        PdfBuilder pdf = ImagePage(1, 1);
        // Four zero bytes are enough for one pixel in each case, CMYK at eight bits needing the
        // most. Index 0 is valid in the palettes.
        pdf.SetStream(5,
                      "/Subtype /Image /Width 1 /Height 1 /ColorSpace " + c.space + " /BitsPerComponent " +
                          std::to_string(c.bits),
                      std::string(4, '\0'));
        ImageDocument document(folder, pdf);
        ASSERT_TRUE(document.Image());
        EXPECT_EQ(document.Image()->GetColorKind(), c.kind);
    }
}

// Only a reference that leads to the wrong type stops the load with an error. The other faults
// cost the image the faulty part, a mask or its samples, and the image object itself is still
// there.
TEST(XObjectImage, WhatAFileGetsWrong)
{
    ScratchFolder folder("xobject-image-wrong");
    const std::string rgb = "/Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 ";
    const std::string pixels = SampleBytes({255, 0, 0, 0, 255, 0});
    {
        SCOPED_TRACE("a Decode reference to a dictionary");
        PdfBuilder pdf = ImagePage(2, 1);
        pdf.SetStream(5, rgb + "/Decode 6 0 R", pixels);
        pdf.SetObject(6, "<< /A 1 >>");
        ImageDocument document(folder, pdf);
        // The error is raised while the image loads, so the call is wrapped here and no image is
        // looked at afterwards.
        const RaisedError error = CatchEngineError([&] { document.Image(); });
        EXPECT_EQ(error.code, 21);
        EXPECT_NE(error.text.find("Reference is not Array"), std::string::npos);
    }
    {
        SCOPED_TRACE("a direct Decode that is no array, a Mask array too short for the space");
        PdfBuilder pdf = ImagePage(2, 1);
        // The same wrong type given directly is dropped without an error. The Mask has four
        // numbers where three components need six, so no colour key is made from it.
        pdf.SetStream(5, rgb + "/Decode 7 /Mask [0 255 0 255]", pixels);
        ImageDocument document(folder, pdf);
        const auto image = document.Image();
        ASSERT_TRUE(image);
        EXPECT_TRUE(image->GetDecode().empty());
        EXPECT_FALSE(image->GetColorKeyLow());
        // With both entries ignored the picture is drawn as if they were not there.
        const Pixels drawn = DrawImage(document, 2, 1);
        EXPECT_EQ(drawn.At(0, 0), kRed);
        EXPECT_EQ(drawn.At(1, 0), kGreen);
    }
    {
        SCOPED_TRACE("a mask and a soft mask that do not decode");
        PdfBuilder pdf = ImagePage(2, 1);
        pdf.SetStream(5, rgb + "/Mask 6 0 R /SMask 7 0 R", pixels);
        pdf.SetStream(6, "/Subtype /Image /Width 2 /Height 1 /ImageMask true /Filter /FlateDecode",
                      "not flate");
        pdf.SetStream(7,
                      "/Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                      "/Filter /FlateDecode",
                      "not flate");
        ImageDocument document(folder, pdf);
        const auto image = document.Image();
        // The mask objects exist even though their data cannot be decoded. What is lacking is
        // their samples, so code that uses a mask has to check for those too.
        ASSERT_TRUE(image && image->GetMaskImage() && image->GetSoftMask());
        EXPECT_FALSE(image->GetMaskImage()->GetSamples());
        const Pixels drawn = DrawImage(document, 2, 1);
        // A mask without samples hides nothing: both pixels are painted in full, not left out.
        EXPECT_EQ(drawn.At(0, 0), kRed);
        EXPECT_EQ(drawn.At(1, 0), kGreen);
    }
    {
        SCOPED_TRACE("a soft mask that is the image itself");
        PdfBuilder pdf = ImagePage(2, 1);
        // Loading the soft mask leads back to the image being loaded. The test passes only if that
        // circle ends and the picture still gets its samples.
        pdf.SetStream(5, rgb + "/SMask 5 0 R", pixels);
        ImageDocument document(folder, pdf);
        ASSERT_TRUE(document.Image());
        EXPECT_TRUE(document.Image()->GetSamples());
    }
    {
        SCOPED_TRACE("data that does not decode: nothing drawn");
        PdfBuilder pdf = ImagePage(2, 1);
        pdf.SetStream(5, rgb + "/Filter /FlateDecode", "not flate");
        ImageDocument document(folder, pdf);
        ASSERT_TRUE(document.Image());
        // The image is returned without samples, and drawing it must cope with that and leave the
        // page as it was.
        EXPECT_FALSE(document.Image()->GetSamples());
        const Pixels drawn = DrawImage(document, 2, 1);
        EXPECT_EQ(drawn.At(0, 0), kWhite);
    }
}

// A stencil carries no colours: the samples only choose where the fill colour goes, and the rest
// of the page stays as it is.
TEST(XObjectImage, ImageMasksPaintTheFillColour)
{
    ScratchFolder folder("xobject-image-mask");
    // 0 paints with the default Decode, 1 with [1 0]; the dictionary's space is overruled.
    for (const std::string decode : {"", "/Decode [1 0]"}) {
        SCOPED_TRACE(decode);
        PdfBuilder pdf = ImagePage(4, 2);
        // The dictionary gives a wrong ColorSpace and no BitsPerComponent. ImageMask settles both,
        // as grey with one bit; read as RGB, the two bytes would be far too few.
        pdf.SetStream(5,
                      "/Subtype /Image /Width 4 /Height 2 /ImageMask true /ColorSpace /DeviceRGB " + decode,
                      SampleBytes({0x50, 0xA0}));
        ImageDocument document(folder, pdf);
        const auto image = document.Image();
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetColorSpace()->GetFamily(), ColorSpace::kFamilyDeviceGray);
        EXPECT_EQ(image->GetBitsPerComponent(), 1);
        const Pixels drawn = DrawImage(document, 4, 2);
        const uint32_t painted = kRed, left = kWhite;
        const bool inverted = !decode.empty();
        const int rows[2][4] = {{0, 1, 0, 1}, {1, 0, 1, 0}}; // the bits of 0x50 and 0xA0
        // The comparison flips the meaning of a bit when Decode is reversed. A 0 gives true !=
        // false by default, so it is painted; with [1 0] it gives true != true and is left, while
        // a 1 is painted.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(drawn.At(x, y), (rows[y][x] == 0) != inverted ? painted : left) << x << "," << y;
    }
}

// The same red, green and blue pixels go through each way of masking, and each time green is the
// pixel that must vanish, so the three parts can be compared directly.
TEST(XObjectImage, ColourKeysStencilMasksAndSoftMasks)
{
    ScratchFolder folder("xobject-image-masks");
    const std::string rgb = "/Subtype /Image /Width 3 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 ";
    const std::string pixels = SampleBytes({255, 0, 0, 0, 255, 0, 0, 0, 255});
    {
        SCOPED_TRACE("a colour key range of green");
        PdfBuilder pdf = ImagePage(3, 1);
        // Green (0, 255, 0) lies within all three ranges. Red and blue have 0 where the second
        // range asks for at least 200, so they stay.
        pdf.SetStream(5, rgb + "/Mask [0 255 200 255 0 10]", pixels);
        ImageDocument document(folder, pdf);
        ASSERT_TRUE(document.Image() && document.Image()->GetColorKeyLow());
        const Pixels drawn = DrawImage(document, 3, 1);
        EXPECT_EQ(drawn.At(0, 0), kRed);
        EXPECT_EQ(drawn.At(1, 0), kWhite);
        EXPECT_EQ(drawn.At(2, 0), kBlue);
    }
    {
        SCOPED_TRACE("a stencil mask: its 1 samples transparent");
        PdfBuilder pdf = ImagePage(3, 1);
        pdf.SetStream(5, rgb + "/Mask 6 0 R", pixels);
        // 0x40 starts with the bits 0, 1, 0, so only the middle pixel is masked. This is an
        // explicit mask, where a 1 hides the picture; it paints no fill colour.
        pdf.SetStream(6, "/Subtype /Image /Width 3 /Height 1 /ImageMask true", SampleBytes({0x40}));
        ImageDocument document(folder, pdf);
        const Pixels drawn = DrawImage(document, 3, 1);
        EXPECT_EQ(drawn.At(0, 0), kRed);
        EXPECT_EQ(drawn.At(1, 0), kWhite);
        EXPECT_EQ(drawn.At(2, 0), kBlue);
    }
    {
        SCOPED_TRACE("a soft mask: grey level is opacity");
        PdfBuilder pdf = ImagePage(3, 1);
        pdf.SetStream(5, rgb + "/SMask 6 0 R", pixels);
        // The levels 255, 0 and 128 make red opaque, green invisible and blue about half opaque.
        pdf.SetStream(6, "/Subtype /Image /Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                      SampleBytes({255, 0, 128}));
        ImageDocument document(folder, pdf);
        const Pixels drawn = DrawImage(document, 3, 1);
        EXPECT_EQ(drawn.At(0, 0), kRed);
        EXPECT_EQ(drawn.At(1, 0), kWhite);
        // Blue at half opacity over white.
        const uint32_t half = drawn.At(2, 0);
        // Red in the blend is 255 * (255 - 128) / 255 = 127, give or take rounding. Blue is full
        // both in the pixel and in the white behind it, so it must be exactly 0xFF at any opacity.
        EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 127, 2);
        EXPECT_EQ(half & 0xFF, 0xFFu);
    }
}

// A soft mask is read only for its levels: one component of up to 8 bits keeps one byte a pixel
// (an 8-bit indexed bitmap of the levels' colours), with the very colours the same samples get
// as a picture of their own, so the masked picture's alpha is what it was.
TEST(XObjectImage, SoftMasksKeepOneBytePerPixel)
{
    // No expected levels are listed, because each case is checked against the same samples drawn
    // as a picture. All rows hold four pixels: 0xF0 0x8C gives 15, 0, 8, 12 at four bits, and 0x1B
    // gives 0, 1, 2, 3 at two.
    struct Case
    {
        std::string entries;
        std::string samples;
    } cases[] = {
        {"/ColorSpace /DeviceGray /BitsPerComponent 8", SampleBytes({255, 0, 128, 7})},
        {"/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]", SampleBytes({255, 0, 128, 7})},
        {"/ColorSpace /DeviceGray /BitsPerComponent 4", SampleBytes({0xF0, 0x8C})},
        {"/ColorSpace /DeviceGray /BitsPerComponent 2", SampleBytes({0x1B})},
        {"/ColorSpace [/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>] /BitsPerComponent 8",
         SampleBytes({255, 0, 128, 7})},
    };
    ScratchFolder folder("xobject-image-soft-mask-bytes");
    const std::string rgb = "/Subtype /Image /Width 4 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 ";
    const std::string pixels = SampleBytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        const std::string mask = "/Subtype /Image /Width 4 /Height 1 " + c.entries;
        PdfBuilder masked = ImagePage(4, 1);
        masked.SetStream(5, rgb + "/SMask 6 0 R", pixels);
        masked.SetStream(6, mask, c.samples);
        // Both documents are open together in one folder, so each needs a file name of its own.
        ImageDocument maskedDocument(folder, masked, "masked.pdf");
        PdfBuilder alone = ImagePage(4, 1);
        // The very dictionary and samples of the soft mask become the page's own image. Any
        // difference between the two bitmaps then comes from the use as a mask, not from the
        // input.
        alone.SetStream(5, mask, c.samples);
        ImageDocument aloneDocument(folder, alone, "alone.pdf");

        const auto image = maskedDocument.Image();
        ASSERT_TRUE(image && image->GetSoftMask() && image->GetSoftMask()->GetSamples());
        const std::shared_ptr<Image> levels = image->GetSoftMask()->GetSamples()->GetImage();
        ASSERT_TRUE(levels);
        // This is the point of the saving: one byte a pixel for the mask, against four for the
        // same samples decoded as a picture below.
        EXPECT_EQ(levels->GetPixelFormat(), PixelFormat::Indexed8);
        ASSERT_TRUE(aloneDocument.Image() && aloneDocument.Image()->GetSamples());
        const std::shared_ptr<Image> picture = aloneDocument.Image()->GetSamples()->GetImage();
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture->GetPixelFormat(), PixelFormat::Rgb32); // drawn pictures stay 32-bit

        std::vector<uint32_t> fromMask(4), fromPicture(4), maskedRow(4);
        // CopyRow gives 32-bit colours for the indexed bitmap as well, so rows of the two formats
        // can be compared value by value.
        levels->CopyRow(0, fromMask);
        picture->CopyRow(0, fromPicture);
        EXPECT_EQ(fromMask, fromPicture);
        // Each masked pixel's alpha is its mask level, the average of the level's colour.
        const std::shared_ptr<Image> result = image->GetSamples()->GetImage();
        ASSERT_TRUE(result);
        result->CopyRow(0, maskedRow);
        for (size_t x = 0; x < 4; ++x) {
            const uint32_t m = fromPicture[x];
            // The top byte is the alpha. The average uses whole-number division: a level of 128 in
            // all three channels gives 384 / 3 = 128, so equal channels lose nothing.
            EXPECT_EQ(maskedRow[x] >> 24, (((m >> 16) & 0xFF) + ((m >> 8) & 0xFF) + (m & 0xFF)) / 3) << x;
        }
    }
}

TEST(XObjectImage, PlacementSamplingAndStop)
{
    ScratchFolder folder("xobject-image-draw");
    {
        SCOPED_TRACE("the top-left sample lands at the top-left of the placed square");
        PdfBuilder pdf = ImagePage(2, 2);
        // The samples run row by row from the top: red and green, then blue and white. A picture
        // turned upside down would put blue at (0, 0). The white sample is not checked, as it
        // looks like the bare page.
        pdf.SetStream(5, "/Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8",
                      SampleBytes({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
        ImageDocument document(folder, pdf);
        const Pixels drawn = DrawImage(document, 2, 2);
        EXPECT_EQ(drawn.At(0, 0), kRed);
        EXPECT_EQ(drawn.At(1, 0), kGreen);
        EXPECT_EQ(drawn.At(0, 1), kBlue);
        // The flag is already set when drawing starts, so not even the first pixel, red in the
        // drawing before, may be painted.
        const std::atomic<bool> stop{true};
        const Pixels stopped = DrawImage(document, 2, 2, &stop);
        EXPECT_EQ(stopped.At(0, 0), kWhite);
    }
    // A checkerboard drawn twice its size: sampled nearest it stays black and white, sampled
    // smoothly its edges turn grey. Nearest up to 65,536 pixels unless Interpolate asks.
    struct Case
    {
        // 200 by 300 is 60,000 pixels, below the limit, and 300 by 300 is 90,000, above it. The
        // third case has the small size again, so only Interpolate can make it smooth.
        int width, height;
        std::string entries;
        bool smooth;
    } cases[] = {{200, 300, "", false}, {300, 300, "", true}, {200, 300, "/Interpolate true", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + c.entries);
        std::string samples;
        // Neighbours in a row and in a column always differ, so any mixing of adjacent samples
        // yields a grey that is neither 0 nor 255.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                samples.push_back((x + y) % 2 ? '\xFF' : '\0');
        PdfBuilder pdf = ImagePage(2 * c.width, 2 * c.height);
        pdf.SetStream(5,
                      "/Subtype /Image /Width " + std::to_string(c.width) + " /Height " +
                          std::to_string(c.height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 " +
                          c.entries,
                      samples);
        ImageDocument document(folder, pdf);
        const Pixels drawn = DrawImage(document, 2 * c.width, 2 * c.height);
        int grey = 0;
        // One channel is enough, since the picture is grey and all three are equal. Only values
        // strictly between black and white count.
        for (uint32_t pixel : drawn.argb)
            grey += (pixel & 0xFF) != 0 && (pixel & 0xFF) != 0xFF;
        // Smooth drawing has to turn more than a quarter of the page grey: for 300 by 300 samples,
        // over 90,000 of the 360,000 drawn pixels. Nearest sampling allows none at all.
        if (c.smooth)
            EXPECT_GT(grey, c.width * c.height);
        else
            EXPECT_EQ(grey, 0);
    }
}

// Two bytes for two pixels of eight bits leave one component a pixel, and the space for one
// component is DeviceGray.
TEST(XObjectImage, AnImageWithoutColourSpaceTakesOneByItsComponents)
{
    ScratchFolder folder("xobject-image-nospace");
    PdfBuilder pdf = ImagePage(2, 1);
    pdf.SetStream(5, "/Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8", SampleBytes({0, 255}));
    ImageDocument document(folder, pdf);
    ASSERT_TRUE(document.Image() && document.Image()->GetColorSpace());
    EXPECT_EQ(document.Image()->GetColorSpace()->GetFamily(), ColorSpace::kFamilyDeviceGray);
    const Pixels drawn = DrawImage(document, 2, 1);
    // The samples 0 and 255 come out as black and white, so the space chosen is also the one used
    // to decode them, not just the one reported.
    EXPECT_EQ(drawn.At(0, 0), 0xFF000000u);
    EXPECT_EQ(drawn.At(1, 0), kWhite);
}

} // namespace
} // namespace Zelk
