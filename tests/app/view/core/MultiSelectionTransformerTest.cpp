// Several pictures and text blocks of one page selected together: the frame is taken by a band
// around the selection, a drag moves or scales them all as one undoable composite, selected blocks
// are highlighted while selected, and a deletion removes exactly the selected blocks.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/view/core/MultiSelectionTransformer.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ColontitleCreation.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/text/Word.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/PictureCanvas.h"
#include "tests/engine/editing/headers/HeaderFixtures.h"
#include "tests/engine/editing/text/TextDump.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/UndoRoundTrip.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;

namespace {

// Page to screen at one pixel a unit: x stays and y becomes 200 - y, so page y 55 is drawn on row
// 145. Points given to HitTest and the mouse calls are in page units, while Pixel reads screen
// rows.
const Matrix kDevice(1, 0, 0, -1, 0, 200);
const Rectangle kPageBox = Rectangle::ConstructFromValues(0, 200, 200, 0);

// Two 30-unit pictures side by side at the bottom, four lines of text above them.
const char* const kContent = "q 30 0 0 30 20 20 cm /Im1 Do Q q 30 0 0 30 60 20 cm /Im2 Do Q\n"
                             "BT /F1 10 Tf 1 0 0 1 20 170 Tm (Alpha) Tj ET\n"
                             "BT /F1 10 Tf 1 0 0 1 20 140 Tm (Beta) Tj ET\n"
                             "BT /F1 10 Tf 1 0 0 1 20 110 Tm (Gamma) Tj ET\n"
                             "BT /F1 10 Tf 1 0 0 1 20 80 Tm (Delta) Tj ET\n";

// One page opened for editing, with what the tests read back from it. The first picture has its
// corner at x 20 and the second at x 60, and block indices run from 0 (Alpha) to 3 (Delta).
struct GroupPage
{
    explicit GroupPage(const ScratchFolder& folder) : edited(HeaderPagesPdf(folder / "group.pdf", {kContent}))
    {
        pictures = ElementsOf<RasterImage>(edited.GetPage(), kElementRasterImage);
        GetTextBlocks(edited.GetPage());
    }
    // Each call makes a new selection on page 0 with nothing toggled yet. It is given a pointer to
    // the app inside this struct, so it is declared after the page in the tests and destroyed
    // before it.
    std::unique_ptr<MultiSelectionTransformer> Selection()
    {
        auto selection =
            std::make_unique<MultiSelectionTransformer>(&edited.app, edited.document.GetPageList(), 0);
        selection->SetDeviceMatrix(kDevice);
        return selection;
    }
    // The pictures' matrices and the page's text model.
    std::string Placement()
    {
        // The pictures fill the first line and the text dump follows after a newline, so a test
        // can cut at the first newline to look at the matrices alone. Two decimals keep float
        // noise out of the comparison.
        std::string text;
        for (const RasterImage* picture : pictures) {
            float v[6];
            picture->GetCtm().GetValues(v[0], v[1], v[2], v[3], v[4], v[5]);
            char line[128];
            std::snprintf(line, sizeof line, "[%.2f %.2f %.2f %.2f %.2f %.2f] ", v[0], v[1], v[2], v[3], v[4],
                          v[5]);
            text += line;
        }
        return text + "\n" + Dump(edited.GetPage());
    }

    EditedDocument edited;
    std::vector<RasterImage*> pictures;
};

// True as soon as one symbol of the block is selected. A true result therefore doesn't show that
// the whole block is highlighted, while a false one shows that no symbol is. A block without
// symbols gives false.
bool BlockHighlighted(Page& page, int32_t index)
{
    bool any = false;
    for (const Paragraph& paragraph : GetTextBlock(page, index).GetParagraphs())
        for (const Word& word : paragraph.GetWords())
            for (const WordPart& part : word.GetParts())
                for (int32_t i = 0; i < part.GetSymbolRefs().Count(); ++i)
                    any = any || part.GetSymbolRefs().At(i).IsSelected();
    return any;
}

} // namespace

