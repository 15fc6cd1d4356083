// Pictures on pages: picture files inserted and saved (what pdfimages lists and extracts of the
// written file), files refused without touching the page, a page made of a picture (its boxes by
// pdfinfo, its drawing by mutool), a form made of one, backgrounds replaced and undone (drawn by
// mutool), and image elements copied into bitmaps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/colour/Color.h"
#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/images/Image.h"
#include "engine/content/images/pictures/PictureFile.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/images/PageBackground.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/objects/resources/Resource.h"
#include "tests/engine/content/images/PdfImagesList.h"
#include "tests/engine/content/images/pictures/PictureFixtures.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/PageCompare.h"
#include "tests/support/RunProcess.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// One page of the media box with the content (none when empty).
fs::path OnePagePdf(const fs::path& folder, const std::string& name, const std::string& mediaBox,
                    const std::string& content)
{
    // Object 4 exists only when there is content, and the page names it under the same condition,
    // so an empty content string gives a page with no /Contents entry rather than a reference to
    // an object that was not written.
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox " + mediaBox +
                         (content.empty() ? "" : " /Contents 4 0 R") + " /Resources << >> >>");
    if (!content.empty())
        pdf.SetStream(4, "", content);
    const fs::path path = folder / name;
    WriteFile(path, pdf.Build("/Root 1 0 R"));
    return path;
}

// Saves with default document information and hands back the code of Save, which the tests compare
// with Document::kSaved before they let another program read the file.
int32_t SaveTo(Document& document, const fs::path& path)
{
    return document.Save(WidePath(path), DocumentInfoDefaults{});
}

// The page drawn by mutool at 72 dpi.
RgbPicture MutoolPage(const fs::path& pdf, const fs::path& png)
{
    // Only page 1 is drawn. At 72 dpi one pixel is one PDF unit, so callers can turn page
    // coordinates into pixel positions without scaling, only with y counted from the top.
    const ProcessResult drawn =
        RunProcess({"mutool", "draw", "-q", "-r", "72", "-o", png.string(), pdf.string(), "1"}, 120);
    // The checks here are EXPECT, since ASSERT cannot be used in a function that returns a value.
    // After a failure the picture is still returned, so callers that index pixels at fixed places
    // check its size first.
    EXPECT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    RgbPicture picture;
    std::string error;
    EXPECT_TRUE(ReadPng(png.string(), picture, error)) << error;
    return picture;
}

// Packs the three bytes as opaque ARGB, the layout of the pattern's pixels without alpha, so that
// both can be compared as single numbers. The position is not checked here.
uint32_t RgbAt(const RgbPicture& picture, int x, int y)
{
    const uint8_t* p = picture.Pixel(x, y);
    return 0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
}

// The straight ARGB pixel over opaque white.
uint32_t OverWhite(uint32_t argb)
{
    // Blends one channel at a time; adding 127 before dividing by 255 rounds to the nearest level.
    // With alpha 128 and a channel of 200: (200 * 128 + 255 * 127 + 127) / 255 = 58112 / 255 =
    // 227. The result is opaque.
    const uint32_t a = argb >> 24;
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (argb >> shift) & 0xFF;
        result |= ((c * a + 255 * (255 - a) + 127) / 255) << shift;
    }
    return result;
}

uint32_t PixelOf(Image& image, int x, int y)
{
    // Takes a lock for this one pixel and reads it as ARGB whatever format the image has. A lock
    // that fails gives 0, which is fully transparent and so shows up as a mismatch against an
    // opaque expected colour.
    ImageBitsLock lock(image, false, PixelFormat::Argb32);
    return lock ? lock.Pixels(y)[x] : 0;
}

size_t XObjectNames(Page& page)
{
    // Counts the names in the page's XObject resources. Comparing the count before and after a
    // refused insertion shows whether a resource was left behind.
    return page.GetResourceDictionary().GetNames(ERK_XObject).size();
}

