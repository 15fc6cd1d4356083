// Image XObjects written back: an unchanged image is its own stream, byte for byte; a changed or
// new one becomes a new image stream that qpdf finds sound and pdfimages lists as expected, with
// its colours, its colour key and its soft mask kept; an image whose encoding fails still
// reaches the file.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/content/images/ImageSaveSupport.h"
#include "tests/engine/content/images/encoding/OptimizeSettingsScope.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

// Both passes must give back a reference to object 5, so Save reuses the file's object instead of
// making one. The metadata setting may change the dictionary of that object, but neither its
// number nor its data.
TEST(XObjectImageSave, AnUnchangedImageIsItsOwnStream)
{
    ScratchFolder folder("image-save-unchanged");
    PdfBuilder pdf = ImagePage(2, 1);
    // The data is kept as hex text with its closing mark, so a stream that was decoded and packed
    // again would differ from it even if the pixels were equal.
    const std::string data = "ff000000ff00>";
    pdf.SetStream(
        5,
        "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Intent /Perceptual /Metadata 6 0 R /Filter /ASCIIHexDecode",
        data);
    pdf.SetStream(6, "/Type /Metadata /Subtype /XML", "<x/>");
    for (bool removeMetadata : {false, true}) {
        SCOPED_TRACE(removeMetadata ? "images' metadata removed" : "kept as it is");
        // Each pass opens the file afresh, so that what the first save does to the loaded objects
        // cannot reach the second.
        ImageDocument document(folder, pdf);
        const auto image = std::dynamic_pointer_cast<XObjectImage>(
            document.resources.GetResource(CAString("Im0"), ERK_XObject));
        ASSERT_TRUE(image);
        MetadataOptimizeSettings& settings = MetadataOptimizeSettings::Instance();
        // Three switches are set together: optimising as a whole, the metadata group, and images
        // within that group. They are shared by the whole process, not owned by this document.
        OptimizeSettingsBase::SetOptimizeEnabled(removeMetadata);
        settings.SetEnabled(removeMetadata);
        settings.SetImages(removeMetadata);
        const std::unique_ptr<PDFObject> saved = image->Save(document.Repository());
        // The switches go back before the first assertion that follows, because a failed ASSERT
        // returns from the test at once and would leave them on for the tests run after it.
        OptimizeSettingsBase::SetOptimizeEnabled(false);
        settings.SetEnabled(false);
        settings.SetImages(false);
        ASSERT_TRUE(saved);
        EXPECT_EQ(Written(saved.get()), "5 0 R");
        const auto out = folder / "unchanged.pdf";
        SaveWithImage(document, *saved, out);
        EXPECT_EQ(RawStreamData(out, 5), data);
        const std::string dictionary = WrittenImage(out, *saved);
        EXPECT_NE(dictionary.find("/Intent/Perceptual"), std::string::npos) << dictionary;
        // Compares two truths: the entry is absent exactly when removal was asked for. The first
        // pass therefore fails if /Metadata is lost, the second if it stays.
        EXPECT_EQ(dictionary.find("/Metadata") == std::string::npos, removeMetadata) << dictionary;
    }
}

// The changed flag takes Save down the other path: it encodes the samples into a new stream,
// builds a dictionary for it and answers with a reference other than 5 0 R.
TEST(XObjectImageSave, AChangedImageIsWrittenAnewWithItsColourKey)
{
    ScratchFolder folder("image-save-changed");
    PdfBuilder pdf = ImagePage(3, 1);
    // The Mask holds a low and a high bound for each component: red 0 to 255, green 200 to 255,
    // blue 0 to 10. A pixel is keyed out only if all three fit. Green (0, 255, 0) does; red and
    // blue both fail on their green value of 0.
    pdf.SetStream(
        5,
        "/Type /XObject /Subtype /Image /Width 3 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
        "/Intent /Perceptual /Mask [0 255 200 255 0 10]",
        SampleBytes({255, 0, 0, 0, 255, 0, 0, 0, 255}));
    ImageDocument document(folder, pdf);
    const auto image = document.Image();
    ASSERT_TRUE(image);
    // No sample is touched. The flag alone decides that the image is written anew, so the colours
    // can be compared with the first file's.
    image->SetChanged(true);
    const std::unique_ptr<PDFObject> saved = image->Save(document.Repository());
    ASSERT_TRUE(saved);
    EXPECT_NE(Written(saved.get()), "5 0 R");
    // Save clears the flag, so a second save would not count the image as changed, and the filter
    // kind now tells the new encoding: the source stream had no filter.
    EXPECT_FALSE(image->IsChanged());
    EXPECT_EQ(image->GetFilterKind(), FilterType::FlateDecode);
    const auto out = folder / "changed.pdf";
    SaveWithImage(document, *saved, out);
    const std::string dictionary = WrittenImage(out, *saved);
    // The entries come from a dictionary built for the new stream, not copied from the old one:
    // Perceptual in the source has become RelativeColorimetric, and ImageMask and Interpolate are
    // spelled out although the source had neither. The Mask numbers must come through unaltered.
    for (const char* entry : {"/Type/XObject", "/Subtype/Image", "/Width 3", "/Height 1",
                              "/ColorSpace/DeviceRGB", "/BitsPerComponent 8", "/Mask[0 255 200 255 0 10]",
                              "/Intent/RelativeColorimetric", "/ImageMask false", "/Interpolate false"})
        EXPECT_NE(dictionary.find(entry), std::string::npos) << entry << " in " << dictionary;
    const std::vector<ListedImage> listed = ListedIn(out);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].width, 3);
    EXPECT_EQ(listed[0].height, 1);
    EXPECT_EQ(listed[0].colour, "rgb");
    // The written file draws as the first did: green keyed out.
    const Pixels drawn = DrawWritten(folder, out, 3, 1);
    EXPECT_EQ(drawn.At(0, 0), 0xFFFF0000u);
    // White is the page behind the image, seen through the keyed pixel.
    EXPECT_EQ(drawn.At(1, 0), 0xFFFFFFFFu);
    EXPECT_EQ(drawn.At(2, 0), 0xFF0000FFu);
}

