// One header/footer block: the pages its mode applies to, its images and text runs, its bounds,
// hit tests of its content and of its frame, and the frame as drawn on a cairo canvas.
#include <gtest/gtest.h>

#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/images/Image.h"
#include "engine/editing/text/TextBlockVector.h"
#include "tests/engine/editing/headers/HeaderBlockFixture.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Each test gets its own instance, and with it a freshly written six-page document and a manager
// to which it has added no block yet. Blocks made by AddBlock belong to the manager, so the
// references the tests hold stay good after the unique_ptr has been moved into its list.
struct ColontitleTest : ::testing::Test, HeaderBlockFixture
{
    // The fixture's constructor can only record whether the document opened, since ASSERT macros
    // need a void function. A fatal failure here keeps the test body from running on pages that do
    // not exist.
    void SetUp() override { ASSERT_TRUE(opened); }
};

// Reads one pixel under a lock of its own. A failed lock gives 0, which is fully transparent and
// so matches none of the opaque colours expected below.
uint32_t PixelOf(Image& image, int x, int y)
{
    ImageBitsLock lock(image, false, PixelFormat::Argb32);
    return lock ? lock.Pixels(y)[x] : 0;
}

// The tolerance holds for each of the four 8-bit channels by itself, alpha included, and is not a
// sum. With 12, 0xFF80F5B0 is near 0xFF82FFB3, as the channels differ by 0, 2, 10 and 3.
bool Near(uint32_t pixel, uint32_t expected, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((pixel >> shift) & 0xFF);
        const int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

} // namespace

TEST(ColontitleParity, ModesApplyToAllOddOrEvenIndices)
{
    // The argument is a zero-based index while the codes follow page numbers: index 0 is page 1,
    // an odd number, and gives 3; index 1 is page 2 and gives 2.
    EXPECT_EQ(Colontitle::ParityCodeOf(0), 3);
    EXPECT_EQ(Colontitle::ParityCodeOf(1), 2);
    EXPECT_EQ(Colontitle::ParityCodeOf(4), 3);
    EXPECT_EQ(Colontitle::ParityCodeOf(7), 2);
}

TEST_F(ColontitleTest, ModesApplyToTheirPagesAndTheManagerKnowsTheParityOfAPage)
{
    // The mode names count pages from 1, so the even-numbered pages 2, 4 and 6 are the indices 1,
    // 3 and 5.
    const struct
    {
        int32_t mode;
        std::vector<bool> shown; // pages 0 to 5
    } cases[] = {
        {Colontitle::kAllPages, {true, true, true, true, true, true}},
        {Colontitle::kEvenNumberedPages, {false, true, false, true, false, true}},
        {Colontitle::kOddNumberedPages, {true, false, true, false, true, false}},
    };
    for (const auto& c : cases) {
        Colontitle& block = AddBlock(c.mode);
        for (int32_t page = 0; page < 6; ++page) {
            EXPECT_EQ(block.IsShownOnPage(page), c.shown[static_cast<size_t>(page)])
                << c.mode << ", " << page;
            // The same answer by the second route: the manager turns the page into a parity code
            // and the block judges the code, without seeing the index.
            EXPECT_EQ(block.AppliesTo(manager->GetParityCode(PageAt(page))),
                      c.shown[static_cast<size_t>(page)]);
        }
    }
    // A block's own content page is no page of the document.
    EXPECT_EQ(manager->GetParityCode(manager->GetBlock(0)->GetPage()), 0);
}

