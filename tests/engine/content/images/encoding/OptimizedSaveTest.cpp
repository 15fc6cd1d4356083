// Images written by an optimised save: which images it takes, the colour space and filter each
// colour kind's group gives them (a grey picture as JPEG is written as RGB), downsampling by the
// threshold. (An encoder that fails: XObjectImageSaveTest.)
#include <gtest/gtest.h>

#include "engine/content/images/Image.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/content/images/ImageSaveSupport.h"
#include "tests/engine/content/images/encoding/EncodingSupport.h"
#include "tests/engine/content/images/encoding/OptimizeSettingsScope.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The group of a kind: downsampling method, target, threshold, compression, quality, tiles.
ImageOptimizeGroup Group(int32_t method, int32_t target, int32_t threshold, int32_t compression,
                         int32_t quality = 3, int32_t tileSize = 0)
{
    // The values go over by position, so the parameters must stay in the order ImageOptimizeGroup
    // takes them.
    return {method, target, threshold, compression, quality, tileSize};
}

// The group for the kinds a case leaves alone; an image whose kind has it is expected not to need
// optimizing.
const ImageOptimizeGroup kUntouched{};

// A smooth 8-bit picture of the width and height, grey (one component) or RGB.
std::string Shading(int width, int height, int components)
{
    std::string samples;
    // Rows run top to bottom with the components of a pixel side by side and no padding. The terms
    // stay below 150 and 60 and reach at most 40, so a sample is at most 149 + 59 + 40 = 248 and
    // never wraps round in its byte, which would put a hard edge into the smooth picture.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < components; ++k)
                samples += static_cast<char>(x * 150 / width + y * 60 / height + k * 20);
    return samples;
}

// The picture is object 5, the number the test of the kinds compares the saved object with. The
// entries must describe the samples as they are, since no filter is added here.
PdfBuilder PicturePage(int width, int height, const std::string& entries, const std::string& samples)
{
    PdfBuilder pdf = ImagePage(width, height);
    pdf.SetStream(5,
                  "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                      std::to_string(height) + " " + entries,
                  samples);
    return pdf;
}

// One image object is asked throughout, so its answer has to follow the settings in force at each
// call.
TEST(OptimizedSave, WhichImagesItTakes)
{
    ScratchFolder folder("optimized-which");
    ImageDocument document(folder, PicturePage(4, 2, "/ColorSpace /DeviceGray /BitsPerComponent 8", Shading(4, 2, 1)));
    const auto image = document.Image();
    ASSERT_TRUE(image);
    EXPECT_FALSE(image->NeedsOptimizing()); // no optimised save
    {
        // The group that asks for something is in the colour place, which a grey image must not
        // use.
        OptimizeSettingsScope settings({Group(0, 150, 225, 2), kUntouched, kUntouched});
        EXPECT_FALSE(image->NeedsOptimizing()); // the grey group asks nothing
    }
    // Either request is enough by itself: downsampling with the encoding kept, or a new encoding
    // without downsampling.
    for (const ImageOptimizeGroup& grey : {Group(3, 150, 225, 0), Group(0, 150, 225, 3)}) {
        OptimizeSettingsScope settings({kUntouched, grey, kUntouched});
        EXPECT_TRUE(image->NeedsOptimizing());
        // The image settings' own switch is enough to stop it while the general optimize switch
        // stays on. The scope puts both back at the end of each round.
        ImageOptimizeSettings::Instance().SetEnabled(false);
        EXPECT_FALSE(image->NeedsOptimizing());
    }
}

