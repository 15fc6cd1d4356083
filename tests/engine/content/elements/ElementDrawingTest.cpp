/*
 * Tests what page elements paint and what they write. A content string goes through PagePdf into a
 * file in a scratch folder; LoadedPage loads that file into a tree of elements, Draw paints the
 * tree, and mutool draws the same file from disk as the reference. The page size and the
 * resolution are shared constants, so that both pictures can be set pixel against pixel. Two tests
 * put clips together by hand instead, to count how often a clip is applied and to read the colour
 * of its highlight. The writing test turns a loaded tree back into operators, reads them again and
 * saves them into the page.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <regex>
#include <string>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/colour/Color.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/Vector_Clip_Object.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/images/Image.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/engine/content/canvas/FakeDevice.h"
#include "tests/engine/content/canvas/PeerPictures.h"
#include "tests/engine/content/elements/ElementsTestSupport.h"
#include "tests/engine/content/operators/OperatorTestSupport.h"
#include "tests/support/ContentPictures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PdfBuilder.h"

// Page content loaded into elements and drawn on an image canvas under the page's device matrix,
// beside mutool's drawing of the same page; the tree written back into the page and the file
// checked by qpdf and drawn by mutool again.

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr int kPageWidth = 120;
constexpr int kPageHeight = 90;
// At 144 dpi a point is two pixels, so the page of 120 by 90 points becomes a picture of 240 by
// 180.
constexpr int kDpi = 144;

// Paths by every construction operator, fills by both rules, dashes, caps and joins, clips by W
// and W* (with n and with f), opacity through ExtGStates, all inside marked content and under
// CTMs.
const char* const kContent =
    "/Artifact <</Type /Pagination>> BDC 0.9 0.9 0.2 rg 4 4 112 82 re f EMC "
    "q 1 0 0 1 8 50 cm 1 0 0 rg 0 0 m 30 0 l 30 30 l 0 30 l h 8 8 m 22 8 l 22 22 l 8 22 l h f* Q "
    "q 1 0 0 1 44 50 cm 0 0 1 rg 0 0 m 30 0 l 30 30 l 0 30 l h 8 8 m 22 8 l 22 22 l 8 22 l h f Q "
    "/Span BMC 0 0.5 0 RG 3 w 1 J 1 j [6 3] 0 d 82 52 m 110 52 l 110 80 l S EMC "
    "q 2 0 0 2 4 4 cm 0 g 0.5 w [] 0 d 0 0 m 5 15 10 15 15 0 c 20 10 25 10 v 30 0 30 10 35 10 y s Q "
    "q 70 6 40 30 re W n /G1 gs 0 0.6 0.6 rg 60 0 30 50 re f Q "
    "q 10 10 m 40 10 l 40 40 l 10 40 l h 20 20 m 30 20 l 30 30 l 20 30 l h W* f "
    "/G2 gs 1 0 1 rg 0 0 60 60 re f 1 0 0 RG 2 w 0 0 m 60 60 l S Q";

std::string PagePdf(const std::string& content)
{
    ContentPageLayout layout;
    layout.width = kPageWidth;
    layout.height = kPageHeight;
    layout.content = content;
    // The object numbers here must agree with those of the objects below. G1 sets the fill opacity
    // alone; G2 gives fill and stroke different values, 0.4 and 0.7, so that a mix-up of the two
    // shows in the picture.
    layout.resources = "<< /ExtGState << /G1 5 0 R /G2 6 0 R >> >>";
    layout.objects = {{5, "<< /Type /ExtGState /ca 0.5 >>"}, {6, "<< /Type /ExtGState /ca 0.4 /CA 0.7 >>"}};
    return ContentPagePdf(layout);
}

// The page of an open file with its resources and its content loaded into elements.
struct LoadedPage : LoadedContentPage
{
    explicit LoadedPage(const std::filesystem::path& path) : LoadedContentPage(path) { Load(); }
};

// The default cull rectangle is empty and leaves nothing out: in the cull test, the draw without
// one applies the clips of both squares.
Picture Draw(PageElement& root, const std::atomic<bool>* stop = nullptr,
             Rectangle cull = Rectangle::ConstructFromValues(0, 0, 0, 0))
{
    return DrawElementsPicture(root, kPageWidth, kPageHeight, kDpi, stop, cull);
}

Picture MutoolPicture(const std::filesystem::path& pdf)
{
    // The qualification is needed: inside this namespace the plain name finds the function of one
    // argument declared here, which hides the one in ZelkTest.
    return ZelkTest::MutoolPicture(pdf, kDpi);
}

void ExpectSamePicture(const Picture& ours, const Picture& theirs, const std::string& name)
{
    std::string where;
    const int unmatched = UnmatchedPixels(ours, theirs, name, where);
    EXPECT_EQ(unmatched, 0) << name << ": see " << where;
}

TEST(ElementDrawing, PathsClipsAndOpacityMatchMutool)
{
    ScratchFolder folder("elements-draw");
    const auto pdf = folder / "page.pdf";
    WriteFile(pdf, PagePdf(kContent));
    LoadedPage page(pdf);
    // Nine at the root: the Artifact block, the f* path, the f path, the Span block, the path
    // closed by s, the fill under G1, the W* path, and the fill and the stroke under G2. A marked
    // block counts as one whatever it holds, and the path ended by n adds no element.
    ASSERT_EQ(page.root.Count(), 9);
    ExpectSamePicture(Draw(page.root), MutoolPicture(pdf), "elements-page");
}

TEST(ElementDrawing, AStopFlagSetBeforeDrawingLeavesTheCanvasUntouched)
{
    ScratchFolder folder("elements-stop");
    const auto pdf = folder / "page.pdf";
    WriteFile(pdf, PagePdf(kContent));
    LoadedPage page(pdf);
    std::atomic<bool> stop{true};
    // The image is cleared to white before the tree is drawn, so an untouched canvas reads back as
    // 255 in every byte.
    const Picture picture = Draw(page.root, &stop);
    for (uint8_t byte : picture.bytes)
        ASSERT_EQ(byte, 255);
}

// A clip that counts how often it is applied.
class CountingClip : public CClip_Object
{
public:
    CountingClip() : CClip_Object(kPathClip) {}
    // Counts and sets no clip on the canvas, so a square missing from a picture was left out by
    // the culling and not by this clip.
    void Apply(const DrawContext&) override { ++applied; }
    void Highlight(const DrawContext&) override {}
    void WriteContent(OperatorList&, PageRepository&, CPDF_File&, std::unique_ptr<CText_Params>&) override {}
    int applied = 0;
};

TEST(ElementDrawing, AnElementOutsideTheCullRectangleIsNeitherDrawnNorClipped)
{
    ScratchFolder folder("elements-cull");
    const auto pdf = folder / "page.pdf";
    // Two squares, left and right, each under a clip that lets everything through.
    WriteFile(pdf, PagePdf("0 0 1 rg 10 10 30 30 re f 1 0 0 rg 80 10 30 30 re f"));
    LoadedPage page(pdf);
    ASSERT_EQ(page.root.Count(), 2);
    // One clip object stands in both lists, so its count adds up over the two elements.
    auto clip = std::make_shared<CountingClip>();
    for (int i = 0; i < 2; ++i) {
        auto list = std::make_shared<ClipList>();
        list->Add(clip);
        static_cast<GraphicsObject*>(page.root.At(i))->GetState().clipList = list;
    }
    const Picture whole = Draw(page.root);
    EXPECT_EQ(clip->applied, 2);
    // The left half of the page only.
    const Picture culled = Draw(page.root, nullptr, Rectangle::ConstructFromValues(0, 90, 60, 0));
    // The left square spans x 10 to 40 and meets the cull rectangle, which ends at 60; the right
    // one starts at 80. The count going from 2 to 3 shows that the right square was passed over
    // before its clip was applied.
    EXPECT_EQ(clip->applied, 3);
    auto pixel = [](const Picture& picture, int x, int y) {
        const uint8_t* p = &picture.bytes[(static_cast<size_t>(y) * picture.width + x) * 3];
        return uint32_t{p[0]} << 16 | uint32_t{p[1]} << 8 | p[2];
    };
    // Picture rows count from the top, page coordinates from the bottom: y 25 is row (90 - 25) x
    // 144 / 72 = 130. In the same way x 25 and x 95 are columns 50 and 190, the middles of the two
    // squares.
    const int row = (kPageHeight - 25) * kDpi / 72;
    EXPECT_EQ(pixel(whole, 25 * kDpi / 72, row), 0x0000FFu);
    EXPECT_EQ(pixel(whole, 95 * kDpi / 72, row), 0xFF0000u);
    EXPECT_EQ(pixel(culled, 25 * kDpi / 72, row), 0x0000FFu);
    EXPECT_EQ(pixel(culled, 95 * kDpi / 72, row), 0xFFFFFFu);
}

TEST(ElementDrawing, AClipHighlightsItsAreaInTranslucentRed)
{
    StateDocument document;
    GraphicsState state = document.DefaultState();
    // The shift by 4 makes the square from 0 to 8 cover x 4 to 12 on the canvas, so pixel 8 lies
    // inside it and pixels 2 and 13 on either side.
    state.ctm = Matrix(1, 0, 0, 1, 4, 0);
    auto path = std::make_shared<VectorImage>(state);
    for (const auto& op : Parse("0 0 8 8 re"))
        path->AddElement(*op);
    auto list = std::make_shared<ClipList>();
    list->Add(std::make_shared<CVector_Clip_Object>(path));
    std::shared_ptr<Image> image = Image::Create(16, 8, PixelFormat::Argb32);
    {
        // The canvas and its context end with this block, before the pixels of the image are read.
        CairoCanvas canvas(image);
        DrawContext context{&canvas};
        list->Highlight(context);
    }
    // The expected red worked out: 0xA0 is 160 and 0x33 is 51, and 160 x 51 / 255 = 32, which is
    // 0x20.
    CairoSurface surface = image->GetSurface();
    // Premultiplied: alpha 0x33 and the red channel 0xA0 scaled by it.
    EXPECT_EQ(Zelk::Test::PixelAt(surface.get(), 8, 4), 0x33200202u);
    EXPECT_EQ(Zelk::Test::PixelAt(surface.get(), 2, 4), 0u);
    EXPECT_EQ(Zelk::Test::PixelAt(surface.get(), 13, 4), 0u);
}

TEST(ElementWriting, ATreeWrittenAndReadAgainGivesEqualElementsAndTheSamePage)
{
    ScratchFolder folder("elements-write");
    const auto original = folder / "page.pdf";
    WriteFile(original, PagePdf(kContent));
    LoadedPage page(original);

    OperatorList operators;
    GraphicsStateStack stack;
    page.root.WriteContent(operators, *page.resources, stack, page.open->file);
    // Takes the stack as the writing left it and the same operator list, so it has to come after
    // the whole tree and before the text is taken.
    GraphicsState::CloseLevels(operators, stack);
    const std::string content = Written(operators);

    // Read again: the same elements, and the same text when written once more.
    PageElementSequence again;
    int32_t index = 0;
    // The written operators name ExtGStates by their names in page.resources, so the reading has
    // to look them up in that same object.
    again.LoadContent(Parse(content), *page.resources, page.open->file, index);
    ASSERT_EQ(again.Count(), page.root.Count());
    // A std::function, because the lambda calls itself for nested blocks and could not do so
    // through an auto variable.
    std::function<void(const PageElementSequence&, const PageElementSequence&)> compare =
        [&](const PageElementSequence& a, const PageElementSequence& b) {
            // A failed ASSERT leaves just this call of the lambda; the calls around it and the
            // rest of the test go on.
            ASSERT_EQ(a.Count(), b.Count());
            for (int32_t i = 0; i < a.Count(); ++i) {
                ASSERT_EQ(a.At(i)->GetKind(), b.At(i)->GetKind()) << i;
                if (a.At(i)->IsMarkedBlock()) {
                    compare(static_cast<const PageElementSequence&>(*a.At(i)),
                            static_cast<const PageElementSequence&>(*b.At(i)));
                    continue;
                }
                // The content holds nothing but paths and blocks, so whatever is not a block must
                // be a VectorImage. Point elements added to kContent would fail the check below.
                const auto* x = dynamic_cast<const VectorImage*>(a.At(i));
                const auto* y = dynamic_cast<const VectorImage*>(b.At(i));
                ASSERT_TRUE(x && y);
                // The clip a path sets is written with the clip list, not with the path.
                EXPECT_EQ(x->GetPaintCode(), y->GetPaintCode()) << i;
                EXPECT_TRUE(x->GetPath()->Equals(*y->GetPath())) << i;
                EXPECT_TRUE(x->GetState().ctm == y->GetState().ctm) << i;
                EXPECT_EQ(x->GetState().fillAlpha, y->GetState().fillAlpha) << i;
                EXPECT_EQ(x->GetState().strokeAlpha, y->GetState().strokeAlpha) << i;
                EXPECT_EQ(x->GetState().dashArray, y->GetState().dashArray) << i;
                EXPECT_EQ(x->GetState().lineWidth, y->GetState().lineWidth) << i;
                EXPECT_TRUE(x->GetState().fillColor->IsEqual(y->GetState().fillColor)) << i;
                // Compares just whether a clip list is there. What the lists hold is covered by
                // the comparison of the two written texts further down.
                EXPECT_EQ(x->GetState().clipList != nullptr, y->GetState().clipList != nullptr) << i;
            }
        };
    compare(page.root, again);
    OperatorList rewritten;
    GraphicsStateStack secondStack;
    again.WriteContent(rewritten, *page.resources, secondStack, page.open->file);
    GraphicsState::CloseLevels(rewritten, secondStack);
    // New ExtGStates get new names each time.
    const std::regex stateName("/Gs[0-9]+ gs");
    // For example, /Gs1 gs and /Gs7 gs both become /Gs gs, so texts that differ in these numbers
    // alone compare as equal.
    const std::string first = std::regex_replace(content, stateName, "/Gs gs");
    const std::string second = std::regex_replace(Written(rewritten), stateName, "/Gs gs");
    EXPECT_EQ(TextDifference(second, first), std::string::npos) << second << "\n" << first;

    // Into the page, saved: qpdf finds a sound file, mutool draws what it drew before.
    auto stream = std::make_shared<PDFObjectStream>();
    stream->SetData(content);
    std::shared_ptr<PDFObjectReference> contents = page.open->file.Add_Object(stream);
    page.page->Set(CAString("Contents"), *contents);
    // The new content uses names that were made while it was written, so the resources must be
    // saved into the page along with the stream; the old dictionary would have no entry for them.
    page.page->Set(CAString("Resources"), page.resources->Save());
    page.open->file.MarkChanged(3);
    const auto saved = folder / "saved.pdf";
    ASSERT_TRUE(SaveFile(page.open->file, saved));
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    // Both pictures come from mutool, so a difference here lies in what was written and not in how
    // the elements are drawn.
    ExpectSamePicture(MutoolPicture(saved), MutoolPicture(original), "elements-saved");
}

} // namespace