// For each fixture a blank page is opened anew, the picture is inserted and saved, and the pixels
// pdfimages extracts are compared with the pattern the fixture was made from. The checks therefore
// cover reading the picture format as well as writing the PDF.
TEST(Pictures, EveryFormatIsInsertedAndSavedWithItsColours)
{
    ScratchFolder folder("pictures-insert");
    for (const PictureFixture& fixture : PictureFixtures()) {
        SCOPED_TRACE(fixture.file);
        const fs::path source = OnePagePdf(folder.Path(), "page.pdf", "[0 0 200 100]", "");
        CountingDocument document;
        ASSERT_TRUE(document.Open(source));
        Page* page = document.GetPage(0);
        ASSERT_NE(page, nullptr);
        std::string error;
        // InsertImageFile makes the element and marks the page modified, but the element is not
        // yet among the page's elements: the caller owns it, places it and then adds it.
        std::unique_ptr<RasterImage> element =
            page->InsertImageFile(CUString::FromUtf8(PictureFixturePath(fixture.file)), &error);
        ASSERT_TRUE(element) << error;
        EXPECT_EQ(error, "");
        EXPECT_TRUE(page->IsModified());
        EXPECT_EQ(element->GetName().GetData()[0], 'X');
        // An image fills the unit square, so under this identity matrix it would be drawn one unit
        // wide and high. The next step scales it to 24 x 16 units, one unit a pixel, with its
        // corner at (10, 10).
        EXPECT_EQ(element->GetState().ctm, Matrix(1, 0, 0, 1, 0, 0));
        element->GetState().ctm = Matrix(kPictureWidth, 0, 0, kPictureHeight, 10, 10);
        // Ownership passes to the page here, so element is empty from now on and its matrix had to
        // be set before.
        page->GetElements().Add(std::move(element));

        const fs::path out = folder / "inserted.pdf";
        ASSERT_EQ(SaveTo(document, out), Document::kSaved);
        const std::vector<ListedImage> listed = ListImagesAt(out.string());
        // Alpha is written as a soft mask, an image of its own, so pdfimages lists two entries for
        // a picture with alpha: the colours first, then the mask.
        ASSERT_EQ(listed.size(), fixture.alpha ? 2u : 1u);
        EXPECT_EQ(listed[0].type, "image");
        EXPECT_EQ(listed[0].width, kPictureWidth);
        EXPECT_EQ(listed[0].height, kPictureHeight);
        EXPECT_EQ(listed[0].colour, "rgb");
        if (fixture.alpha) {
            EXPECT_EQ(listed[1].type, "smask");
            EXPECT_EQ(listed[1].colour, "gray");
        }

        // The written picture and its alpha, as pdfimages extracts them.
        const ProcessResult extracted =
            RunProcess({"pdfimages", "-png", out.string(), (folder / "extracted").string()}, 60);
        ASSERT_EQ(extracted.exitCode, 0) << extracted.errorOutput;
        RgbPicture colours, alpha;
        std::string readError;
        ASSERT_TRUE(ReadPng((folder / "extracted-000.png").string(), colours, readError)) << readError;
        if (fixture.alpha) {
            ASSERT_TRUE(ReadPng((folder / "extracted-001.png").string(), alpha, readError)) << readError;
        }
        int wrong = 0;
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x) {
                // The expected pixel carries its alpha in the top byte. The extracted one is put
                // together to match: colours from the first PNG, alpha from any one channel of the
                // grey second PNG, or 255 when the fixture has none.
                const uint32_t expected = PatternPixel(x, y, fixture.alpha);
                uint32_t got = RgbAt(colours, x, y) & 0xFFFFFFu;
                got |= (fixture.alpha ? uint32_t{alpha.Pixel(x, y)[0]} : 255u) << 24;
                // The allowance is the fixture's own tolerance plus one worked out from the
                // expected pixel. The counter is reached only when the colours differ too much, so
                // every wrong pixel is counted but only the first three are printed.
                if (!Near(got, expected, fixture.tolerance + PremultipliedLevels(expected)) && wrong++ < 3)
                    ADD_FAILURE() << "(" << x << ", " << y << "): " << std::hex << got << " for " << expected;
            }
        EXPECT_EQ(wrong, 0);
        // The next fixture extracts under the same names, so files left here could be read in
        // place of its own. Removing a file that does not exist, as the mask of a picture without
        // alpha, is no error.
        fs::remove(folder / "extracted-000.png");
        fs::remove(folder / "extracted-001.png");
    }
}