TEST(MultiSelectionTransformer, TheBandAroundTheSelectionTakesTheFrameAndTheInsideDoesNot)
{
    ScratchFolder folder("multi-selection");
    GroupPage page(folder);
    ASSERT_TRUE(page.edited.opened);
    ASSERT_EQ(page.pictures.size(), 2u);
    auto selection = page.Selection();
    selection->ToggleObject(*page.pictures[0]);
    selection->ToggleObject(*page.pictures[1]);
    // The two pictures span (20, 20)-(90, 50).
    struct Case
    {
        Point point;
        int32_t cursor;
    };
    // The frame runs 5 units outside the pictures, (15, 15)-(95, 55), and the points probe how
    // wide its band is. On the left edge x 11 is 4 units off and hits, while x 9 is 6 units off
    // and misses; above the top edge y 58 hits and y 61 misses. (55, 35) lies in the gap between
    // the pictures and (50, 25) on the first one's edge, and neither takes the frame.
    const Case cases[] = {
        {{15, 35}, kCursorMove},
        {{11, 35}, kCursorMove},
        {{9, 35}, kCursorNone},
        {{95, 35}, kCursorMove},
        {{55, 58}, kCursorMove},
        {{55, 61}, kCursorNone},
        {{55, 35}, kCursorNone},
        {{50, 25}, kCursorNone},
        {{15, 55}, kCursorNorthWestSouthEast},
        {{95, 15}, kCursorNorthWestSouthEast},
        {{95, 55}, kCursorNorthEastSouthWest},
    };
    for (const Case& c : cases)
        EXPECT_EQ(selection->HitTest(c.point), c.cursor) << At(c.point);
    EXPECT_EQ(At(selection->GetCenter()), "(55.000,35.000)") << "the frame's centre";
    EXPECT_FALSE(selection->IsEmpty());
    EXPECT_EQ(selection->GetCount(), 2);

    // Drawn 5 pixels outside the selection, a thin blue rounded frame: on screen (15, 145)-(95, 185).
    PictureCanvas picture(200, 200, 0xFFFFFFFFu);
    selection->Draw(picture.Canvas());
    // Middle of the top edge, then of the left edge. Row 150 is the pictures' own top, 5 pixels
    // inside the frame, and stays white because the selection draws its frame and not the
    // pictures.
    EXPECT_EQ(picture.Pixel(55, 145), 0xFF0000FFu);
    EXPECT_EQ(picture.Pixel(15, 165), 0xFF0000FFu);
    EXPECT_EQ(picture.Pixel(55, 150), 0xFFFFFFFFu);
    EXPECT_EQ(picture.Pixel(15, 145), 0xFFFFFFFFu) << "rounded corner";
}

TEST(MultiSelectionTransformer, PicturesAndABlockMoveTogetherAndComeBackInOneUndo)
{
    ScratchFolder folder("multi-selection");
    GroupPage page(folder);
    ASSERT_TRUE(page.edited.opened);
    // Declared outside the edit callback and captured by reference, so the selection made inside
    // is still alive when the callback has returned.
    auto selection = page.Selection();
    ExpectUndoRoundTrips(&page.edited.document,
                         [&] {
                             std::unique_ptr<UndoHistory> history = FreshHistory(page.edited);
                             selection = page.Selection();
                             selection->ToggleObject(*page.pictures[0]);
                             selection->ToggleObject(*page.pictures[1]);
                             // Delta, whose origin starts at x 20 like the first picture's corner.
                             selection->ToggleBlock(3);
                             // Taken by the band left of the pictures, 30 right and 10 up.
                             selection->OnMouseDown({15, 35});
                             selection->OnMouseMove({45, 45});
                             selection->OnMouseUp({45, 45}, kPageBox);
                             // Three objects moved make one entry. The count is read before the
                             // history is moved into the returned edit, since the pointer is null
                             // after that.
                             EXPECT_EQ(history->Count(), 1);
                             EXPECT_TRUE(page.edited.app.modified);
                             return std::make_unique<RecordedEdit>(std::move(history));
                         },
                         {{"placement", [&] { return page.Placement(); }}});
    // The round trip ends with the edit applied, so the moved values are expected: 20 + 30 = 50
    // and 60 + 30 = 90 across, 20 + 10 = 30 up.
    EXPECT_EQ(page.Placement().substr(0, page.Placement().find('\n')),
              "[30.00 0.00 0.00 30.00 50.00 30.00] [30.00 0.00 0.00 30.00 90.00 30.00] ");
    EXPECT_NEAR(GetTextBlock(page.edited.GetPage(), 3).GetOrigin().x, 50.0f, 0.01f);
    // The first 8 characters of the printed point are the bracket, x with three decimals and the
    // comma, so this compares x alone.
    EXPECT_NE(At(GetTextBlock(page.edited.GetPage(), 2).GetOrigin()).substr(0, 8), "(50.000,")
        << "unselected";
}