// Each case is a picture of two pixels, marked as changed, saved, listed by pdfimages and drawn
// again. Palettes and grey stay what they are, while CMYK is expected to come out as RGB.
TEST(XObjectImageSave, PicturesKeepTheirColoursThroughASave)
{
    ScratchFolder folder("image-save-colours");
    // The expected pixels follow from the samples by hand. In the grey palette <4080>, index 0 is
    // 0x40 and index 1 is 0x80. In the reversed bilevel case 0x40 starts with the bits 0 and 1,
    // which Decode [1 0] turns into white and black. In CMYK, 255 0 0 0 is full cyan, so 00FFFF,
    // and 0 0 0 255 is black.
    struct Case
    {
        std::string name;
        // Appended to the common part of the image dictionary, so it has to supply the colour
        // space and the bit depth.
        std::string entries;
        std::string samples;
        std::string colour; // as pdfimages lists it
        int bits;
        // The two drawn pixels from left to right, as 0xAARRGGBB.
        std::vector<uint32_t> pixels;
    } cases[] = {
        {"palette",
         "/ColorSpace [/Indexed /DeviceRGB 1 <ff00000000ff>] /BitsPerComponent 8",
         SampleBytes({0, 1}),
         "index",
         8,
         {0xFFFF0000u, 0xFF0000FFu}},
        {"grey palette",
         "/ColorSpace [/Indexed /DeviceGray 1 <4080>] /BitsPerComponent 8",
         SampleBytes({0, 1}),
         "gray",
         8,
         {0xFF404040u, 0xFF808080u}},
        {"bilevel reversed",
         "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
         SampleBytes({0x40}),
         "gray",
         1,
         {0xFFFFFFFFu, 0xFF000000u}},
        {"grey",
         "/ColorSpace /DeviceGray /BitsPerComponent 8",
         SampleBytes({0x20, 0xE0}),
         "gray",
         8,
         {0xFF202020u, 0xFFE0E0E0u}},
        {"cmyk",
         "/ColorSpace /DeviceCMYK /BitsPerComponent 8",
         SampleBytes({255, 0, 0, 0, 0, 0, 0, 255}),
         "rgb",
         8,
         {0xFF00FFFFu, 0xFF000000u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder pdf = ImagePage(2, 1);
        pdf.SetStream(5, "/Type /XObject /Subtype /Image /Width 2 /Height 1 " + c.entries, c.samples);
        ImageDocument document(folder, pdf);
        const auto image = document.Image();
        ASSERT_TRUE(image);
        image->SetChanged(true);
        const std::unique_ptr<PDFObject> saved = image->Save(document.Repository());
        ASSERT_TRUE(saved);
        const auto out = folder / "colours.pdf";
        SaveWithImage(document, *saved, out);
        const std::vector<ListedImage> listed = ListedIn(out);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].colour, c.colour);
        // The depth is looked up in the written dictionary, which shows that a one-bit picture is
        // not widened to eight bits on its way through the save.
        EXPECT_NE(WrittenImage(out, *saved).find("/BitsPerComponent " + std::to_string(c.bits)),
                  std::string::npos);
        // Two samples on a page of two by one pixels: each pixel shows one sample, so no scaling
        // can blur the comparison.
        const Pixels drawn = DrawWritten(folder, out, 2, 1);
        EXPECT_EQ(drawn.At(0, 0), c.pixels[0]);
        EXPECT_EQ(drawn.At(1, 0), c.pixels[1]);
    }
}