TEST(Pictures, APastedPaletteBitmapKeepsItsColours)
{
    ScratchFolder folder("pictures-palette");
    CountingDocument document;
    ASSERT_TRUE(document.Open(OnePagePdf(folder.Path(), "page.pdf", "[0 0 200 100]", "")));
    Page* page = document.GetPage(0);
    ASSERT_NE(page, nullptr);
    // The pattern as an 8-bit indexed bitmap of its six colours.
    std::vector<uint32_t> palette;
    // Takes one pixel from each 8 x 8 block of the pattern, three blocks to a row. Block 4, for
    // example, is read at (8, 8), the middle block of the lower row.
    for (int block = 0; block < 6; ++block)
        palette.push_back(PatternPixel((block % 3) * 8, (block / 3) * 8, false));
    const std::shared_ptr<Image> bitmap =
        Image::Create(kPictureWidth, kPictureHeight, PixelFormat::Indexed8, palette);
    {
        // The braces end the lock before InsertImageBitmap reads the bitmap.
        ImageBitsLock lock(*bitmap, true);
        ASSERT_TRUE(lock);
        // The index follows the order in which the palette was filled: pixel (17, 9) gets 1 * 3 +
        // 2 = 5, the last block. Changing one order without the other would swap colours.
        for (int y = 0; y < kPictureHeight; ++y)
            for (int x = 0; x < kPictureWidth; ++x)
                lock.Row(y)[x] = static_cast<uint8_t>((y / 8) * 3 + x / 8);
    }
    std::unique_ptr<RasterImage> element = page->InsertImageBitmap(*bitmap);
    ASSERT_TRUE(element);
    element->GetState().ctm = Matrix(kPictureWidth, 0, 0, kPictureHeight, 10, 10);
    page->GetElements().Add(std::move(element));
    const fs::path out = folder / "palette.pdf";
    ASSERT_EQ(SaveTo(document, out), Document::kSaved);

    const std::vector<ListedImage> listed = ListImagesAt(out.string());
    ASSERT_EQ(listed.size(), 1u);
    // Guards against the palette being lost and the indices written as grey levels. The colour
    // space is not pinned further, as the extracted pixels below decide whether the colours are
    // right.
    EXPECT_NE(listed[0].colour, "gray");
    const ProcessResult extracted =
        RunProcess({"pdfimages", "-png", out.string(), (folder / "x").string()}, 60);
    ASSERT_EQ(extracted.exitCode, 0) << extracted.errorOutput;
    RgbPicture colours;
    std::string error;
    ASSERT_TRUE(ReadPng((folder / "x-000.png").string(), colours, error)) << error;
    ASSERT_EQ(colours.width, kPictureWidth);
    // The comparison is exact, with no tolerance: a palette picture has to come back with the very
    // colours it went in with. The first wrong pixel ends the test.
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            ASSERT_EQ(RgbAt(colours, x, y), PatternPixel(x, y, false)) << x << ", " << y;
}