TEST_F(ColontitleTest, ANewBlockHoldsOneEmptyTextObjectAndNoImage)
{
    Colontitle& block = AddBlock(Colontitle::kAllPages);
    EXPECT_EQ(block.GetPageList().Count(), 1);
    EXPECT_EQ(block.GetPage().GetElements().Count(), 1);
    ASSERT_NE(block.GetTextObject(), nullptr);
    EXPECT_TRUE(block.GetTextObject()->IsEmpty());
    EXPECT_EQ(block.GetRunCount(), 0);
    EXPECT_EQ(block.GetImageCount(), 0);
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_EQ(block.GetPage().GetBlock(), &block);
    // The picture belongs to a document page, so it is absent from the block. Absence is reported
    // as the size of the image list, which is 0 here.
    EXPECT_EQ(block.IndexOfElement(ElementsOf<PageElement>(PageAt(0), kElementRasterImage).at(0)), 0);
}

TEST_F(ColontitleTest, ImagesGoBeforeThePositionOrAtTheEndAndComeOutAgain)
{
    // Three images are already in the list when the fourth goes in. Positions 0 to 2 put it before
    // the image standing there; 3 is the end, and -1 and 7 lie outside the list and append too.
    const struct
    {
        int32_t position;
        int32_t landsAt;
    } cases[] = {{-1, 3}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {7, 3}};
    for (const auto& c : cases) {
        Colontitle& block = AddBlock(Colontitle::kAllPages);
        for (int i = 0; i < 3; ++i)
            block.InsertImage(Picture(Matrix(10, 0, 0, 10, 10.0f * static_cast<float>(i), 0)), -1);
        std::unique_ptr<PageElement> image = Picture(Matrix(10, 0, 0, 10, 100, 100));
        // Taken before the move empties the unique_ptr; the element itself keeps its address in
        // the block's list.
        PageElement* inserted = image.get();
        block.InsertImage(std::move(image), c.position);
        EXPECT_EQ(block.GetImageCount(), 4) << c.position;
        EXPECT_EQ(block.IndexOfElement(inserted), c.landsAt) << c.position;
        EXPECT_EQ(block.GetImage(c.landsAt), inserted) << c.position;
        EXPECT_TRUE(block.ContainsElement(inserted));

        // Holding the result keeps the element alive, so the lookups below still ask about a valid
        // pointer after the block has given it up.
        std::unique_ptr<PageElement> removed = block.RemoveImage(inserted);
        EXPECT_EQ(removed.get(), inserted);
        EXPECT_EQ(block.GetImageCount(), 3);
        EXPECT_EQ(block.IndexOfElement(inserted), 3) << "absent: the list size";
        EXPECT_FALSE(block.ContainsElement(inserted));
        EXPECT_EQ(block.RemoveImage(inserted), nullptr);
    }
}

TEST_F(ColontitleTest, RunsMoveInAndTheirTextBlocksAreBuiltClearedAndRebuilt)
{
    Colontitle& block = AddBlock(Colontitle::kAllPages);
    // MoveHeading takes the run out of page 0's text object, so the page number is what RunsOf
    // finds on that page further down.
    CPhrase* heading = MoveHeading(block);
    EXPECT_EQ(block.GetRunCount(), 1);
    EXPECT_EQ(heading->GetTextObject(), block.GetTextObject());
    EXPECT_TRUE(block.ContainsElement(heading));
    EXPECT_TRUE(block.ContainsElement(block.GetTextObject()));
    EXPECT_FALSE(block.ContainsElement(RunsOf(PageAt(0)).at(0))) << "a run of the page";
    EXPECT_FALSE(block.IsEmpty());

    block.RebuildTextBlocks();
    ASSERT_EQ(GetTextBlocks(block.GetPage()).Count(), 1);
    // rfind with position 0 tests for a prefix, so characters after the heading do not matter.
    EXPECT_EQ(GetTextBlocks(block.GetPage()).At(0).GetText().ToUtf8().rfind("Heading", 0), 0u);
    block.ClearTextBlocks();
    EXPECT_EQ(GetTextBlocks(block.GetPage()).Count(), 0) << "cleared, and not built again";
    block.RebuildTextBlocks();
    EXPECT_EQ(GetTextBlocks(block.GetPage()).Count(), 1);

    block.ClearText();
    EXPECT_EQ(block.GetRunCount(), 0);
    EXPECT_EQ(GetTextBlocks(block.GetPage()).Count(), 0) << "no text block keeps a deleted run";
    EXPECT_TRUE(block.IsEmpty());
}