TEST(OptimizedSave, EachKindIsWrittenByItsGroup)
{
    ScratchFolder folder("optimized-kinds");
    struct Case
    {
        const char* name;
        std::string entries;
        std::string samples;
        // In the order colour, grey, bilevel. Each case fills only the place of its own kind, so a
        // group taken from another place shows up as a missing save or a wrong filter.
        std::array<ImageOptimizeGroup, 3> groups;
        const char* filter;
        const char* space;  // in the written dictionary
        const char* listed; // pdfimages' colour and encoding
    } cases[] = {
        {"grey as JPEG is RGB", "/ColorSpace /DeviceGray /BitsPerComponent 8", Shading(40, 30, 1),
         {kUntouched, Group(0, 150, 225, 2), kUntouched}, "/DCTDecode", "/ColorSpace/DeviceRGB", "rgb jpeg"},
        {"grey as JPEG 2000 is RGB", "/ColorSpace /DeviceGray /BitsPerComponent 8", Shading(40, 30, 1),
         {kUntouched, Group(0, 150, 225, 1, 4, 128), kUntouched}, "/JPXDecode", "/ColorSpace/DeviceRGB",
         "rgb jpx"},
        {"grey as Flate stays grey", "/ColorSpace /DeviceGray /BitsPerComponent 8", Shading(40, 30, 1),
         {kUntouched, Group(0, 150, 225, 3), kUntouched}, "/FlateDecode", "/ColorSpace/DeviceGray", "gray image"},
        // Kept encodings are taken when the group downsamples (below its threshold: nothing).
        {"colour kept: unfiltered data become Flate", "/ColorSpace /DeviceRGB /BitsPerComponent 8",
         Shading(40, 30, 3), {Group(3, 150, 225, 0), kUntouched, kUntouched}, "/FlateDecode",
         "/ColorSpace/DeviceRGB", "rgb image"},
        {"colour as JPEG", "/ColorSpace /DeviceRGB /BitsPerComponent 8", Shading(40, 30, 3),
         {Group(0, 150, 225, 2, 3), kUntouched, kUntouched}, "/DCTDecode", "/ColorSpace/DeviceRGB", "rgb jpeg"},
        {"bilevel kept is Flate", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
         std::string(40 / 8 * 30, '\x0F'), {kUntouched, kUntouched, Group(3, 300, 450, 0)}, "/FlateDecode",
         "/BitsPerComponent 1", "index image"},
        {"bilevel as RunLength", "/ColorSpace /DeviceGray /BitsPerComponent 1",
         std::string(40 / 8 * 30, '\x0F'), {kUntouched, kUntouched, Group(0, 300, 450, 4)}, "/RunLengthDecode",
         "/BitsPerComponent 1", "index image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDocument document(folder, PicturePage(40, 30, c.entries, c.samples));
        const auto image = document.Image();
        ASSERT_TRUE(image);
        // Drawn from the source file before any optimizing, as the measure for the written
        // picture.
        const Pixels before = DrawWritten(folder, document.path, 40, 30);
        std::unique_ptr<PDFObject> saved;
        {
            // The scope covers Save alone, so writing the file and drawing it run under the
            // restored settings.
            OptimizeSettingsScope settings(c.groups);
            saved = image->Save(document.Repository());
        }
        ASSERT_TRUE(saved);
        // A reference back to object 5 would mean that the original picture was kept.
        EXPECT_NE(Written(saved.get()), "5 0 R");
        const auto out = folder / "optimized.pdf";
        SaveWithImage(document, *saved, out);
        const std::string dictionary = WrittenImage(out, *saved);
        EXPECT_NE(dictionary.find(c.space), std::string::npos) << dictionary;
        const std::vector<ListedImage> listed = ListedIn(out);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].colour + " " + listed[0].encoding, c.listed);
        EXPECT_EQ(RunProcess({"qpdf", "--show-object=" + std::to_string(listed[0].object), out.string()}, 60)
                      .output.find(c.filter) != std::string::npos,
                  true);
        // The written picture draws as the first did, within the loss of its encoding.
        const Pixels after = DrawWritten(folder, out, 40, 30);
        std::vector<uint8_t> a, b;
        // Shifts 0, 8 and 16 pick blue, green and red; alpha is left out of the comparison.
        for (size_t i = 0; i < before.argb.size(); ++i)
            for (int shift : {0, 8, 16}) {
                a.push_back(static_cast<uint8_t>(before.argb[i] >> shift));
                b.push_back(static_cast<uint8_t>(after.argb[i] >> shift));
            }
        // For a peak of 255, 25 dB is a root mean square error of about 14 levels. The lossless
        // cases share this floor.
        EXPECT_GE(Psnr(a, b), 25.0);
    }
}

TEST(OptimizedSave, DownsamplesOnlyAboveTheThreshold)
{
    ScratchFolder folder("optimized-downsample");
    // With a target of 150 and a threshold of 225, 300 dpi is above the threshold and gives 60 *
    // 150 / 300 = 30 pixels across. 200 dpi is above the target but below the threshold, so the
    // width stays 60.
    for (const auto& [dpi, width] : {std::pair{300.0f, 30}, std::pair{200.0f, 60}}) {
        SCOPED_TRACE(dpi);
        ImageDocument document(folder, PicturePage(60, 40, "/ColorSpace /DeviceRGB /BitsPerComponent 8",
                                                   Shading(60, 40, 3)));
        const auto image = document.Image();
        ASSERT_TRUE(image);
        // The resolution is set on the decoded image in memory, before Save; it is all that
        // differs between the two rounds.
        image->GetSamples()->GetImage()->SetResolution(dpi, dpi);
        std::unique_ptr<PDFObject> saved;
        {
            // Compression 3 asks for a new encoding as well, so the picture at 200 dpi is still
            // saved although it is not downsampled.
            OptimizeSettingsScope settings({Group(3, 150, 225, 3), kUntouched, kUntouched});
            saved = image->Save(document.Repository());
        }
        ASSERT_TRUE(saved);
        // The image object itself reports the new size after Save, not only the written file.
        EXPECT_EQ(image->GetWidth(), width);
        const auto out = folder / "downsampled.pdf";
        SaveWithImage(document, *saved, out);
        const std::vector<ListedImage> listed = ListedIn(out);
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].width, width);
        // The source is 60 x 40, so the height is two thirds of the width: 20 for 30, 40 for 60,
        // both without a remainder.
        EXPECT_EQ(listed[0].height, width * 2 / 3);
    }
}

} // namespace