TEST(Pictures, AFileThatIsNoPictureIsRefusedAndThePageStaysAsItWas)
{
    ScratchFolder folder("pictures-refused");
    // Each case fails at a different point: the file cannot be found, its contents are no picture
    // despite the name, its data ends early, or it decodes to no pixels. The reason is matched as
    // a fragment, so the rest of the message may change freely.
    struct Case
    {
        const char* name;
        std::string path;
        const char* reason; // a part of the error
    } cases[] = {
        {"missing file", (folder / "none.png").string(), "No such file"},
        {"text named .png", PictureFixturePath("not-a-picture.png"), "not a picture"},
        {"truncated PNG", PictureFixturePath("truncated.png"), "PNG"},
        {"0 x 0 BMP", PictureFixturePath("empty.bmp"), "no pixels"},
    };
    // The page has content of its own here, and each case opens the file afresh, so one refusal
    // cannot influence the next.
    const fs::path source = OnePagePdf(folder.Path(), "page.pdf", "[0 0 200 100]", "0 0 1 rg 0 0 50 50 re f");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountingDocument document;
        ASSERT_TRUE(document.Open(source));
        Page* page = document.GetPage(0);
        ASSERT_NE(page, nullptr);
        // Counted before the attempt, so that a picture registered in the resources and then
        // refused would be noticed even if the page were not marked modified.
        const size_t names = XObjectNames(*page);
        std::string error;
        EXPECT_EQ(page->InsertImageFile(CUString::FromUtf8(c.path), &error), nullptr);
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(page->IsModified());
        EXPECT_EQ(XObjectNames(*page), names);
        // Without a place for the reason the refusal is the same.
        EXPECT_EQ(page->InsertImageFile(CUString::FromUtf8(c.path)), nullptr);
        EXPECT_FALSE(page->IsModified());
    }
}

// A 600 x 400 picture of smooth colours: red across, green down.
std::shared_ptr<Image> Gradient(int width, int height)
{
    std::shared_ptr<Image> image = Image::Create(width, height, PixelFormat::Rgb32);
    ImageBitsLock lock(*image, true, PixelFormat::Argb32);
    // Dividing by width - 1 and height - 1 makes the last column and row reach 255 exactly, so
    // both sizes must be at least 2. In a 600 wide picture column 300 gets red 300 * 255 / 599 =
    // 127. Blue stays at 0x80 throughout.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            lock.Pixels(y)[x] = 0xFF000080u | static_cast<uint32_t>(x * 255 / (width - 1)) << 16 |
                                static_cast<uint32_t>(y * 255 / (height - 1)) << 8;
    return image;
}

TEST(Pictures, APictureBecomesTheFirstPageWithAllFiveBoxes)
{
    ScratchFolder folder("pictures-first-page");
    CountingDocument document;
    ASSERT_TRUE(document.Open(OnePagePdf(folder.Path(), "blank.pdf", "[0 0 612 792]", "")));
    const std::shared_ptr<Image> picture = Gradient(600, 400);
    // The page starts as 612 x 792, a size unlike the picture's, so boxes left over from the old
    // page would be seen in the pdfinfo check below.
    ASSERT_TRUE(document.SetFirstPageImage(*picture));
    EXPECT_TRUE(document.GetPage(0)->IsModified());
    // A picture without pixels is refused. As this comes before the save, the checks of the
    // written file also show that the refusal did not disturb the page already set.
    EXPECT_FALSE(document.SetFirstPageImage(*Image::Create(0, 0, PixelFormat::Argb32)));

    const fs::path out = folder / "picture.pdf";
    ASSERT_EQ(SaveTo(document, out), Document::kSaved);
    const ProcessResult info = RunProcess({"pdfinfo", "-box", out.string()}, 60);
    ASSERT_EQ(info.exitCode, 0) << info.errorOutput;
    // pdfinfo prints a box as left, bottom, right and top. With one unit a pixel, the 600 x 400
    // picture has to give 0, 0, 600, 400 for each of the five.
    for (const char* box : {"MediaBox", "CropBox", "BleedBox", "TrimBox", "ArtBox"}) {
        const std::regex line(std::string(box) + R"(:\s+0\.00\s+0\.00\s+600\.00\s+400\.00)");
        EXPECT_TRUE(std::regex_search(info.output, line)) << box << " in\n" << info.output;
    }

    const RgbPicture peer = MutoolPage(out, folder / "picture.png");
    // The source picture is repacked as plain RGB bytes, row by row from the top, so that it can
    // be compared with mutool's drawing of the same size pixel for pixel.
    RgbPicture ours{600, 400, {}};
    {
        ImageBitsLock lock(*picture, false, PixelFormat::Argb32);
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 600; ++x) {
                const uint32_t p = lock.Pixels(y)[x];
                ours.rgb.insert(ours.rgb.end(), {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                                 static_cast<uint8_t>(p)});
            }
    }
    const PageFigures figures = ComparePages(ours, peer);
    EXPECT_TRUE(figures.sizesAgree) << peer.width << " x " << peer.height;
    // The limit is on the overall difference, not on single pixels: small deviations from drawing
    // pass, while a picture that is shifted, flipped or has its channels swapped does not come
    // near it.
    EXPECT_GT(figures.psnr, 35.0);
}

