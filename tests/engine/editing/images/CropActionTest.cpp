// Crops and resolution changes of image XObjects done and undone: the picture, its soft mask and
// its colour key follow the record; what is saved after a crop draws the kept area with its own
// transparency, checked by qpdf, pdfimages and drawing the written file; Undo brings back the
// colour space, the depth, the bitmaps and the element's place.
#include <gtest/gtest.h>

#include <functional>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/elements/Vector_Clip_Object.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/images/edit/ImageEditParams.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/images/CropAction.h"
#include "engine/objects/geometry/Rectangle.h"
#include "tests/engine/content/images/ImageSaveSupport.h"
#include "tests/engine/content/images/PdfImagesList.h"
#include "tests/engine/content/images/pictures/PictureFixtures.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/document/pages/PageFixtures.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// A 100 x 50 RGB picture whose pixels tell where they lie (red 2x, green 4y) and an entry for
// its mask: an 8-bit soft mask whose level is x + y, or a colour key.
PdfBuilder PicturePage(const std::string& maskEntry, bool softMask)
{
    PdfBuilder pdf = ImagePage(100, 50);
    std::string samples, levels;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            samples += SampleBytes({2 * x, 4 * y, 0x40});
            levels += static_cast<char>(x + y);
        }
    pdf.SetStream(5,
                  "/Type /XObject /Subtype /Image /Width 100 /Height 50 /ColorSpace /DeviceRGB "
                  "/BitsPerComponent 8 " +
                      maskEntry,
                  samples);
    if (softMask)
        pdf.SetStream(6, "/Type /XObject /Subtype /Image /Width 100 /Height 50 /ColorSpace /DeviceGray "
                         "/BitsPerComponent 8",
                      levels);
    return pdf;
}

const Rectangle kKept = Rectangle::ConstructFromValues(0.25f, 0.1f, 0.75f, 0.9f);
const Matrix kPlaced(100, 0, 0, 50, 0, 0);
// The unit square onto the kept area: x 25 to 75, y (from the bottom) 5 to 45.
const Matrix kCropped(50, 0, 0, 40, 25, 5);

// The record of the crop to kKept of the element placed at kPlaced.
CropParams CropOf(XObjectImage& image, RasterImage& element)
{
    CropParams record;
    record.element = &element;
    record.oldMatrix = kPlaced;
    record.newMatrix = kCropped;
    image.Crop(kKept, record);
    return record;
}

TEST(CropAction, TheSoftMaskIsCutWithThePictureAndUndoRestoresBoth)
{
    ScratchFolder folder("crop-action-smask");
    ImageDocument document(folder, PicturePage("/SMask 6 0 R", true));
    const auto image = document.Image();
    ASSERT_TRUE(image && image->GetSoftMask());
    const std::shared_ptr<XObjectImage> softMask = image->GetSoftMask();
    const std::shared_ptr<ColorSpace> space = image->GetColorSpace();
    const std::shared_ptr<Image> picture = image->GetSamples()->GetImage();
    const std::shared_ptr<Image> levels = softMask->GetSamples()->GetImage();
    RasterImage element(CAString("Im0"), image, document.State(kPlaced));

    const CropParams record = CropOf(*image, element);
    ASSERT_TRUE(record.newBitmap);
    EXPECT_EQ(image->GetWidth(), 100); // nothing changes before the action
    ASSERT_TRUE(record.softMask.newBitmap);
    EXPECT_EQ(record.softMask.newWidth, 50);
    EXPECT_EQ(record.softMask.newHeight, 40);

    CropAction action(record, document.Repository(), 0);
    action.Do(nullptr);
    EXPECT_EQ(image->GetWidth(), 50);
    EXPECT_EQ(image->GetHeight(), 40);
    EXPECT_EQ(image->GetColorSpace()->GetFamily(), ColorSpace::kFamilyDeviceRGB);
    EXPECT_EQ(image->GetBitsPerComponent(), 8);
    EXPECT_TRUE(image->IsChanged());
    EXPECT_EQ(softMask->GetWidth(), 50);
    EXPECT_EQ(softMask->GetHeight(), 40);
    EXPECT_TRUE(softMask->IsChanged());
    EXPECT_EQ(element.GetState().ctm, kCropped);
    EXPECT_FALSE(element.GetCropClip());
    // The kept pixel (25, 5) of the picture (red 50, green 20, at alpha 30: the premultiplied
    // bitmap keeps its colour to a few levels) and of its soft mask, now the top-left one.
    const uint32_t kept = PixelsOf(*image->GetSamples()->GetImage()).At(0, 0);
    EXPECT_EQ(kept >> 24, 30u);
    EXPECT_NEAR(static_cast<int>((kept >> 16) & 0xFF), 50, 4);
    EXPECT_NEAR(static_cast<int>((kept >> 8) & 0xFF), 20, 4);
    EXPECT_EQ(PixelsOf(*softMask->GetSamples()->GetImage()).At(0, 0) & 0xFF, 30u);

    // Written, the picture and its soft mask are both 50 x 40 and draw the kept area with the
    // kept transparency: over white, pixel (x, y) of the page shows picture (25 + x, 5 + y) at
    // alpha (30 + x + y) / 255.
    const std::unique_ptr<PDFObject> saved = image->Save(document.Repository());
    ASSERT_TRUE(saved);
    const auto out = folder / "cropped.pdf";
    SaveWithImage(document, *saved, out);
    const std::vector<ListedImage> listed = ListedIn(out);
    ASSERT_EQ(listed.size(), 2u);
    for (const ListedImage& listedImage : listed) {
        EXPECT_EQ(listedImage.width, 50);
        EXPECT_EQ(listedImage.height, 40);
    }
    EXPECT_EQ(listed[1].type, "smask");
    EXPECT_EQ(listed[1].colour, "gray");
    const Pixels drawn = DrawWritten(folder, out, 50, 40);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{49, 39}, std::pair{20, 10}}) {
        const int alpha = 30 + x + y;
        const int red = (2 * (25 + x) * alpha + 255 * (255 - alpha)) / 255;
        EXPECT_NEAR(static_cast<int>((drawn.At(x, y) >> 16) & 0xFF), red, 3) << x << ", " << y;
    }

    action.Undo(nullptr);
    EXPECT_EQ(image->GetWidth(), 100);
    EXPECT_EQ(image->GetHeight(), 50);
    EXPECT_EQ(image->GetColorSpace(), space);
    EXPECT_EQ(image->GetSamples()->GetImage(), picture);
    EXPECT_EQ(softMask->GetWidth(), 100);
    EXPECT_EQ(softMask->GetSamples()->GetImage(), levels);
    EXPECT_FALSE(softMask->IsChanged());
    EXPECT_EQ(element.GetState().ctm, kPlaced);
    EXPECT_TRUE(element.GetCropClip()); // the crop area is shown again as a clip
    EXPECT_EQ(element.GetCropMatrix(), kPlaced);
    action.Do(nullptr);
    EXPECT_EQ(image->GetWidth(), 50);
    EXPECT_EQ(softMask->GetWidth(), 50);
}

