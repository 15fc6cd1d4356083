// The text block's frame on real text: which zone a press takes (corners before edges, turned with
// the view for the cursors), the preview of a drag without touching the text, and the finished
// drag as one undoable composite that moves, widens or scales the block with every paragraph,
// word part and trailing symbol; a header's block is redrawn on every page it shows on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/view/core/TextBlockTransformer.h"
#include "engine/content/text/Phrase.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ColontitleActionWrapper.h"
#include "engine/editing/headers/ColontitleCreation.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/undo/UndoHistory.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/PictureCanvas.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/engine/editing/text/TextDump.h"
#include "tests/engine/editing/text/TextModelFixtures.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// The 300 x 800 page one pixel a unit, and turned a quarter clockwise (its left edge at the top).
const Matrix kUpright(1, 0, 0, -1, 0, 800);
const Matrix kQuarter(0, 1, 1, 0, 0, 0);
const Rectangle kPageBox = Rectangle::ConstructFromValues(0, 800, 300, 0);

// Courier lines at the top of the page (blocks 0 and 1), then an empty block of no height from
// (50, 300), 200 wide, and a 200 x 100 block without text from (50, 500).
constexpr int32_t kFlat = 2;
constexpr int32_t kSquare = 3;

struct BlockPage
{
    explicit BlockPage(const ScratchFolder& folder)
        : text(CourierPdf(folder / "blocks.pdf", {{{20, 700, "Zelk frames text blocks"},
                                                   {20, 688, "and scales them whole."},
                                                   {20, 640, "A second paragraph."}}}))
    {
        Page& page = text.GetPage();
        GetTextBlocks(page);
        InsertTextBlock(page, GetTextBlocks(page).Count(), TextBlock({50, 300}, 200, 0, false));
        TextBlock square({50, 500}, 200, 0, false);
        square.SetHeight(100);
        InsertTextBlock(page, GetTextBlocks(page).Count(), square);
    }
    // The frame of the block; without recording, it has no document to commit to.
    std::unique_ptr<TextBlockTransformer> Frame(int32_t block, const Matrix& device, bool recorded = true)
    {
        auto frame = std::make_unique<TextBlockTransformer>(recorded ? &text.app : nullptr,
                                                            text.document.GetPageList(), 0, block);
        frame->SetDeviceMatrix(device);
        frame->SetEditable(true);
        return frame;
    }

    EditedDocument text;
};

std::string QuadText(const Quadrangle& quad)
{
    std::string text;
    for (const Point& p : quad.points)
        text += (text.empty() ? "" : " ") + At(p);
    return text;
}

std::string RectText(const Rectangle& r)
{
    return Number(r.x1) + " " + Number(r.y2) + " " + Number(r.x2) + " " + Number(r.y1);
}

// How large the block's runs (its word parts and the page's trailing spaces) are drawn: what a
// scale multiplies.
std::vector<float> RunScales(const TextBlock& block)
{
    std::vector<float> scales;
    for (const CPhrase* run : block.GetRuns()) {
        float a, b, c, d, e, f;
        run->GetState().ctm.GetValues(a, b, c, d, e, f);
        scales.push_back(std::hypot(a, b));
    }
    return scales;
}

} // namespace

