// The text block commands of the caret over pages of Courier text (every character 6 points wide):
// a new block at a point (on a turned page too), merging and splitting through the selection,
// each one undo entry that gives back the blocks and the selection exactly and redoes them
// exactly; and the splitting and removing of whole blocks that header creation asks for.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextAttributes.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/document/RenderThread.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/text/Paragraph.h"
#include "engine/editing/text/Word.h"
#include "engine/objects/base/UString.h"
#include "tests/engine/editing/caret/CaretEditFixture.h"
#include "tests/engine/editing/caret/CaretFixtures.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Page 1: "alpha beta gamma delta" (one line); "one two three" and "four five" (a paragraph of two
// lines). Page 2: three blocks of one word each. Page 3: no text.
const std::vector<std::vector<CourierLine>> kBlockPages{
    {{20.0f, 700.0f, "alpha beta gamma delta"},
     {20.0f, 500.0f, "one two three"},
     {20.0f, 488.0f, "four five"}},
    {{20.0f, 700.0f, "one"}, {20.0f, 500.0f, "two"}, {20.0f, 300.0f, "three"}},
    {},
};

class BlockPages : public EditedPages
{
public:
    BlockPages() : EditedPages("caret-blocks", kBlockPages) {}
};

int32_t ElementCount(PageList& list, int32_t page)
{
    return list.GetPage(page)->GetElements().Count();
}

TEST(CaretBlocks, ANewBlockOnATurnedPageIsUprightAndUndoTakesItsTextObjectOut)
{
    BlockPages t;
    Page& page = *t.list->GetPage(2);
    page.SetRotation(90);
    const int32_t elements = ElementCount(*t.list, 2);
    const std::string before = t.DumpAll();

    ASSERT_TRUE(t.caret.CreateTextBlock(*t.list, 2, Point{100.0f, 200.0f}, TextAttributes{}));
    EXPECT_TRUE(t.history.HasActions());
    ASSERT_EQ(GetTextBlocks(page).Count(), 1);
    const TextBlock& block = t.Block(2, 0);
    EXPECT_EQ(block.GetAngle(), 90.0f);
    // The point turned by -90 degrees: (x, y) becomes (y, -x).
    EXPECT_NEAR(block.GetOrigin().x, 200.0f, 0.01f);
    EXPECT_NEAR(block.GetOrigin().y, -100.0f, 0.01f);
    // The caret stands on the new word's space, which is in the default font and size.
    EXPECT_EQ(t.caret.GetState().caret, Ix(2, 0, 0, 0, 0, 0));
    EXPECT_EQ(t.caret.GetState().anchor, Ix(2, 0, 0, 0, 0, 0));
    const CPhrase& space = *t.Pos(Ix(2, 0, 0, 0, 0, 0)).GetPhrase();
    const TextAttributes look = TextAttributes::FromRun(space);
    EXPECT_EQ(look.fontName.Str(), "Times Roman");
    EXPECT_NEAR(look.size, 12.0f, 0.01f);
    EXPECT_NEAR(space.GetRotation(), 90.0f, 0.01f);
    EXPECT_EQ(ElementCount(*t.list, 2), elements + 1);

    // Typed text goes into the block, upwards on the page as the page is turned.
    t.caret.InsertText(CUString::FromUtf8("Hi"));
    EXPECT_EQ(BlocksText(page), "Hi ");
    const std::string after = t.DumpAll();

    // Undo leaves the page's elements as they were: the text object goes with the block.
    t.history.Undo(&t.document);
    t.history.Undo(&t.document);
    EXPECT_EQ(ElementCount(*t.list, 2), elements);
    EXPECT_EQ(t.DumpAll(), before);
    for (int cycle = 0; cycle < 2; ++cycle) {
        t.history.Redo(&t.document);
        t.history.Redo(&t.document);
        EXPECT_EQ(ElementCount(*t.list, 2), elements + 1);
        EXPECT_EQ(t.DumpAll(), after);
        t.history.Undo(&t.document);
        t.history.Undo(&t.document);
        EXPECT_EQ(ElementCount(*t.list, 2), elements);
    }
}