TEST(CropAction, AColourKeyIsKeptAndUndoRestoresTheSpaceAndDepth)
{
    ScratchFolder folder("crop-action-key");
    // A 4-bit grey picture keyed on its darkest levels.
    PdfBuilder pdf = ImagePage(100, 50);
    std::string samples;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; x += 2)
            samples += static_cast<char>(((x / 7) % 16) << 4 | ((x + 1) / 7) % 16);
    pdf.SetStream(5,
                  "/Type /XObject /Subtype /Image /Width 100 /Height 50 /ColorSpace /DeviceGray "
                  "/BitsPerComponent 4 /Mask [0 1]",
                  samples);
    ImageDocument document(folder, pdf);
    const auto image = document.Image();
    ASSERT_TRUE(image);
    const std::shared_ptr<ColorSpace> grey = image->GetColorSpace();
    const std::shared_ptr<Image> picture = image->GetSamples()->GetImage();
    RasterImage element(CAString("Im0"), image, document.State(kPlaced));
    const CropParams record = CropOf(*image, element);
    ASSERT_TRUE(record.newBitmap);
    EXPECT_FALSE(record.softMask.image);
    CropAction action(record, document.Repository(), 0);
    action.Do(nullptr);
    EXPECT_EQ(image->GetBitsPerComponent(), 8);

    const std::unique_ptr<PDFObject> saved = image->Save(document.Repository());
    ASSERT_TRUE(saved);
    const auto out = folder / "keyed.pdf";
    SaveWithImage(document, *saved, out);
    const std::string dictionary = WrittenImage(out, *saved);
    EXPECT_NE(dictionary.find("/Mask[0 17 0 17 0 17]"), std::string::npos) << dictionary;
    EXPECT_NE(dictionary.find("/Width 50"), std::string::npos) << dictionary;
    // Columns 25 to 27 of the picture are level 3 (kept); 28 to 34 level 4.
    const Pixels drawn = DrawWritten(folder, out, 50, 40);
    EXPECT_EQ(drawn.At(0, 0), 0xFF333333u);
    EXPECT_EQ(drawn.At(5, 0), 0xFF444444u);

    action.Undo(nullptr);
    EXPECT_EQ(image->GetColorSpace(), grey);
    EXPECT_EQ(image->GetBitsPerComponent(), 4);
    EXPECT_EQ(image->GetSamples()->GetImage(), picture);
    EXPECT_EQ(image->GetSamples()->GetColorKind(), ImageColorKind::Gray);
    EXPECT_EQ(image->GetWidth(), 100);
}