TEST(Pictures, AFormMadeOfAPictureDrawsItOverItsBox)
{
    ScratchFolder folder("pictures-form");
    CountingDocument document;
    ASSERT_TRUE(document.Open(OnePagePdf(folder.Path(), "blank.pdf", "[0 0 200 100]", "")));
    const PictureLoad picture = LoadPictureFile(CUString::FromUtf8(PictureFixturePath("picture.gif")));
    ASSERT_TRUE(picture) << picture.error;
    const std::shared_ptr<XObjectForm> form = document.MakeFormFromImage(*picture.image);
    ASSERT_TRUE(form);
    const Rectangle& box = form->GetBox();
    // The lower corner is taken with min because a PDF rectangle may name its corners in either
    // order.
    EXPECT_EQ(std::min(box.x1, box.x2), 0.0f);
    EXPECT_EQ(std::min(box.y1, box.y2), 0.0f);
    EXPECT_EQ(box.Width(), static_cast<float>(kPictureWidth));
    EXPECT_EQ(box.Height(), static_cast<float>(kPictureHeight));

    // Drawn one unit a pixel, the page's y turned down: the pattern.
    std::shared_ptr<Image> target = Image::Create(kPictureWidth, kPictureHeight, PixelFormat::Argb32);
    CairoCanvas canvas(target);
    canvas.Clear(0xFFFFFFFFu);
    // Maps page height y to row 16 - y, so the top of the form lands on row 0 of the bitmap.
    // Without the flip the two rows of blocks would change places.
    canvas.MatrixRef() = Matrix(1, 0, 0, -1, 0, kPictureHeight);
    DrawContext context;
    context.canvas = &canvas;
    form->Draw(context, GraphicsState(*document.GetRepository()));
    // Samples at 4, 12 and 20 lie in the middle of the 8 x 8 blocks, away from the edges where
    // neighbouring colours may be blended.
    for (int y = 4; y < kPictureHeight; y += 8)
        for (int x = 4; x < kPictureWidth; x += 8)
            EXPECT_TRUE(Near(PixelOf(*target, x, y), PatternPixel(x, y, false), 2))
                << x << ", " << y << ": " << std::hex << PixelOf(*target, x, y);
    EXPECT_EQ(document.MakeFormFromImage(*Image::Create(0, 0, PixelFormat::Argb32)), nullptr);

    // Placed on the page at (10, 10) and saved: the picture within the form, as mutool draws it.
    Page* page = document.GetPage(0);
    ASSERT_NE(page, nullptr);
    // The matrix only moves the form to (10, 10). Unlike a plain image, which fills the unit
    // square, the form already has a box of 24 x 16 units, and scaling it again would enlarge it.
    GraphicsState state(*document.GetRepository());
    state.ctm = Matrix(1, 0, 0, 1, 10, 10);
    page->GetElements().Add(
        std::make_unique<RasterImage>(page->GetResourceDictionary().GetName(form), form, state));
    // The form is added straight to the elements, without the InsertImageFile call that marks the
    // page modified in the other tests, so the mark is set by hand before saving.
    page->SetModified(true);
    const fs::path out = folder / "form.pdf";
    ASSERT_EQ(SaveTo(document, out), Document::kSaved);
    const std::vector<ListedImage> listed = ListImagesAt(out.string());
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].width, kPictureWidth);
    EXPECT_EQ(listed[0].height, kPictureHeight);
    const RgbPicture drawn = MutoolPage(out, folder / "form.png");
    // The row worked out below counts from the bottom of a page 100 pixels high, so it holds only
    // for this height.
    ASSERT_EQ(drawn.height, 100);
    // The page's y turned down: the picture's top row at 100 - 10 - 16 = 74.
    for (int y = 4; y < kPictureHeight; y += 8)
        for (int x = 4; x < kPictureWidth; x += 8)
            EXPECT_TRUE(Near(RgbAt(drawn, 10 + x, 74 + y), PatternPixel(x, y, false), 2)) << x << ", " << y;
}