// A stencil has no colours of its own, so the new stream must again be an ImageMask of one bit
// without a ColorSpace, an entry PDF does not allow beside ImageMask. Written as a grey picture it
// would paint its light parts too.
TEST(XObjectImageSave, AnEditedImageMaskStaysAStencil)
{
    ScratchFolder folder("image-save-mask");
    for (const std::string decode : {"", "/Decode [1 0]"}) {
        SCOPED_TRACE(decode);
        PdfBuilder pdf = ImagePage(4, 1);
        // Four pixels take the high half of the byte: 0x50 gives the bits 0, 1, 0, 1. The low half
        // only pads the row to a whole byte.
        pdf.SetStream(5, "/Type /XObject /Subtype /Image /Width 4 /Height 1 /ImageMask true " + decode,
                      SampleBytes({0x50}));
        ImageDocument document(folder, pdf);
        const auto image = document.Image();
        ASSERT_TRUE(image);
        image->SetChanged(true);
        const std::unique_ptr<PDFObject> saved = image->Save(document.Repository());
        ASSERT_TRUE(saved);
        const auto out = folder / "mask.pdf";
        SaveWithImage(document, *saved, out);
        const std::string dictionary = WrittenImage(out, *saved);
        EXPECT_NE(dictionary.find("/ImageMask true"), std::string::npos) << dictionary;
        EXPECT_NE(dictionary.find("/BitsPerComponent 1"), std::string::npos) << dictionary;
        EXPECT_EQ(dictionary.find("/ColorSpace"), std::string::npos) << dictionary;
        const std::vector<ListedImage> listed = ListedIn(out);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].type, "stencil");
        // Painted (black) where the first file painted.
        const Pixels drawn = DrawWritten(folder, out, 4, 1);
        const bool inverted = !decode.empty();
        for (int x = 0; x < 4; ++x) {
            // Bit 7 is the leftmost pixel, hence the shift by 7 - x. With the default Decode the 0
            // bits paint, at x 0 and 2; with [1 0] the 1 bits do, at x 1 and 3.
            const bool paints = ((0x50 >> (7 - x)) & 1) == (inverted ? 1 : 0);
            EXPECT_EQ(drawn.At(x, 0), paints ? 0xFF000000u : 0xFFFFFFFFu) << x;
        }
    }
}

// A new picture with transparency: its soft mask is written as an 8-bit grey image.
std::shared_ptr<XObjectImage> NewPictureWithAlpha(Repository& repository)
{
    // One opaque red pixel and one blue pixel with alpha 0x80, so the soft mask has both a full
    // and a middle level to keep.
    auto bitmap = Image::Create(2, 1, PixelFormat::Argb32);
    {
        // The lock ends with this block, before the bitmap goes to ImageSamples and the soft mask
        // is made from its pixels.
        ImageBitsLock lock(*bitmap, true);
        lock.Pixels(0)[0] = 0xFFFF0000u;
        lock.Pixels(0)[1] = 0x800000FFu;
    }
    auto image = std::make_shared<XObjectImage>();
    auto samples = std::make_unique<ImageSamples>(bitmap);
    auto softMask = std::make_shared<XObjectImage>();
    // The soft mask is derived from the samples while this function still owns them. Further down
    // they are moved into the picture and the pointer is null.
    softMask->SetSamples(CreateSoftMask(*samples));
    // Neither image is loaded from a dictionary, so the colour space and bit depth have to be set
    // by hand on both.
    softMask->SetColorSpace(repository.GetColorSpaces().GetDeviceGray());
    softMask->SetBitsPerComponent(8);
    image->SetSamples(std::move(samples));
    image->SetColorSpace(repository.GetColorSpaces().GetDeviceRGB());
    image->SetBitsPerComponent(8);
    image->SetSoftMask(softMask);
    return image;
}

// Saving the picture has to write two streams, the colours and the soft mask, tied together by one
// returned object. The small grey image the page starts with is not in the final listing.
TEST(XObjectImageSave, ANewPictureKeepsItsSoftMaskGrey)
{
    ScratchFolder folder("image-save-new");
    PdfBuilder pdf = ImagePage(2, 1);
    pdf.SetStream(5, "/Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                  SampleBytes({0}));
    ImageDocument document(folder, pdf);
    const auto image = NewPictureWithAlpha(document.Repository());
    const std::unique_ptr<PDFObject> saved = image->Save(document.Repository());
    ASSERT_TRUE(saved);
    const auto out = folder / "new.pdf";
    SaveWithImage(document, *saved, out);
    const std::vector<ListedImage> listed = ListedIn(out);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].colour, "rgb");
    EXPECT_EQ(listed[1].type, "smask");
    EXPECT_EQ(listed[1].colour, "gray");
    // The soft mask is found again under the reference it was written as.
    const auto* softMask = ObjectCast<PDFObjectReference>(image->GetSoftMask()->GetReference());
    ASSERT_TRUE(softMask);
    // Once written, the soft mask has a reference of its own, but the save must leave no use of it
    // counted in the repository.
    EXPECT_EQ(document.Repository().GetXObjects().GetUseCount(image->GetSoftMask().get()), 0);
    const Pixels drawn = DrawWritten(folder, out, 2, 1);
    EXPECT_EQ(drawn.At(0, 0), 0xFFFF0000u);
    // Blue at alpha 128 over white leaves red at 255 * (255 - 128) / 255 = 127. The margin of 2
    // allows for rounding in the blend.
    EXPECT_NEAR(static_cast<int>((drawn.At(1, 0) >> 16) & 0xFF), 127, 2);
}