TEST(TextBlockTransformer, CornersBeatEdgesAndTheCursorsTurnWithTheView)
{
    ScratchFolder folder("text-block-frame");
    BlockPage blocks(folder);
    ASSERT_TRUE(blocks.text.opened);
    struct Case
    {
        int32_t block;
        Point point;
        int32_t zone;
        int32_t cursorUpright;
        int32_t cursorQuarter;
    };
    // The square spans (50, 400)-(250, 500); the flat block is the line from (50, 300) to (250, 300).
    const Case cases[] = {
        {kSquare, {54, 496}, 4, kCursorNorthWestSouthEast, kCursorNorthEastSouthWest},
        {kSquare, {54, 500}, 4, kCursorNorthWestSouthEast, kCursorNorthEastSouthWest},
        {kSquare, {246, 504}, 5, kCursorNorthEastSouthWest, kCursorNorthWestSouthEast},
        {kSquare, {50, 400}, 6, kCursorNorthEastSouthWest, kCursorNorthWestSouthEast},
        {kSquare, {253, 397}, 7, kCursorNorthWestSouthEast, kCursorNorthEastSouthWest},
        {kSquare, {56, 500}, 1, kCursorMove, kCursorMove},
        {kSquare, {150, 503}, 1, kCursorMove, kCursorMove},
        {kSquare, {150, 398}, 1, kCursorMove, kCursorMove},
        {kSquare, {47, 450}, 2, kCursorWestEast, kCursorNorthSouth},
        {kSquare, {252, 450}, 3, kCursorWestEast, kCursorNorthSouth},
        {kSquare, {150, 450}, 0, kCursorNone, kCursorNone},
        {kSquare, {150, 505}, 0, kCursorNone, kCursorNone},
        {kSquare, {44, 496}, 0, kCursorNone, kCursorNone},
        // No height: no corners, and its ends belong to the top edge.
        {kFlat, {52, 302}, 1, kCursorMove, kCursorMove},
        {kFlat, {46, 300}, 1, kCursorMove, kCursorMove},
        {kFlat, {150, 295.5f}, 1, kCursorMove, kCursorMove},
        {kFlat, {150, 306}, 0, kCursorNone, kCursorNone},
    };
    for (const Case& c : cases) {
        for (const bool quarter : {false, true}) {
            SCOPED_TRACE("block " + std::to_string(c.block) + " " + At(c.point) + (quarter ? " turned" : ""));
            const auto frame = blocks.Frame(c.block, quarter ? kQuarter : kUpright);
            EXPECT_EQ(frame->ClassifyPoint(c.point), c.zone);
            EXPECT_EQ(frame->HitTest(c.point), quarter ? c.cursorQuarter : c.cursorUpright);
        }
    }
}