TEST(MultiSelectionTransformer, ACornerToTwiceTheSizeDoublesEverythingInItsPlace)
{
    ScratchFolder folder("multi-selection");
    GroupPage page(folder);
    ASSERT_TRUE(page.edited.opened);
    Page& text = page.edited.GetPage();
    auto selection = page.Selection();
    selection->ToggleObject(*page.pictures[0]);
    selection->ToggleBlock(3);
    // Bounds, origin and dump are copied before the drag, because the expected values below are
    // worked out from the old frame.
    const Rectangle before = selection->GetBounds();
    const Point origin = GetTextBlock(text, 3).GetOrigin();
    const std::string dump = Dump(text);
    // The bottom-left handle stays put when the top-right one is dragged out to twice the size.
    const Point topRight{before.x2 + MultiSelectionTransformer::kHandleMargin,
                         before.y2 + MultiSelectionTransformer::kHandleMargin};
    // Stops here if the point misses the corner handle, as the drag would then not be a scaling
    // one.
    ASSERT_EQ(selection->HitTest(topRight), kCursorNorthEastSouthWest);
    selection->OnMouseDown(topRight);
    const float width = before.x2 - before.x1;
    const float height = before.y2 - before.y1;
    // A corner scales by the pointer's height in the frame.
    const Point to{before.x1 + 2 * width, before.y1 + 2 * height};
    selection->OnMouseMove(to);
    selection->OnMouseUp(to, kPageBox);
    ASSERT_EQ(page.edited.History().Count(), 1);
    const Rectangle after = selection->GetBounds();
    EXPECT_NEAR(after.x2 - after.x1, 2 * width, 0.5f);
    float a, b, c, d, e, f;
    page.pictures[0]->GetCtm().GetValues(a, b, c, d, e, f);
    EXPECT_NEAR(a, 60.0f, 0.5f);
    EXPECT_NEAR(d, 60.0f, 0.5f);
    // Scaling about the fixed bottom-left corner sends x to x1 + 2 * (x - x1), and y likewise.
    // With a bottom of 20, a point at height 80 would land at 140.
    EXPECT_NEAR(e, before.x1 + 2 * (20 - before.x1), 0.5f);
    // The block keeps its relative place and every run is drawn twice as large.
    const Point moved = GetTextBlock(text, 3).GetOrigin();
    EXPECT_NEAR(moved.x, before.x1 + 2 * (origin.x - before.x1), 0.5f);
    EXPECT_NEAR(moved.y, before.y1 + 2 * (origin.y - before.y1), 0.5f);
    // The doubling shows in the run's matrix, which starts at scale 1 because the page content
    // sets no scale for its text.
    for (const CPhrase* run : GetTextBlock(text, 3).GetRuns()) {
        float ra, rb, rc, rd, re, rf;
        run->GetState().ctm.GetValues(ra, rb, rc, rd, re, rf);
        EXPECT_NEAR(ra, 2.0f, 0.05f) << run->GetText().ToUtf8();
    }
    page.edited.History().Undo(&page.edited.document);
    EXPECT_EQ(Dump(text), dump);
}

TEST(MultiSelectionTransformer, BlocksToggleTheirHighlightAndDeleteExactlyThemselves)
{
    ScratchFolder folder("multi-selection");
    GroupPage page(folder);
    ASSERT_TRUE(page.edited.opened);
    Page& text = page.edited.GetPage();
    // Fixes the order the indices below rely on: 1 is Beta, 2 Gamma, 3 Delta.
    ASSERT_EQ(BlocksText(text), "Alpha |Beta |Gamma |Delta ");
    auto selection = page.Selection();
    selection->ToggleBlock(1);
    EXPECT_TRUE(BlockHighlighted(text, 1));
    // IsEmpty looks at pictures alone, whereas GetCount adds blocks as well, so the two disagree
    // here.
    EXPECT_TRUE(selection->IsEmpty()) << "blocks alone leave the selection without pictures";
    EXPECT_EQ(selection->GetCount(), 1);
    EXPECT_TRUE(selection->Contains(GetTextBlock(text, 1).GetRuns().front()));
    EXPECT_FALSE(selection->Contains(GetTextBlock(text, 2).GetRuns().front()));
    selection->ToggleBlock(1);
    EXPECT_FALSE(BlockHighlighted(text, 1));
    EXPECT_EQ(selection->GetCount(), 0);

    selection->ToggleBlock(1);
    selection->ToggleBlock(2);
    selection->ToggleBlock(3);
    const auto ranges = selection->GetTextRanges(false);
    ASSERT_EQ(ranges.size(), 3u);
    // Blocks were toggled in rising order, yet the ranges start at the highest index. Deleting
    // from the end keeps the remaining indices valid: with Beta gone first, Gamma would become 1
    // and Delta 2.
    EXPECT_EQ(ranges.front().first.GetBlockIndex(), 3);
    selection->DeleteSelection();
    EXPECT_EQ(BlocksText(text), "Alpha ");
    EXPECT_EQ(page.edited.History().Count(), 1);
    EXPECT_EQ(selection->GetCount(), 0);
    page.edited.History().Undo(&page.edited.document);
    EXPECT_EQ(BlocksText(text), "Alpha |Beta |Gamma |Delta ");
}