// The background blocks at the top level of the page, and the colour each fills with.
std::vector<uint32_t> Backgrounds(Page& page)
{
    // The search goes on from the element after the one just found and ends when FindBackground
    // returns null. The colours come out in page order, so a test can compare the whole list and
    // notice a second background as well as a wrong one.
    std::vector<uint32_t> colours;
    for (int32_t index = 0; PageElement* found = page.FindBackground(index); ++index) {
        auto& block = static_cast<BDCElement&>(*found);
        // A background is expected to hold exactly one filled path. A block with other contents,
        // or a path without a fill colour, is entered as 0 rather than left out, so it still
        // counts and fails the comparison.
        const auto* fill = block.Count() == 1 ? dynamic_cast<VectorImage*>(block.At(0)) : nullptr;
        colours.push_back(fill && fill->GetState().fillColor ? fill->GetState().fillColor->ToARGB(1.0f) : 0);
    }
    return colours;
}

TEST(Pictures, ABackgroundReplacesTheOneBeforeUndoablyAndDrawsUnderTheContent)
{
    ScratchFolder folder("pictures-background");
    struct Case
    {
        const char* name;
        std::string mediaBox;
        int originX, originY;
    } cases[] = {
        {"box at the origin", "[0 0 200 100]", 0, 0},
        {"box away from the origin", "[50 40 250 140]", 50, 40},
    };
    // The second box has its corner away from (0, 0), so a background laid from the origin instead
    // of over the box would leave part of the page uncovered.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A blue rectangle in the middle of the page.
        const std::string content = "0 0 1 rg " + std::to_string(c.originX + 70) + " " +
                                    std::to_string(c.originY + 35) + " 60 30 re f";
        // The rectangle moves with the box: for the corner (50, 40) it is drawn at (120, 75).
        // Relative to the box both cases look alike, so the same pixels can be checked in each.
        const fs::path source = OnePagePdf(folder.Path(), "page.pdf", c.mediaBox, content);
        CountingDocument document;
        ASSERT_TRUE(document.Open(source));
        Page* page = document.GetPage(0);
        ASSERT_NE(page, nullptr);
        // Taken before the first background, so that the later counts show exactly one element
        // more, whether after replacing or after undoing.
        const int32_t before = page->GetElements().Count();

        std::unique_ptr<MultipleAction> first = CreateBackgroundAction(*page, 1.0f, 0.5f, 0.0f);
        first->Do(&document);
        // The green component 0.5 becomes 0.5 * 255 = 127.5, cut down to 127, which is 0x7F.
        EXPECT_EQ(Backgrounds(*page), std::vector<uint32_t>{0xFFFF7F00u});
        // This action must be made after the first has been done: the background to be removed is
        // looked up when the action is created, as its count of two steps shows before it runs.
        std::unique_ptr<MultipleAction> second = CreateBackgroundAction(*page, 0.0f, 1.0f, 0.0f);
        EXPECT_EQ(second->Count(), 2); // the first removed, the new one inserted
        second->Do(&document);
        EXPECT_EQ(Backgrounds(*page), std::vector<uint32_t>{0xFF00FF00u});
        EXPECT_EQ(page->GetElements().Count(), before + 1);
        // One Undo takes back both steps, the insertion and the removal, so the orange background
        // returns and the number of elements is unchanged.
        second->Undo(&document);
        EXPECT_EQ(Backgrounds(*page), std::vector<uint32_t>{0xFFFF7F00u});
        EXPECT_EQ(page->GetElements().Count(), before + 1);
        // Done again, so that the file saved below holds the green background, and an action is
        // also shown to work after it has been undone.
        second->Do(&document);
        page->SetModified(true);

        const fs::path out = folder / "background.pdf";
        ASSERT_EQ(SaveTo(document, out), Document::kSaved);
        const RgbPicture drawn = MutoolPage(out, folder / "background.png");
        ASSERT_EQ(drawn.width, 200);
        ASSERT_EQ(drawn.height, 100);
        // Two points lie by opposite corners and one to the left of the rectangle, which covers
        // columns 70 to 130 and rows 35 to 65. Together they show that the background reaches the
        // page's edges.
        for (const auto& [x, y] : {std::pair{2, 2}, std::pair{197, 97}, std::pair{40, 50}})
            EXPECT_EQ(RgbAt(drawn, x, y), 0xFF00FF00u) << x << ", " << y;
        // This point is inside the rectangle: blue here means that the background was drawn before
        // the content and not over it.
        EXPECT_EQ(RgbAt(drawn, 100, 50), 0xFF0000FFu);

        // Read back: one background, first on the page.
        CountingDocument again;
        ASSERT_TRUE(again.Open(out));
        Page* reread = again.GetPage(0);
        ASSERT_NE(reread, nullptr);
        EXPECT_EQ(Backgrounds(*reread), std::vector<uint32_t>{0xFF00FF00u});
        // The search starts at the first element, and index is checked afterwards: still 0, it
        // says that the background precedes everything else on the page after reading back.
        int32_t index = 0;
        EXPECT_NE(reread->FindBackground(index), nullptr);
        EXPECT_EQ(index, 0);
    }
}