TEST(ChangeResolutionAction, ResamplesToTheResolutionAndUndoesIt)
{
    ScratchFolder folder("resolution-action");
    ImageDocument document(folder, PicturePage("/SMask 6 0 R", true));
    const auto image = document.Image();
    ASSERT_TRUE(image);
    const std::shared_ptr<Image> picture = image->GetSamples()->GetImage();
    picture->SetResolution(300, 300);
    RasterImage element(CAString("Im0"), image, document.State(kPlaced));
    ResolutionParams record;
    record.element = &element;
    image->Resample(150, 150, record);
    ASSERT_TRUE(record.newBitmap);
    EXPECT_EQ(record.oldResolutionX, 300u);

    ChangeResolutionAction action(record, 0);
    action.Do(nullptr);
    EXPECT_EQ(image->GetWidth(), 50);
    EXPECT_EQ(image->GetHeight(), 25);
    EXPECT_EQ(image->GetSamples()->GetImage()->GetHorizontalResolution(), 150.0f);
    EXPECT_EQ(image->GetSamples()->GetColorKind(), ImageColorKind::Color);
    // The soft mask keeps its proportion to the picture.
    EXPECT_EQ(image->GetSoftMask()->GetWidth(), 50);
    EXPECT_EQ(image->GetSoftMask()->GetHeight(), 25);
    action.Undo(nullptr);
    EXPECT_EQ(image->GetWidth(), 100);
    EXPECT_EQ(image->GetSamples()->GetImage(), picture);
    EXPECT_EQ(picture->GetVerticalResolution(), 300.0f);
    EXPECT_EQ(image->GetSoftMask()->GetWidth(), 100);

    // Nothing to resample: no record, nothing to do.
    XObjectImage empty;
    ResolutionParams none;
    empty.Resample(150, 150, none);
    EXPECT_FALSE(none.newBitmap);
}

} // namespace

TEST(ChangeResolutionAction, APictureWithAlphaKeepsAGreySoftMaskWhenResampledAndCropped)
{
    ScratchFolder folder("resolution-alpha");
    const std::filesystem::path source = OnePagePdf(folder.Path(), "[0 0 200 200]", "");
    // Each edit of the picture inserted from a PNG with alpha: its record's action.
    using Edit = std::function<std::unique_ptr<RollableAction>(Document&, RasterImage&, XObjectImage&)>;
    const struct
    {
        const char* name;
        Edit edit;
    } cases[] = {
        {"resampled to a third",
         [](Document&, RasterImage& element, XObjectImage& image) -> std::unique_ptr<RollableAction> {
             ResolutionParams record;
             record.element = &element;
             const float resolution = image.GetSamples()->GetImage()->GetHorizontalResolution();
             const auto third = static_cast<uint32_t>(resolution / 3);
             image.Resample(third, third, record);
             return ChangeResolutionAction::ConstructIfChanged(record, 0);
         }},
        {"cropped to its left half",
         [](Document& document, RasterImage& element, XObjectImage& image) -> std::unique_ptr<RollableAction> {
             CropParams record;
             record.element = &element;
             image.Crop(Rectangle::ConstructFromValues(0, 0, 0.5f, 1), record);
             record.oldMatrix = element.GetCtm();
             record.newMatrix = Matrix(50, 0, 0, 100, 10, 10);
             return CropAction::ConstructIfChanged(record, *document.GetRepository(), 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingDocument document;
        ASSERT_TRUE(document.Open(source));
        Page& page = *document.GetPage(0);
        std::unique_ptr<RasterImage> inserted =
            page.InsertImageFile(CUString::FromUtf8(PictureFixturePath("picture-alpha.png")));
        ASSERT_TRUE(inserted);
        RasterImage& element = *inserted;
        element.GetState().ctm = Matrix(100, 0, 0, 100, 10, 10);
        page.GetElements().Add(std::move(inserted));
        const auto image = std::dynamic_pointer_cast<XObjectImage>(element.GetXObject());
        ASSERT_TRUE(image);
        ASSERT_TRUE(image->GetSoftMask());
        const int32_t width = image->GetWidth();

        std::unique_ptr<RollableAction> action = c.edit(document, element, *image);
        ASSERT_TRUE(action);
        action->Do(&document);
        const std::filesystem::path out = folder / "edited.pdf";
        ASSERT_EQ(document.Save(WidePath(out), DocumentInfoDefaults{}), Document::kSaved);
        const std::vector<ListedImage> listed = ListImagesAt(out.string());
        ASSERT_EQ(listed.size(), 2u);
        EXPECT_EQ(listed[0].type, "image");
        EXPECT_LT(listed[0].width, width);
        EXPECT_EQ(listed[1].type, "smask");
        EXPECT_EQ(listed[1].colour, "gray");
        EXPECT_EQ(listed[1].width, listed[0].width);
    }
}