TEST(TextBlockTransformer, ADragPreviewsTheScaleAboutTheOppositeSideAndLeavesTheTextAlone)
{
    ScratchFolder folder("text-block-frame");
    BlockPage blocks(folder);
    ASSERT_TRUE(blocks.text.opened);
    struct Case
    {
        Point from;
        Point to;
        int32_t zone;
        float percent;
        const char* rect; // left top right bottom in the block's frame
    };
    const Case cases[] = {
        {{250, 450}, {350, 450}, 3, 150, "50.000 500.000 350.000 400.000"},
        {{50, 450}, {-50, 450}, 2, 150, "-50.000 500.000 250.000 400.000"},
        {{50, 450}, {150, 450}, 2, 50, "150.000 500.000 250.000 400.000"},
        {{50, 500}, {50, 550}, 4, 150, "-50.000 550.000 250.000 400.000"},
        {{250, 500}, {250, 550}, 5, 150, "50.000 550.000 350.000 400.000"},
        {{50, 400}, {50, 350}, 6, 150, "-50.000 500.000 250.000 350.000"},
        {{250, 400}, {250, 350}, 7, 150, "50.000 500.000 350.000 350.000"},
        // The larger of the two ratios wins; distances go to the nearest point of each edge, so a
        // corner pulled out diagonally is measured from the far edge's end.
        {{250, 400}, {250, 300}, 7, 200, "50.000 500.000 450.000 300.000"},
        {{250, 400}, {350, 350}, 7, 180.278f, "50.000 500.000 410.555 319.722"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(At(c.from) + " to " + At(c.to));
        const auto frame = blocks.Frame(kSquare, kUpright, false);
        const std::string before = QuadText(frame->GetQuad());
        frame->OnMouseDown(c.from);
        frame->OnMouseMove(c.to);
        ASSERT_EQ(frame->GetZone(), c.zone);
        const float percent =
            TextBlockTransformer::ScalePercent(c.zone, frame->GetDragPoint(), frame->GetQuad());
        EXPECT_NEAR(percent, c.percent, 1e-3f);
        EXPECT_EQ(RectText(frame->ScaleRect(percent)), c.rect);
        EXPECT_EQ(RectText(frame->GetDragQuad().GetBoundingRect()), c.rect);
        EXPECT_EQ(QuadText(frame->GetQuad()), before) << "the text model is untouched while dragging";
    }
    // The top edge carries the whole quadrangle.
    const auto frame = blocks.Frame(kSquare, kUpright, false);
    frame->OnMouseDown({150, 500});
    frame->OnMouseMove({160, 490});
    EXPECT_EQ(RectText(frame->GetDragQuad().GetBoundingRect()), "60.000 490.000 260.000 390.000");
}

TEST(TextBlockTransformer, ACornerScalesEveryPartInOneUndoableStep)
{
    ScratchFolder folder("text-block-frame");
    BlockPage blocks(folder);
    ASSERT_TRUE(blocks.text.opened);
    Page& page = blocks.text.GetPage();
    const TextBlock& block = GetTextBlock(page, 0);
    const Point origin = block.GetOrigin();
    const Extent size = block.GetSize();
    const std::string before = Dump(page);
    const std::vector<float> scales = RunScales(block);
    ASSERT_GE(scales.size(), 8u);

    // The bottom-right corner straight down to one and a half times the block's height.
    {
        const auto frame = blocks.Frame(0, kUpright);
        frame->OnMouseDown({origin.x + size.width, origin.y - size.height});
        ASSERT_EQ(frame->GetZone(), TextBlockTransformer::kZoneBottomRight);
        frame->OnMouseUp({origin.x + size.width, origin.y - 1.5f * size.height}, kPageBox);
    }
    EXPECT_EQ(blocks.text.History().Count(), 1);
    EXPECT_TRUE(blocks.text.app.modified);
    const std::string after = Dump(page);
    ASSERT_NE(after, before);
    EXPECT_EQ(At(GetTextBlock(page, 0).GetOrigin()), At(origin)) << "the top-left corner stays";
    EXPECT_NEAR(GetTextBlock(page, 0).GetSize().width, 1.5f * size.width, 0.01f);
    // Every run (each word part and trailing space) is drawn one and a half times as large.
    const std::vector<float> scaled = RunScales(GetTextBlock(page, 0));
    std::vector<float> others = RunScales(GetTextBlock(page, 1));
    EXPECT_EQ(others, std::vector<float>(others.size(), 1.0f)) << "the other block stays as it was";
    ASSERT_EQ(scaled.size(), scales.size());
    for (size_t i = 0; i < scales.size(); ++i)
        EXPECT_NEAR(scaled[i], 1.5f * scales[i], 1e-3f) << "run " << i;

    for (int round = 0; round < 2; ++round) {
        blocks.text.History().Undo(&blocks.text.document);
        EXPECT_EQ(Dump(page), before) << round;
        blocks.text.History().Redo(&blocks.text.document);
        EXPECT_EQ(Dump(page), after) << round;
    }
}

TEST(TextBlockTransformer, EdgesMoveAndWidenAndTheBlockStaysOnThePage)
{
    ScratchFolder folder("text-block-frame");
    struct Case
    {
        const char* name;
        float across;      // the press from the block's left, in units
        float down;        // and from its top, in heights
        Point by;          // the drag
        const char* place; // what became of the block; null: nothing recorded
    };
    const Case cases[] = {
        {"top edge moved", 40, 0, {30, -20}, "moved"},
        {"bottom edge dropped far right comes back to the page's edge", 40, 1, {2000, 0}, "at the right"},
        {"left edge dragged left widens, the right edge stays", 0, 0.5f, {-10, 0}, "widened"},
        {"inside takes nothing", 40, 0.5f, {50, 0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockPage blocks(folder);
        ASSERT_TRUE(blocks.text.opened);
        Page& page = blocks.text.GetPage();
        const Point origin = GetTextBlock(page, 0).GetOrigin();
        const Extent size = GetTextBlock(page, 0).GetSize();
        const std::string before = Dump(page);
        const Point press{origin.x + c.across, origin.y - c.down * size.height};
        const auto frame = blocks.Frame(0, kUpright);
        frame->OnMouseDown(press);
        frame->OnMouseUp({press.x + c.by.x, press.y + c.by.y}, kPageBox);
        if (!c.place) {
            EXPECT_EQ(blocks.text.History().Count(), 0);
            EXPECT_EQ(Dump(page), before);
            continue;
        }
        EXPECT_EQ(blocks.text.History().Count(), 1);
        const TextBlock& edited = GetTextBlock(page, 0);
        const std::string place = c.place;
        if (place == "moved") {
            EXPECT_EQ(At(edited.GetOrigin()), At({origin.x + 30, origin.y - 20}));
            EXPECT_NEAR(edited.GetSize().width, size.width, 0.01f);
        } else if (place == "at the right") {
            EXPECT_NEAR(edited.GetOrigin().x + edited.GetSize().width, 300.0f, 0.01f);
            EXPECT_NEAR(edited.GetOrigin().y, origin.y, 0.01f);
        } else {
            EXPECT_NEAR(edited.GetOrigin().x, origin.x - 10, 0.01f);
            EXPECT_NEAR(edited.GetOrigin().x + edited.GetSize().width, origin.x + size.width, 0.01f);
        }
        blocks.text.History().Undo(&blocks.text.document);
        EXPECT_EQ(Dump(page), before);
    }

    // The arrows leave a text block where it is.
    BlockPage blocks(folder);
    const std::string before = Dump(blocks.text.GetPage());
    const auto frame = blocks.Frame(0, kUpright);
    for (int32_t direction = kNudgeRight; direction <= kNudgeUp; ++direction)
        frame->Nudge(direction, kPageBox);
    EXPECT_EQ(Dump(blocks.text.GetPage()), before);
    EXPECT_EQ(blocks.text.History().Count(), 0);
}

TEST(TextBlockTransformer, TheFrameIsARoundedOutlineBlueWhenEditableAndPaleWhenNot)
{
    ScratchFolder folder("text-block-frame");
    BlockPage blocks(folder);
    ASSERT_TRUE(blocks.text.opened);
    for (const bool editable : {true, false}) {
        SCOPED_TRACE(editable ? "editable" : "not editable");
        const auto frame = blocks.Frame(kSquare, kUpright);
        frame->SetEditable(editable);
        PictureCanvas picture(300, 800, 0xFFFFFFFFu);
        frame->Draw(picture.Canvas());
        // Block 2 lies from (50, 300) to (250, 400) on screen: the straight parts of its edges
        // are one pixel wide, the corners rounded (the very corner pixel stays white).
        const uint32_t expected = editable ? 0xFF639AE7u : 0u;
        const uint32_t top = picture.Pixel(150, 300);
        const uint32_t left = picture.Pixel(50, 350);
        if (editable) {
            EXPECT_EQ(top, expected);
            EXPECT_EQ(left, expected);
        } else {
            EXPECT_NE(top, 0xFFFFFFFFu);
            EXPECT_NE(top, 0xFF639AE7u);
        }
        EXPECT_EQ(picture.Pixel(150, 299), 0xFFFFFFFFu);
        EXPECT_EQ(picture.Pixel(150, 301), 0xFFFFFFFFu);
        EXPECT_EQ(picture.Pixel(50, 300), 0xFFFFFFFFu);
        EXPECT_EQ(picture.Pixel(150, 350), 0xFFFFFFFFu);
    }
}

TEST(TextBlockTransformer, AHeaderBlockDraggedIsRedrawnOnEveryPageAndUndoneThere)
{
    ScratchFolder folder("header-text-block");
    const std::string header = "BT /F1 12 Tf 1 0 0 1 20 170 Tm (Header line) Tj ET ";
    EditedDocument edited(HeaderPagesPdf(folder.Path() / "header.pdf",
                                         {header + "BT /F2 12 Tf 1 0 0 1 20 100 Tm (One) Tj ET ",
                                          header + "BT /F2 12 Tf 1 0 0 1 20 100 Tm (Two) Tj ET "}));
    ASSERT_TRUE(edited.opened);
    PageList& pages = edited.document.GetPageList();
    const TextBlock& source = GetTextBlock(edited.GetPage(0), 0);
    ASSERT_EQ(source.GetText().ToUtf8().substr(0, 6), "Header");
    ColontitleCreation& creation = edited.manager->GetCreation();
    creation.SetSource(0, {},
                       {{TextIterator(pages, {0, 0, 0, 0, 0, 0}), TextIterator(pages, {0, 0, 0, 1, 1, 0})}});
    ASSERT_EQ(creation.FindMode(), Colontitle::kAllPages);
    ASSERT_TRUE(creation.Create(Colontitle::kAllPages, edited.editing->GetCaret()));
    ASSERT_EQ(edited.manager->GetBlockCount(), 1);
    PageList& own = edited.manager->GetBlock(0)->GetPageList();
    ASSERT_GE(GetTextBlocks(*own.GetPage(0)).Count(), 1);
    const int32_t recorded = edited.History().Count();
    const std::string drawn[2] = {DrawPageBytes(edited.document, 0, 72),
                                  DrawPageBytes(edited.document, 1, 72)};
    // Every page showing the block is due for drawing (and saving) again after each step.
    auto pagesRedrawn = [&] {
        const bool both = edited.GetPage(0).IsModified() && edited.GetPage(1).IsModified();
        edited.GetPage(0).SetModified(false);
        edited.GetPage(1).SetModified(false);
        return both;
    };
    pagesRedrawn();

    const TextBlock& block = GetTextBlock(*own.GetPage(0), 0);
    const Point top{block.GetOrigin().x + 10, block.GetOrigin().y};
    {
        ColontitleTextTransformer frame(&edited.app, own, 1, 0);
        frame.SetDeviceMatrix(Matrix(1, 0, 0, -1, 0, 200));
        EXPECT_EQ(frame.GetPageIndex(), 1);
        frame.OnMouseDown(top);
        ASSERT_EQ(frame.GetZone(), TextBlockTransformer::kZoneMove);
        frame.OnMouseUp({top.x + 30, top.y - 20}, Rectangle::ConstructFromValues(0, 200, 200, 0));
    }
    EXPECT_EQ(edited.History().Count(), recorded + 1);
    EXPECT_TRUE(edited.app.modified);
    EXPECT_TRUE(pagesRedrawn()) << "at the commit";
    for (int32_t page = 0; page < 2; ++page)
        EXPECT_NE(DrawPageBytes(edited.document, page, 72), drawn[page]) << page;
    // Recorded for the header: Undo and Redo show where the block stands on every page, not page 0
    // of the block's own list.
    EXPECT_EQ(edited.History().Undo(&edited.document).page, ColontitleActionWrapper::kAllPagesLocation);
    EXPECT_TRUE(pagesRedrawn()) << "at Undo";
    for (int32_t page = 0; page < 2; ++page)
        EXPECT_EQ(DrawPageBytes(edited.document, page, 72), drawn[page]) << page;
    EXPECT_EQ(edited.History().Redo(&edited.document).page, ColontitleActionWrapper::kAllPagesLocation);
    EXPECT_TRUE(pagesRedrawn()) << "at Redo";
}