// An image whose encoder fails.
class UnencodableImage : public XObjectImage
{
protected:
    // Returning null whichever encoder is passed makes every encoding attempt fail, while the rest
    // of the save runs as in the base class.
    std::unique_ptr<PDFObjectStream> RunEncoder(const Encoder&) override { return nullptr; }
};

// What Save falls back on depends on where the image came from: one loaded from the file still has
// its old stream to point to, a new one has only its pixels.
TEST(XObjectImageSave, AnImageWhoseEncodingFailsStillReachesTheFile)
{
    ScratchFolder folder("image-save-failing");
    PdfBuilder pdf = ImagePage(2, 1);
    pdf.SetStream(5,
                  "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 "
                  "<ff00000000ff>] /BitsPerComponent 8",
                  SampleBytes({0, 1}));
    // Written as new and changed images are, and by an optimised save that takes them (colour
    // pictures as JPEG).
    for (bool optimized : {false, true}) {
        SCOPED_TRACE(optimized ? "optimised save" : "plain save");
        ImageDocument document(folder, pdf, optimized ? "optimized.pdf" : "plain.pdf");
        // The optional builds the settings scope in the optimised pass alone and keeps it alive
        // until the end of that pass, so it covers the saves of both images below.
        std::optional<OptimizeSettingsScope> settings;
        if (optimized)
            settings.emplace(std::array<ImageOptimizeGroup, 3>{ImageOptimizeGroup{0, 150, 225, 2, 3, 0},
                                                               ImageOptimizeGroup{}, ImageOptimizeGroup{}});
        {
            SCOPED_TRACE("an image of the file: its stream as it was");
            auto image = std::make_shared<UnencodableImage>();
            PDFObjectReference reference(5, 0);
            // Loaded by hand from object 5, because the resources of the document would not give
            // an UnencodableImage.
            image->Load(reference, document.Repository());
            // Without the flag the plain pass would take the path of an unchanged image and give
            // the same 5 0 R without trying to encode.
            image->SetChanged(true);
            // Makes sure that the optimised pass really differs from the plain one; otherwise both
            // would test the same path.
            EXPECT_EQ(image->NeedsOptimizing(), optimized);
            const std::unique_ptr<PDFObject> saved = image->Save(document.Repository());
            ASSERT_TRUE(saved);
            EXPECT_EQ(Written(saved.get()), "5 0 R");
        }
        {
            SCOPED_TRACE("a new image: its pixels as Flate RGB");
            auto image = std::make_shared<UnencodableImage>();
            auto bitmap = Image::Create(2, 1, PixelFormat::Rgb32);
            {
                ImageBitsLock lock(*bitmap, true);
                lock.Pixels(0)[0] = 0xFFFF0000u;
                lock.Pixels(0)[1] = 0xFF0000FFu;
            }
            // The image gets samples and nothing else here: no colour space, no bit depth and no
            // stream in the file that a failed save could refer to.
            image->SetSamples(std::make_unique<ImageSamples>(bitmap));
            EXPECT_EQ(image->NeedsOptimizing(), optimized);
            const std::unique_ptr<PDFObject> saved = image->Save(document.Repository());
            ASSERT_TRUE(saved);
            const auto out = folder / "failing.pdf";
            SaveWithImage(document, *saved, out); // qpdf finds it sound
            const std::vector<ListedImage> listed = ListedIn(out);
            ASSERT_EQ(listed.size(), 1u);
            EXPECT_EQ(listed[0].colour, "rgb");
            const Pixels drawn = DrawWritten(folder, out, 2, 1);
            // The fallback keeps every pixel exactly, in the optimised pass too, where a JPEG
            // could have shifted the colours.
            EXPECT_EQ(drawn.At(0, 0), 0xFFFF0000u);
            EXPECT_EQ(drawn.At(1, 0), 0xFF0000FFu);
        }
    }
}

} // namespace
} // namespace Zelk