TEST(Pictures, ImageCopiesAtOwnSizeAndAsShown)
{
    ScratchFolder folder("pictures-copies");
    // A 3 x 2 RGB inline image and a stencil mask painting its first four pixels red.
    const std::string rgb("\xC8\x1E\x1E\x1E\xA0\x3C\x28\x3C\xC8\xF0\xDC\x50\xFF\xFF\xFF\x14\x14\x14", 18);
    // The mask's single byte 0x0F is 0000 1111 in bits. In a stencil mask a 0 bit paints with the
    // fill colour and a 1 bit leaves the ground alone, hence four red pixels and then four
    // unpainted ones.
    const std::string content = "q 30 0 0 20 10 10 cm BI /W 3 /H 2 /CS /RGB /BPC 8 ID " + rgb +
                                "\nEI Q 1 0 0 rg q 80 0 0 10 10 60 cm BI /W 8 /H 1 /IM true ID \x0F\nEI Q";
    CountingDocument document;
    ASSERT_TRUE(document.Open(OnePagePdf(folder.Path(), "inline.pdf", "[0 0 200 100]", content)));
    Page* page = document.GetPage(0);
    ASSERT_NE(page, nullptr);
    // These pointers are borrowed from the page, which must keep its elements for as long as they
    // are used.
    std::vector<PageElement*> inlines;
    for (int32_t i = 0; i < page->GetElements().Count(); ++i)
        if (page->GetElements().At(i)->GetKind() == kElementInlineImage)
            inlines.push_back(page->GetElements().At(i));
    ASSERT_EQ(inlines.size(), 2u);

    const std::shared_ptr<Image> colours = Page::CopyImageAtOwnSize(*inlines[0]);
    ASSERT_TRUE(colours);
    ASSERT_EQ(colours->GetWidth(), 3u);
    ASSERT_EQ(colours->GetHeight(), 2u);
    for (int i = 0; i < 6; ++i) {
        // Three bytes a pixel, from the top left: i = 3 is pixel (0, 1) with bytes F0 DC 50,
        // expected as 0xFFF0DC50. The matrix in the content, 30 x 20 units, has no part in the
        // copy.
        const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) + 3 * i;
        EXPECT_EQ(PixelOf(*colours, i % 3, i / 3),
                  0xFF000000u | uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2])
            << i;
    }
    const std::shared_ptr<Image> stencil = Page::CopyImageAtOwnSize(*inlines[1]);
    ASSERT_TRUE(stencil);
    ASSERT_EQ(stencil->GetWidth(), 8u);
    // Pixels the mask does not paint come out white, not transparent, because the copy is laid
    // over white.
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(PixelOf(*stencil, x, 0), x < 4 ? 0xFFFF0000u : 0xFFFFFFFFu) << x;

    // A picture with alpha at its own size: its pixels over white, wherever it is placed.
    std::unique_ptr<RasterImage> picture =
        page->InsertImageFile(CUString::FromUtf8(PictureFixturePath("picture-alpha.png")));
    ASSERT_TRUE(picture);
    // A matrix of 5 x 7 units, unlike the picture's 24 x 16 pixels, makes sure that the size of
    // the copy comes from the picture and not from its placement.
    picture->GetState().ctm = Matrix(5, 0, 0, 7, 100, 3);
    const std::shared_ptr<Image> own = Page::CopyImageAtOwnSize(*picture);
    ASSERT_TRUE(own);
    ASSERT_EQ(own->GetWidth(), static_cast<uint32_t>(kPictureWidth));
    ASSERT_EQ(own->GetHeight(), static_cast<uint32_t>(kPictureHeight));
    for (int y = 0; y < kPictureHeight; ++y)
        for (int x = 0; x < kPictureWidth; ++x)
            ASSERT_TRUE(Near(PixelOf(*own, x, y), OverWhite(PatternPixel(x, y, true)), 1))
                << x << ", " << y << ": " << std::hex << PixelOf(*own, x, y);

    // Turned by 90 degrees at twice its size: 32 wide and 48 high, its top row along the left
    // edge from the bottom up.
    picture->GetState().ctm = Matrix(0, 2 * kPictureWidth, -2 * kPictureHeight, 0, 100, 20);
    // The matrix sends the unit square's (x, y) to (100 - 32y, 20 + 48x), so the picture covers 68
    // to 100 across and 20 to 68 up. Its top edge, y = 1, falls on the left side at 68. The copy
    // has one pixel a unit.
    const std::shared_ptr<Image> shown = page->CopyImageAsShown(*picture);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetWidth(), static_cast<uint32_t>(2 * kPictureHeight));
    EXPECT_EQ(shown->GetHeight(), static_cast<uint32_t>(2 * kPictureWidth));
    // The top-left block (red) at the bottom left, the top-right block (blue) at the top left,
    // the bottom-left block (yellow) at the bottom right.
    EXPECT_TRUE(Near(PixelOf(*shown, 8, 40), OverWhite(PatternPixel(0, 0, true)), 3));
    // Blocks are shown at 16 x 16, so 8, 24 and 40 are their centres. Here pixel (8, 8) is page
    // point (76, 60), which goes back to x = 40 / 48 and y = 24 / 32 in the unit square: the
    // right-hand block of the upper row.
    EXPECT_TRUE(Near(PixelOf(*shown, 8, 8), OverWhite(PatternPixel(23, 0, true)), 3));
    EXPECT_TRUE(Near(PixelOf(*shown, 24, 40), OverWhite(PatternPixel(0, 15, true)), 3));

    // Elements that are no images give nothing.
    VectorImage path(GraphicsState(*document.GetRepository()));
    // Both ways of copying answer null for a path, so a caller can pass an element of another kind
    // and test the result.
    EXPECT_EQ(Page::CopyImageAtOwnSize(path), nullptr);
    EXPECT_EQ(page->CopyImageAsShown(path), nullptr);
}

} // namespace