TEST_F(ColontitleTest, BoundsUniteTheImageFramesAndTheTextBlocks)
{
    Colontitle& block = AddBlock(Colontitle::kAllPages);
    block.InsertImage(Picture(Matrix(40, 0, 0, 30, 100, 20)), -1);
    // Turned a quarter: the frame is the box of the turned square.
    block.InsertImage(Picture(Matrix(0, 10, -10, 0, 30, 60)), -1);
    // The unit square lands on 100 to 140 by 20 to 50 under the first matrix. Under the second, x
    // is 30 - 10v and y is 60 + 10u, which gives 20 to 30 by 60 to 70.
    Rectangle bounds = block.GetBounds();
    EXPECT_EQ(bounds.x1, 20.0f);
    EXPECT_EQ(bounds.y1, 20.0f);
    EXPECT_EQ(bounds.x2, 140.0f);
    EXPECT_EQ(bounds.y2, 70.0f);

    MoveHeading(block);
    block.RebuildTextBlocks();
    Rectangle text = GetTextBlocks(block.GetPage()).At(0).GetRect();
    text.Normalize();
    // Makes sure the text reaches above the images, whose top is 70. Otherwise the last check
    // could pass without the text counting.
    ASSERT_GT(text.y2, 180.0f);
    bounds = block.GetBounds();
    EXPECT_EQ(bounds.x1, 20.0f);
    EXPECT_EQ(bounds.y1, 20.0f);
    EXPECT_EQ(bounds.x2, 140.0f);
    EXPECT_EQ(bounds.y2, text.y2);
}

TEST_F(ColontitleTest, HitTestsTryTheTopImageFirstThenTheTextOnThePagesOfItsMode)
{
    Colontitle& block = AddBlock(Colontitle::kEvenNumberedPages);
    block.InsertImage(Picture(Matrix(40, 0, 0, 40, 100, 20)), -1);
    PageElement* under = block.GetImage(0);
    // This image covers 110 to 130 by 30 to 50, wholly inside the first one's 100 to 140 by 20 to
    // 60. So (120, 40) lies in both and (105, 25) only in the lower one.
    block.InsertImage(Picture(Matrix(20, 0, 0, 20, 110, 30)), -1);
    PageElement* top = block.GetImage(1);
    CPhrase* heading = MoveHeading(block);
    const Point onHeading = heading->GetBoundingRect().GetCenter();

    const struct
    {
        const char* name;
        Point point;
        int32_t parity;
        PageElement* hit;
    } cases[] = {
        {"both images", {120, 40}, 2, top},
        {"the lower image only", {105, 25}, 2, under},
        {"the heading", onHeading, 2, heading},
        {"nothing there", {5, 5}, 2, nullptr},
        {"a page the block is not on", {120, 40}, 3, nullptr},
    };
    for (const auto& c : cases) {
        // Starts as null for each case, so a miss has to leave it null.
        PageElement* hit = nullptr;
        int32_t stamp = 0;
        EXPECT_EQ(block.HitTest(c.point, c.parity, hit, stamp), c.hit != nullptr) << c.name;
        EXPECT_EQ(hit, c.hit) << c.name;
    }
}