TEST(CaretBlocks, ANewBlockTakesTheAttributesAndGoesAfterThePagesBlocks)
{
    BlockPages t;
    TextAttributes attributes;
    attributes.fontName = CAString("Helvetica");
    attributes.size = 20.0f;
    ASSERT_TRUE(t.caret.CreateTextBlock(*t.list, 0, Point{40.0f, 100.0f}, attributes));
    EXPECT_EQ(t.caret.GetState().caret, Ix(0, 2, 0, 0, 0, 0));
    const TextBlock& block = t.Block(0, 2);
    EXPECT_EQ(block.GetAngle(), 0.0f);
    EXPECT_NEAR(block.GetOrigin().x, 40.0f, 0.01f);
    EXPECT_NEAR(block.GetOrigin().y, 100.0f, 0.01f);
    const TextAttributes look = TextAttributes::FromRun(*t.Pos(Ix(0, 2, 0, 0, 0, 0)).GetPhrase());
    EXPECT_EQ(look.fontName.Str(), "Helvetica");
    EXPECT_NEAR(look.size, 20.0f, 0.01f);

    // Nothing while a search runs.
    BlockPages busy;
    const std::string before = busy.DumpAll();
    busy.caret.SetBusy(true);
    EXPECT_FALSE(busy.caret.CreateTextBlock(*busy.list, 0, Point{40.0f, 100.0f}, attributes));
    EXPECT_EQ(busy.DumpAll(), before);
    EXPECT_FALSE(busy.history.HasActions());
    busy.caret.SetBusy(false);
}

struct ReshapeCase
{
    const char* name;
    bool merge; // else split
    TextIndices anchor;
    TextIndices caret;
    const char* text;
    TextIndices selectionStart;
    TextIndices selectionEnd;
};

TEST(CaretBlocks, MergeAndSplitSelectTheirBlockAndUndoAndRedoExactly)
{
    const std::string original = "alpha beta gamma delta |one two three four five #one |two |three #";
    const ReshapeCase cases[] = {
        {"a selection touching the first and the third block merges all three", true, Ix(1, 0, 0, 0, 0, 1),
         Ix(1, 2, 0, 0, 0, 2), "alpha beta gamma delta |one two three four five #one two three #",
         Ix(1, 0, 0, 0, 0, 0), Ix(1, 0, 0, 2, 1, 0)},
        {"a selection inside one line gives three blocks", false, Ix(0, 0, 0, 1, 0, 0), Ix(0, 0, 0, 2, 1, 0),
         "alpha  |beta gamma | delta |one two three four five #one |two |three #", Ix(0, 1, 0, 0, 0, 0),
         Ix(0, 1, 0, 1, 1, 0)},
        {"the last word of the last line", false, Ix(0, 1, 0, 4, 0, 0), Ix(0, 1, 0, 4, 1, 0),
         "alpha beta gamma delta |one two three four  |five #one |two |three #", Ix(0, 2, 0, 0, 0, 0),
         Ix(0, 2, 0, 0, 1, 0)},
        {"a selection from the block's start gives two blocks", false, Ix(0, 0, 0, 2, 0, 0),
         Ix(0, 0, 0, 0, 0, 0), "alpha beta  |gamma delta |one two three four five #one |two |three #",
         Ix(0, 0, 0, 0, 0, 0), Ix(0, 0, 0, 2, 0, 0)},
    };
    for (const ReshapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        BlockPages t;
        ASSERT_EQ(t.Text(), original);
        const std::string before = t.DumpAll();
        t.Select(c.anchor, c.caret);
        const int32_t top = t.history.GetTop();
        ASSERT_TRUE(c.merge ? t.caret.MergeTextBlocks() : t.caret.SplitTextBlock());
        EXPECT_EQ(t.Text(), c.text);
        EXPECT_EQ(t.history.GetTop(), top + 1);
        EXPECT_EQ(t.caret.GetState().anchor, c.selectionStart);
        EXPECT_EQ(t.caret.GetState().caret, c.selectionEnd);
        EXPECT_TRUE(MarksMatchSelection(t.caret, *t.list));
        const std::string after = t.DumpAll();

        t.history.Undo(&t.document);
        EXPECT_EQ(t.DumpAll(), before);
        EXPECT_EQ(t.caret.GetState().anchor, c.anchor);
        EXPECT_EQ(t.caret.GetState().caret, c.caret);
        EXPECT_TRUE(MarksMatchSelection(t.caret, *t.list));
        t.history.Redo(&t.document);
        EXPECT_EQ(t.DumpAll(), after);
        EXPECT_TRUE(MarksMatchSelection(t.caret, *t.list));
    }
}