TEST(MultiSelectionTransformer, AHeaderPictureIsMovedAndDeletedOnEveryPageThroughItsBlock)
{
    ScratchFolder folder("multi-selection-header");
    // The picture covers (100, 150)-(140, 180), which puts the frame's left edge at x 95 and its
    // middle at y 165, where the drag below takes hold.
    const std::string picture = "q 40 0 0 30 100 150 cm /Im1 Do Q ";
    const std::string body = "BT /F2 12 Tf 1 0 0 1 20 100 Tm (Body) Tj ET ";
    EditedDocument edited(HeaderPagesPdf(folder / "header.pdf", {picture + body, picture + body}));
    ASSERT_TRUE(edited.opened);
    RasterImage* logo = ElementsOf<RasterImage>(edited.GetPage(0), kElementRasterImage).at(0);
    ColontitleCreation& creation = edited.manager->GetCreation();
    // The source is page 0's picture with no text. Both pages draw the same picture at the same
    // place, which is why the mode found is all pages.
    creation.SetSource(0, {logo}, {});
    ASSERT_EQ(creation.FindMode(), Colontitle::kAllPages);
    ASSERT_TRUE(creation.Create(Colontitle::kAllPages, edited.editing->GetCaret()));
    Colontitle& block = *edited.manager->GetBlock(0);
    // From here on the test works with the header block's own image instead of the page's picture.
    // The cast to a reference throws if that image is no graphics object.
    auto& headed = dynamic_cast<GraphicsObject&>(*block.GetImage(0));
    // Drawn after the header was created, so the later comparisons show the move and its undo, not
    // the creation.
    const std::string drawn[2] = {DrawPageBytes(edited.document, 0, 72),
                                  DrawPageBytes(edited.document, 1, 72)};
    // The history may already hold entries from creating the header, so later counts are relative
    // to this one.
    const int32_t recorded = edited.History().Count();

    // Works on the block's page list from page 1, although the header was created from page 0; the
    // edit has to reach both.
    ColontitleMultiTransformer selection(&edited.app, block.GetPageList(), 1);
    selection.SetDeviceMatrix(kDevice);
    EXPECT_EQ(selection.GetPageIndex(), 1);
    selection.ToggleObject(headed);
    // Taken by the band left of the picture and moved 20 units down.
    selection.OnMouseDown({95, 165});
    selection.OnMouseMove({95, 145});
    selection.OnMouseUp({95, 145}, kPageBox);
    EXPECT_EQ(edited.History().Count(), recorded + 1);
    for (int32_t page = 0; page < 2; ++page)
        EXPECT_NE(DrawPageBytes(edited.document, page, 72), drawn[page]) << "moved on page " << page;

    // The picture is still selected after the drag, so it needs no second toggle.
    selection.DeleteSelection();
    EXPECT_EQ(edited.History().Count(), recorded + 2);
    EXPECT_EQ(block.GetImageCount(), 0);
    // The first undo brings the picture back, the second returns it to its old place. The header's
    // creation is left in the history, so the block still exists for the checks.
    edited.History().Undo(&edited.document);
    edited.History().Undo(&edited.document);
    ASSERT_EQ(block.GetImageCount(), 1);
    for (int32_t page = 0; page < 2; ++page)
        EXPECT_EQ(DrawPageBytes(edited.document, page, 72), drawn[page]) << "back on page " << page;
}