TEST_F(ColontitleTest, TheFrameIsHitFourUnitsOutsideTheBoundsButNotSix)
{
    Colontitle& block = AddBlock(Colontitle::kOddNumberedPages);
    block.InsertImage(Picture(Matrix(40, 0, 0, 30, 100, 20)), -1); // bounds 100 20 140 50
    const Matrix identity;
    // Two points for each side, 4 and 6 units out: the left side is at 100, so 96 hits and 94 does
    // not.
    const struct
    {
        Point point;
        bool hit;
    } cases[] = {
        {{96, 35}, true},  {{94, 35}, false},  {{144, 35}, true}, {{146, 35}, false},
        {{120, 16}, true}, {{120, 14}, false}, {{120, 54}, true}, {{120, 56}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(block.HitTestFrame(c.point, identity, 3), c.hit) << c.point.x << ", " << c.point.y;
        EXPECT_FALSE(block.HitTestFrame(c.point, identity, 2)) << "not on that page";
    }
    // The bounds go through the matrix before they are grown.
    const Matrix doubled(2, 0, 0, 2, 0, 0); // bounds 200 40 280 100
    EXPECT_TRUE(block.HitTestFrame({196, 70}, doubled, 3));
    // Tells the order of the steps apart: growing first and doubling afterwards would put the edge
    // at 192 or lower, and 194 would be a hit.
    EXPECT_FALSE(block.HitTestFrame({194, 70}, doubled, 3));
    EXPECT_FALSE(AddBlock(Colontitle::kAllPages).HitTestFrame({0, 0}, identity, 3)) << "an empty block";
}

TEST_F(ColontitleTest, TheFrameIsARoundedTranslucentGreenLineFiveUnitsOut)
{
    Colontitle& block = AddBlock(Colontitle::kOddNumberedPages);
    // Bounds 25.5 25.5 75.5 65.5: the frame's one-unit line runs along the pixels of 20 and 80
    // across and 20 and 70 down, each covering one pixel column or row whole.
    block.InsertImage(Picture(Matrix(50, 0, 0, 40, 25.5f, 25.5f)), -1);
    // Draws the frame alone on a white 100 by 100 image. The default matrix keeps block units
    // equal to pixels.
    const auto drawn = [&](Colontitle& framed, int32_t parity) {
        std::shared_ptr<Image> target = Image::Create(100, 100, PixelFormat::Argb32);
        CairoCanvas canvas(target);
        canvas.Clear(0xFFFFFFFFu);
        framed.DrawFrame(canvas, Matrix(), parity);
        return target;
    };
    std::shared_ptr<Image> frame = drawn(block, 3);
    // Alpha 125 of (0, 255, 100) over white.
    const uint32_t line = 0xFF82FFB3u;
    const uint32_t white = 0xFFFFFFFFu;
    // The pixels beside the left edge, 19 and 21, show that the line is one pixel wide. The corner
    // at (20, 20) stays white because the rounding cuts it off.
    const struct
    {
        int x;
        int y;
        uint32_t colour;
        const char* name;
    } pixels[] = {
        {20, 45, line, "left edge"},   {80, 45, line, "right edge"},
        {50, 20, line, "top edge"},    {50, 70, line, "bottom edge"},
        {19, 45, white, "outside"},    {21, 45, white, "inside"},
        {50, 45, white, "the middle"}, {20, 20, white, "the rounded corner"},
    };
    // A tolerance of 12 absorbs rounding in the blending but cannot take the line for white: red
    // is 0x82 in one and 0xFF in the other, 125 apart.
    for (const auto& p : pixels)
        EXPECT_TRUE(Near(PixelOf(*frame, p.x, p.y), p.colour, 12))
            << p.name << ": " << std::hex << PixelOf(*frame, p.x, p.y);

    std::shared_ptr<Image> otherPage = drawn(block, 2);
    std::shared_ptr<Image> empty = drawn(AddBlock(Colontitle::kAllPages), 3);
    // Rows 20 and 70 would hold the horizontal edges and row 45 crosses both vertical ones. The
    // comparison is exact because nothing may be drawn at all.
    for (int x = 0; x < 100; ++x)
        for (int y : {20, 45, 70}) {
            ASSERT_EQ(PixelOf(*otherPage, x, y), white) << "a page the block is not on";
            ASSERT_EQ(PixelOf(*empty, x, y), white) << "an empty block";
        }
}