TEST(CaretBlocks, SplitPiecesTakeTheWidthsAndPlacesOfTheirText)
{
    // "alpha beta gamma delta" from x 20: "beta gamma" (56 to 116) becomes a block of its own
    // exactly as wide, standing where it stood; "alpha" keeps the 36 points before it, and
    // " delta" starts where the rest of the line started.
    BlockPages t;
    const float baseline = t.Pos(Ix(0, 0, 0, 1, 0, 0)).GetPhrase()->GetOrigin().y;
    t.Select(Ix(0, 0, 0, 1, 0, 0), Ix(0, 0, 0, 2, 1, 0));
    ASSERT_TRUE(t.caret.SplitTextBlock());
    EXPECT_NEAR(t.Block(0, 0).GetSize().width, 36.0f, 0.01f);
    EXPECT_NEAR(t.Block(0, 1).GetOrigin().x, 56.0f, 0.01f);
    EXPECT_NEAR(t.Block(0, 1).GetSize().width, 60.0f, 0.01f);
    EXPECT_NEAR(t.Block(0, 2).GetOrigin().x, 116.0f, 0.01f);
    const CPhrase& beta = *t.Pos(Ix(0, 1, 0, 0, 0, 0)).GetPhrase();
    EXPECT_NEAR(beta.GetOrigin().x, 56.0f, 0.01f);
    EXPECT_NEAR(beta.GetOrigin().y, baseline, 0.01f);

    // The last word of a paragraph's last line: the new block starts at "five" (x 50) on that
    // line and holds the rest of it on one line.
    BlockPages u;
    const float second = u.Pos(Ix(0, 1, 0, 4, 0, 0)).GetPhrase()->GetOrigin().y;
    u.Select(Ix(0, 1, 0, 4, 0, 0), Ix(0, 1, 0, 4, 1, 0));
    ASSERT_TRUE(u.caret.SplitTextBlock());
    EXPECT_NEAR(u.Block(0, 2).GetOrigin().x, 50.0f, 0.01f);
    ASSERT_EQ(u.Block(0, 2).GetParagraphCount(), 1);
    EXPECT_EQ(u.Block(0, 2).GetParagraph(0).GetLineStarts().size(), 1u);
    const CPhrase& five = *u.Pos(Ix(0, 2, 0, 0, 0, 0)).GetPhrase();
    EXPECT_NEAR(five.GetOrigin().x, 50.0f, 0.01f);
    EXPECT_NEAR(five.GetOrigin().y, second, 0.01f);
}

TEST(CaretBlocks, MergeAndSplitAreRefusedWhileBusy)
{
    BlockPages t;
    const std::string before = t.DumpAll();
    t.Select(Ix(1, 0, 0, 0, 0, 1), Ix(1, 2, 0, 0, 0, 2));
    t.caret.SetBusy(true);
    EXPECT_FALSE(t.caret.MergeTextBlocks());
    t.Select(Ix(0, 0, 0, 1, 0, 0), Ix(0, 0, 0, 2, 1, 0));
    EXPECT_FALSE(t.caret.SplitTextBlock());
    EXPECT_EQ(t.caret.SplitBlocksAroundRange(t.Pos(Ix(0, 0, 0, 1, 0, 0)), t.Pos(Ix(0, 1, 0, 0, 0, 0))),
              nullptr);
    EXPECT_EQ(t.caret.RemoveTextBlocks(t.Pos(Ix(0, 0, 0, 0, 0, 0)), t.Pos(Ix(0, 1, 0, 0, 0, 0))), nullptr);
    t.caret.SetBusy(false);
    EXPECT_EQ(t.DumpAll(), before);
    EXPECT_FALSE(t.history.HasActions());
}

TEST(CaretBlocks, ARangeBecomesWholeBlocksThatCanBeRemovedAcrossPages)
{
    BlockPages t;
    const std::string before = t.DumpAll();
    // From "beta" to "four" (the second line's start): the range's blocks are split off at both
    // ends.
    auto split = t.caret.SplitBlocksAroundRange(t.Pos(Ix(0, 0, 0, 1, 0, 0)), t.Pos(Ix(0, 1, 0, 3, 0, 0)));
    ASSERT_NE(split, nullptr);
    EXPECT_FALSE(t.caret.IsAttached());
    EXPECT_FALSE(t.history.HasActions());
    EXPECT_EQ(t.Text(), "alpha  |beta gamma delta |one two three  |four five #one |two |three #");
    // The split text stays where it stood.
    EXPECT_NEAR(t.Pos(Ix(0, 1, 0, 0, 0, 0)).GetPhrase()->GetOrigin().x, 56.0f, 0.01f);
    EXPECT_NEAR(t.Pos(Ix(0, 3, 0, 0, 0, 0)).GetPhrase()->GetOrigin().x, 20.0f, 0.01f);
    split->Undo(&t.document);
    EXPECT_EQ(t.DumpAll(), before);
    split->Do(&t.document);

    // From the second block of page 1 up to the second block of page 2: four blocks go.
    const int32_t runs = static_cast<int32_t>(RunsOf(*t.list->GetPage(1)).size());
    auto removed = t.caret.RemoveTextBlocks(t.Pos(Ix(0, 1, 0, 0, 0, 0)), t.Pos(Ix(1, 1, 0, 0, 0, 0)));
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(t.Text(), "alpha  #two |three #");
    EXPECT_LT(static_cast<int32_t>(RunsOf(*t.list->GetPage(1)).size()), runs);
    removed->Undo(&t.document);
    EXPECT_EQ(t.Text(), "alpha  |beta gamma delta |one two three  |four five #one |two |three #");
    split->Undo(&t.document);
    EXPECT_EQ(t.DumpAll(), before);
}

} // namespace

// The header and footer creation splits and removes blocks on a worker thread: meanwhile the
// page is drawn over and over on the render thread, which must never see runs half moved (the
// thread sanitizer, scripts/tsan, watches the accesses).
TEST(BlockThreads, AWorkerSplitsAndRemovesBlocksWhileThePageIsDrawn)
{
    BlockPages t;
    CountingTarget target;
    const WindowRect visible{0, 0, 300, 800};
    Page& page = *t.list->GetPage(0);
    auto show = [&] {
        int32_t index = 0;
        float zoom = 100.0f, rotation = 0.0f;
        return t.document.DrawOnScreen(index, &target, zoom, rotation, visible);
    };
    ASSERT_FALSE(show());
    ASSERT_TRUE(target.WaitFor(1));
    const std::string before = t.Text();
    std::atomic<bool> done{false};
    std::string failure;
    std::thread worker([&] {
        try {
            for (int cycle = 0; cycle < 20; ++cycle) {
                auto split =
                    t.caret.SplitBlocksAroundRange(t.Pos(Ix(0, 0, 0, 1, 0, 0)), t.Pos(Ix(0, 1, 0, 3, 0, 0)));
                auto removed =
                    t.caret.RemoveTextBlocks(t.Pos(Ix(0, 1, 0, 0, 0, 0)), t.Pos(Ix(0, 3, 0, 0, 0, 0)));
                removed->Undo(&t.document);
                split->Undo(&t.document);
            }
        } catch (const std::exception& error) {
            failure = error.what();
        }
        done = true;
    });
    int handed = 0;
    while (!done) {
        page.Invalidate();
        if (!show())
            ++handed;
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(failure, "");
    EXPECT_GT(handed, 0);
    EXPECT_EQ(t.Text(), before);
    t.document.GetRenderThread().Stop();
}
