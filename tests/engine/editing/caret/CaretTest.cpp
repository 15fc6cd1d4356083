// The caret over the text of real documents: the twelve key moves, placing by a click, the word
// and block selections, the selection's bounds and blocks, and the invariant that exactly the
// selected symbols are marked, kept through a long random walk.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/content/text/Phrase.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/Word.h"
#include "tests/engine/editing/caret/CaretFixtures.h"
#include "tests/support/Corpus.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

TEST(CCaret, DetachesAndReleasesItsMarks)
{
    CCaret caret(nullptr);
    EXPECT_FALSE(caret.IsAttached());

    PageList list;
    caret.SetPageList(&list);
    EXPECT_TRUE(caret.IsAttached());
    caret.SetPageList(nullptr);
    EXPECT_FALSE(caret.IsAttached());

    // Marked results are shared: clearing the marks gives up the caret's shares.
    const TextIterator nowhere(list, TextIndices{});
    auto owner = std::make_shared<SearchResult>(nowhere, nowhere);
    owner->marked = 1;
    caret.AddMarkedResult(owner);
    caret.AddMarkedResult(nullptr);
    EXPECT_EQ(caret.GetMarkedCount(), 1);
    EXPECT_EQ(owner.use_count(), 2);
    caret.ClearMarks();
    EXPECT_EQ(caret.GetMarkedCount(), 0);
    EXPECT_EQ(owner.use_count(), 1);
    EXPECT_EQ(owner->marked, 0);
}

using Move = void (CCaret::*)();

struct Key
{
    const char* name;
    Move move;
};

const Key kLeft{"Left", &CCaret::MoveLeft};
const Key kRight{"Right", &CCaret::MoveRight};
const Key kUp{"Up", &CCaret::MoveUp};
const Key kDown{"Down", &CCaret::MoveDown};
const Key kHome{"Home", &CCaret::MoveLineStart};
const Key kEnd{"End", &CCaret::MoveLineEnd};
const Key kWordLeft{"Ctrl+Left", &CCaret::MoveWordLeft};
const Key kWordRight{"Ctrl+Right", &CCaret::MoveWordRight};
const Key kBlockStart{"Ctrl+Home", &CCaret::MoveBlockStart};
const Key kBlockEnd{"Ctrl+End", &CCaret::MoveBlockEnd};
const Key kPageStart{"Ctrl+PageUp", &CCaret::MovePageTextStart};
const Key kPageEnd{"Ctrl+PageDown", &CCaret::MovePageTextEnd};
const std::vector<Key> kKeys{kLeft,     kRight,     kUp,         kDown,     kHome,      kEnd,
                             kWordLeft, kWordRight, kBlockStart, kBlockEnd, kPageStart, kPageEnd};

class CaretTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document.Open(CourierPdf(folder.Path() / "caret.pdf", kCaretPages)));
        list = &document.GetPageList();
    }

    TextIterator At(const TextIndices& indices) const { return TextIterator(*list, indices); }
    // The caret placed on the position, nothing selected.
    void Place(const TextIndices& indices)
    {
        caret.SetPageList(list);
        caret.EndSelecting();
        caret.MoveTo(At(indices));
    }

    ScratchFolder folder{"caret"};
    CountingDocument document;
    PageList* list = nullptr;
    CCaret caret{&document};
};

TEST_F(CaretTest, TheFixtureHasTheBlocksTheTestsCountOn)
{
    // Page 1 one paragraph of the words one, two and three on two lines; page 3 two blocks.
    const TextIterator first(*list, TextIterator::Where::First);
    EXPECT_EQ(first.GetIndices(), Ix(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(first.GetParagraph().GetWordCount(), 3);
    EXPECT_EQ(first.GetParagraph().GetLineStarts(), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(At(Ix(2, 0, 0, 0, 0, 0)).GetBlockCount(), 2);
    EXPECT_EQ(TextBetween(first, TextIterator(*list, TextIterator::Where::End)),
              u"one two three four five six ");
}

TEST_F(CaretTest, KeyMovesAndWhereTheyStop)
{
    struct Case
    {
        TextIndices from;
        Key key;
        TextIndices to;
    };
    const TextIndices last = Ix(2, 1, 0, 0, 1, 0);
    const std::vector<Case> cases{
        {Ix(0, 0, 0, 0, 0, 0), kLeft, Ix(0, 0, 0, 0, 0, 0)}, // the first position
        {Ix(0, 0, 0, 0, 0, 1), kLeft, Ix(0, 0, 0, 0, 0, 0)},
        {Ix(0, 0, 0, 1, 0, 0), kLeft, Ix(0, 0, 0, 0, 1, 0)}, // onto the trailing space
        {Ix(2, 0, 0, 0, 0, 0), kLeft, Ix(0, 0, 0, 2, 1, 0)}, // over the page without text
        {last, kRight, last},                                // the end is no place
        {Ix(0, 0, 0, 0, 1, 0), kRight, Ix(0, 0, 0, 1, 0, 0)},
        {Ix(0, 0, 0, 2, 1, 0), kRight, Ix(2, 0, 0, 0, 0, 0)},
        {Ix(0, 0, 0, 0, 0, 1), kUp, Ix(0, 0, 0, 0, 0, 1)}, // the first line
        {Ix(0, 0, 0, 0, 0, 1), kDown, Ix(0, 0, 0, 2, 0, 1)},
        {Ix(0, 0, 0, 2, 0, 1), kUp, Ix(0, 0, 0, 0, 0, 1)},
        {Ix(0, 0, 0, 2, 0, 2), kDown, Ix(2, 0, 0, 0, 0, 2)}, // into the next page's text
        {Ix(2, 1, 0, 0, 0, 1), kDown, Ix(2, 1, 0, 0, 0, 1)}, // the last line
        {Ix(0, 0, 0, 1, 0, 1), kHome, Ix(0, 0, 0, 0, 0, 0)},
        {Ix(0, 0, 0, 0, 0, 1), kEnd, Ix(0, 0, 0, 1, 1, 0)},
        {Ix(0, 0, 0, 2, 0, 2), kEnd, Ix(0, 0, 0, 2, 1, 0)},
        {Ix(0, 0, 0, 1, 0, 2), kWordLeft, Ix(0, 0, 0, 1, 0, 0)},
        {Ix(0, 0, 0, 1, 0, 0), kWordLeft, Ix(0, 0, 0, 0, 0, 0)}, // at a start: the word before
        {Ix(2, 0, 0, 0, 0, 0), kWordLeft, Ix(0, 0, 0, 2, 0, 0)},
        {Ix(0, 0, 0, 0, 0, 0), kWordLeft, Ix(0, 0, 0, 0, 0, 0)},
        {Ix(0, 0, 0, 0, 0, 1), kWordRight, Ix(0, 0, 0, 1, 0, 0)},
        {Ix(0, 0, 0, 2, 0, 1), kWordRight, Ix(2, 0, 0, 0, 0, 0)},
        {Ix(2, 1, 0, 0, 0, 1), kWordRight, last}, // the last word: its trailing slot
        {last, kWordRight, last},
        {Ix(0, 0, 0, 2, 0, 3), kBlockStart, Ix(0, 0, 0, 0, 0, 0)},
        {Ix(0, 0, 0, 0, 0, 1), kBlockEnd, Ix(0, 0, 0, 2, 1, 0)},
        {Ix(2, 1, 0, 0, 0, 1), kPageStart, Ix(2, 0, 0, 0, 0, 0)},
        {Ix(2, 0, 0, 0, 0, 1), kPageEnd, last},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key.name) + " from " + ::testing::PrintToString(c.from));
        Place(c.from);
        (caret.*c.key.move)();
        EXPECT_EQ(caret.GetCaret().GetIndices(), c.to);
        EXPECT_FALSE(caret.HasSelection());
        EXPECT_EQ(caret.GetFindCursor(), c.to);
        EXPECT_EQ(caret.GetFindLimit(), c.to);
    }
}

TEST_F(CaretTest, TheFirstMovePlacesBothEndsAndAMoveWithoutSelectingCollapses)
{
    // Made detached, its find cursor and limit at the end of the document's three pages.
    const CCaret made(&document);
    EXPECT_FALSE(made.IsAttached());
    EXPECT_EQ(made.GetFindCursor(), Ix(3, 0, 0, 0, 0, 0));
    EXPECT_EQ(made.GetFindLimit(), Ix(3, 0, 0, 0, 0, 0));
    EXPECT_TRUE(caret.CanAttachTo(*list));
    caret.SetPageList(list);
    EXPECT_TRUE(caret.CanAttachTo(*list));
    EXPECT_FALSE(caret.CanAttachTo(PageList()));
    EXPECT_TRUE(caret.IsAttached());
    EXPECT_FALSE(caret.IsPlaced());
    caret.BeginSelecting();
    // Selecting or not, the first move places the anchor too.
    caret.MoveTo(At(Ix(0, 0, 0, 1, 0, 1)));
    EXPECT_TRUE(caret.IsPlaced());
    EXPECT_FALSE(caret.HasSelection());
    caret.MoveRight();
    caret.MoveRight();
    EXPECT_EQ(TextBetween(caret.GetSelection().first, caret.GetSelection().second), u"wo");
    caret.EndSelecting();
    caret.MoveLeft();
    EXPECT_FALSE(caret.HasSelection());
    EXPECT_EQ(caret.GetAnchor().GetIndices(), Ix(0, 0, 0, 1, 0, 2));
    EXPECT_TRUE(MarksMatchSelection(caret, *list));
}

TEST_F(CaretTest, ShiftRightMarksOneSymbolEachAndShiftLeftTakesThemBack)
{
    Place(Ix(0, 0, 0, 1, 0, 1)); // "w" of "two"
    caret.BeginSelecting();
    const std::u16string wanted = u"wo three";
    for (size_t n = 1; n <= wanted.size(); ++n) {
        caret.MoveRight();
        const auto [start, end] = caret.GetSelection();
        EXPECT_EQ(TextBetween(start, end), wanted.substr(0, n));
        ASSERT_TRUE(MarksMatchSelection(caret, *list)) << n << " steps";
    }
    for (size_t n = wanted.size(); n-- > 0;) {
        caret.MoveLeft();
        const auto [start, end] = caret.GetSelection();
        EXPECT_EQ(TextBetween(start, end), wanted.substr(0, n));
        ASSERT_TRUE(MarksMatchSelection(caret, *list)) << n << " left";
    }
    // Past the anchor the other side is marked.
    caret.MoveLeft();
    caret.MoveLeft();
    EXPECT_EQ(caret.GetAnchor().GetIndices(), Ix(0, 0, 0, 1, 0, 1));
    EXPECT_EQ(TextBetween(caret.GetSelection().first, caret.GetSelection().second), u" t");
    EXPECT_TRUE(MarksMatchSelection(caret, *list));
}

TEST_F(CaretTest, WordAndBlockSelections)
{
    struct Case
    {
        const char* name;
        TextIndices from;
        TextIndices anchor; // for a block selection: the place Shift+Right ×2 starts from
        bool blocks;
        std::u16string text;
    };
    const std::vector<Case> cases{
        {"a double click on the word's first symbol", Ix(0, 0, 0, 1, 0, 0), {}, false, u"two"},
        {"a double click inside the word", Ix(0, 0, 0, 2, 0, 3), {}, false, u"three"},
        {"a double click on the trailing space", Ix(0, 0, 0, 0, 1, 0), {}, false, u"one"},
        {"the page's last word", Ix(2, 1, 0, 0, 0, 2), {}, false, u"six"},
        {"Ctrl+A over two blocks", Ix(2, 0, 0, 1, 0, 2), Ix(2, 0, 0, 1, 0, 2), true, u"four five six"},
        {"Ctrl+A over two pages", Ix(0, 0, 0, 2, 0, 3), Ix(0, 0, 0, 2, 0, 3), true,
         u"one two three four five"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(c.from);
        if (c.blocks) {
            // A selection from the first block into the next: Shift+Right until another block.
            caret.BeginSelecting();
            while (caret.GetCaret().IsSameBlock(At(c.from)))
                caret.MoveRight();
            caret.EndSelecting();
            // The anchor ordered first, whichever way the selection was made.
            caret.BeginSelecting();
            caret.SelectBlocks();
            caret.EndSelecting();
        } else {
            caret.SelectWord();
        }
        const auto [start, end] = caret.GetSelection();
        EXPECT_EQ(TextBetween(start, end), c.text);
        EXPECT_EQ(caret.GetAnchor(), start);
        EXPECT_TRUE(end.IsOnTrailingSymbol());
        EXPECT_TRUE(MarksMatchSelection(caret, *list));
        caret.CollapseSelection();
        EXPECT_FALSE(caret.HasSelection());
        EXPECT_EQ(caret.GetCaret(), end);
        EXPECT_TRUE(MarksMatchSelection(caret, *list));
    }
}

TEST_F(CaretTest, ResetUnmarksAndDetaches)
{
    Place(Ix(0, 0, 0, 0, 0, 1));
    caret.BeginSelecting();
    caret.MoveBlockEnd();
    caret.EndSelecting();
    ASSERT_TRUE(caret.HasSelection());
    caret.Reset();
    EXPECT_FALSE(caret.IsAttached());
    EXPECT_FALSE(caret.IsPlaced());
    EXPECT_FALSE(caret.HasSelection());
    EXPECT_TRUE(MarksMatchSelection(caret, *list));
    // Detached, there is no position to give, no caret line and nothing selected anywhere.
    EXPECT_THROW(caret.GetCaret(), TextIterator::ZelkListException);
    EXPECT_THROW(caret.GetSelection(), TextIterator::ZelkListException);
    EXPECT_EQ(caret.GetCaretRect(), (std::array<Point, 2>{}));
    EXPECT_EQ(caret.GetAnchorElement(), nullptr);
    EXPECT_TRUE(caret.GetSelectedBlocks(0).empty());
    EXPECT_FALSE(caret.IsSelectedAt(0, {23.0f, 702.0f}));
    // Detached, nothing moves and nothing is marked.
    caret.MoveRight();
    caret.SelectWord();
    caret.SelectBlocks();
    EXPECT_FALSE(caret.IsAttached());
    EXPECT_TRUE(MarksMatchSelection(caret, *list));
}

TEST_F(CaretTest, PlaceAtGoesToTheNearestSlotOfTheClickedRunsWord)
{
    // "three" at x 20..50 on the baseline 688; its symbols' left edges at 20, 26, 32, ...
    const TextIterator three = At(Ix(0, 0, 0, 2, 0, 0));
    CPhrase* run = three.GetPhrase();
    struct Case
    {
        Point point;
        TextIndices at;
    };
    const std::vector<Case> cases{
        {{20.5f, 690.0f}, Ix(0, 0, 0, 2, 0, 0)},
        {{28.0f, 690.0f}, Ix(0, 0, 0, 2, 0, 1)}, // nearer to 26 than to 32
        {{29.0f, 690.0f}, Ix(0, 0, 0, 2, 0, 1)}, // as near to both: the first
        {{46.0f, 690.0f}, Ix(0, 0, 0, 2, 0, 4)},
        {{49.0f, 690.0f}, Ix(0, 0, 0, 2, 1, 0)}, // nearer to the space's edge at 50
        {{80.0f, 690.0f}, Ix(0, 0, 0, 2, 1, 0)}, // past the word: its trailing slot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.at));
        caret.PlaceAt(*list, 0, run, c.point);
        ASSERT_TRUE(caret.IsPlaced());
        EXPECT_EQ(caret.GetCaret().GetIndices(), c.at);
        EXPECT_FALSE(caret.HasSelection());
    }

    // A click places the caret afresh, unmarking what was selected.
    caret.BeginSelecting();
    caret.MoveLineStart();
    caret.EndSelecting();
    caret.PlaceAt(*list, 0, run, {33.0f, 690.0f});
    EXPECT_EQ(caret.GetCaret().GetIndices(), Ix(0, 0, 0, 2, 0, 2));
    EXPECT_TRUE(MarksMatchSelection(caret, *list));

    // A run that no word uses (here one of no page at all), and no run: the caret detaches, and
    // leaves nothing marked that it could no longer unmark.
    caret.BeginSelecting();
    caret.MoveBlockStart();
    caret.EndSelecting();
    std::unique_ptr<CPhrase> stray = run->CopyConstruct();
    caret.PlaceAt(*list, 0, stray.get(), {33.0f, 690.0f});
    EXPECT_FALSE(caret.IsAttached());
    EXPECT_TRUE(MarksMatchSelection(caret, *list));
    caret.PlaceAt(*list, 0, nullptr, {33.0f, 690.0f});
    EXPECT_FALSE(caret.IsAttached());
}

TEST_F(CaretTest, QueriesOverTheSelection)
{
    struct Case
    {
        const char* name;
        TextIndices anchor, caret;
        bool canMerge, canSplit, onOnePage;
        std::vector<int32_t> blocksOfPage0, blocksOfPage2;
    };
    const TextIndices blockEnd = Ix(0, 0, 0, 2, 1, 0);
    const std::vector<Case> cases{
        {"nothing selected", Ix(0, 0, 0, 1, 0, 0), Ix(0, 0, 0, 1, 0, 0), false, false, false, {}, {}},
        {"inside a block", Ix(0, 0, 0, 0, 0, 1), Ix(0, 0, 0, 2, 0, 1), false, true, true, {0}, {}},
        {"a whole block", Ix(0, 0, 0, 0, 0, 0), blockEnd, false, false, true, {0}, {}},
        {"a whole block, the caret first", blockEnd, Ix(0, 0, 0, 0, 0, 0), false, false, true, {0}, {}},
        {"a block but its last symbol",
         Ix(0, 0, 0, 0, 0, 0),
         Ix(0, 0, 0, 2, 0, 4),
         false,
         true,
         true,
         {0},
         {}},
        {"two blocks of a page", Ix(2, 0, 0, 1, 0, 0), Ix(2, 1, 0, 0, 0, 1), true, false, true, {}, {0, 1}},
        // The page entered from an earlier one lists its first block.
        {"into the next page's first block",
         Ix(0, 0, 0, 2, 0, 0),
         Ix(2, 0, 0, 0, 0, 2),
         false,
         false,
         false,
         {0},
         {0}},
        {"up to the next page's start",
         Ix(0, 0, 0, 2, 0, 0),
         Ix(2, 0, 0, 0, 0, 0),
         false,
         false,
         true,
         {0},
         {}},
        {"over every page", Ix(0, 0, 0, 0, 0, 0), Ix(2, 1, 0, 0, 0, 1), false, false, false, {0}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Place(c.anchor);
        caret.BeginSelecting();
        caret.MoveTo(At(c.caret));
        caret.EndSelecting();
        EXPECT_EQ(caret.CanMergeBlocks(), c.canMerge);
        EXPECT_EQ(caret.CanSplitBlock(), c.canSplit);
        EXPECT_EQ(caret.IsSelectionOnOnePage(), c.onOnePage);
        EXPECT_EQ(caret.GetSelectedBlocks(0), c.blocksOfPage0);
        EXPECT_TRUE(caret.GetSelectedBlocks(1).empty());
        EXPECT_EQ(caret.GetSelectedBlocks(2), c.blocksOfPage2);
        EXPECT_EQ(caret.GetAnchorElement(), At(c.anchor).GetPhrase());
        EXPECT_EQ(caret.GetPageIndex(), c.caret.page);
        EXPECT_EQ(caret.GetBlockIndex(), c.caret.block);
    }
}

TEST_F(CaretTest, CaretLineSelectionBoundsAndHitsInPageSpace)
{
    // "two": x 44..62 on the baseline 700; Courier's box reaches from its descent to its ascent.
    Place(Ix(0, 0, 0, 1, 0, 0));
    const Rectangle box = At(Ix(0, 0, 0, 1, 0, 0)).GetSymbol().GetRect();
    const std::array<Point, 2> line = caret.GetCaretRect();
    EXPECT_FLOAT_EQ(line[0].x, 44.0f);
    EXPECT_FLOAT_EQ(line[1].x, 44.0f);
    EXPECT_FLOAT_EQ(line[0].y, std::max(box.y1, box.y2));
    EXPECT_FLOAT_EQ(line[1].y, std::min(box.y1, box.y2));
    EXPECT_GT(line[0].y, 700.0f);
    EXPECT_LT(line[1].y, 700.0f);

    caret.BeginSelecting();
    caret.MoveLineEnd();
    caret.EndSelecting();
    Rectangle bounds;
    std::vector<Quadrangle> quads;
    caret.GetSelectionBounds(0, bounds, quads);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_FLOAT_EQ(bounds.x1, 44.0f);
    EXPECT_FLOAT_EQ(bounds.x2, 62.0f);
    EXPECT_FLOAT_EQ(bounds.y1, line[1].y);
    EXPECT_FLOAT_EQ(bounds.y2, line[0].y);
    EXPECT_FLOAT_EQ(quads[1].GetBoundingRect().x1, 50.0f);
    EXPECT_TRUE(caret.IsSelectedAt(0, {53.0f, 702.0f}));
    EXPECT_FALSE(caret.IsSelectedAt(0, {23.0f, 702.0f}));
    EXPECT_FALSE(caret.IsSelectedAt(0, {150.0f, 500.0f}));

    // Pages outside the selection, and a page without text, have nothing selected.
    for (int32_t page : {1, 2}) {
        caret.GetSelectionBounds(page, bounds, quads);
        EXPECT_TRUE(quads.empty());
        EXPECT_EQ(bounds, Rectangle());
    }

    // A selection that goes on past page 1 stops there at the last position of its last block.
    caret.BeginSelecting();
    caret.MoveTo(At(Ix(2, 0, 0, 0, 0, 2)));
    caret.EndSelecting();
    caret.GetSelectionBounds(0, bounds, quads);
    EXPECT_EQ(quads.size(), 9u); // "two three"
    caret.GetSelectionBounds(2, bounds, quads);
    EXPECT_EQ(quads.size(), 2u); // "fo"
    EXPECT_FLOAT_EQ(bounds.x1, 20.0f);
    EXPECT_FLOAT_EQ(bounds.x2, 32.0f);
}

// While a search runs the caret refuses edits but moves; a page edit stops the search before it
// releases the marked results, unmarks the selection and detaches the caret.
TEST_F(CaretTest, BusyRefusesEditsAndPageEditsStopTheSearchFirst)
{
    DocumentEditing editing(document);
    CCaret& owned = editing.GetCaret();
    std::vector<std::string> calls;
    owned.SetSearchStopper([&] {
        calls.push_back(owned.GetMarkedCount() == 1 ? "stop, results still held" : "stop too late");
        owned.SetBusy(false);
    });
    owned.PlaceAt(*list, 0, At(Ix(0, 0, 0, 1, 0, 0)).GetPhrase(), {45.0f, 702.0f});
    owned.SelectWord();
    owned.AddMarkedResult(std::make_shared<SearchResult>(At(Ix(0, 0, 0, 0, 0, 0)), At(Ix(0, 0, 0, 0, 0, 1))));

    EXPECT_TRUE(owned.CanEdit());
    owned.SetBusy(true);
    EXPECT_TRUE(owned.IsBusy());
    EXPECT_FALSE(owned.CanEdit());
    owned.MoveLeft();
    owned.SelectWord();
    EXPECT_TRUE(owned.HasSelection());
    EXPECT_TRUE(MarksMatchSelection(owned, *list));

    document.MovePage(2, 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"stop, results still held"}));
    EXPECT_FALSE(owned.IsBusy());
    EXPECT_EQ(owned.GetMarkedCount(), 0);
    EXPECT_FALSE(owned.IsAttached());
    EXPECT_TRUE(MarksMatchSelection(owned, *list));
    // Without a running search nothing is stopped.
    document.MovePage(0, 2);
    EXPECT_EQ(calls.size(), 1u);
}

// Every operation, in a long seeded random walk, keeps exactly the selection marked.
TEST_F(CaretTest, ARandomWalkKeepsExactlyTheSelectionMarked)
{
    std::vector<std::pair<std::string, std::function<void()>>> steps;
    for (const Key& key : kKeys)
        steps.emplace_back(key.name, [this, key] { (caret.*key.move)(); });
    steps.emplace_back("Shift down", [this] { caret.BeginSelecting(); });
    steps.emplace_back("Shift up", [this] { caret.EndSelecting(); });
    steps.emplace_back("double click", [this] { caret.SelectWord(); });
    steps.emplace_back("Ctrl+A", [this] { caret.SelectBlocks(); });
    steps.emplace_back("Ctrl+D", [this] { caret.CollapseSelection(); });

    const std::vector<TextIterator> positions = AllPositions(*list);
    std::mt19937 random(20261215);
    Place(positions[positions.size() / 2].GetIndices());
    for (int step = 0; step < 400; ++step) {
        const auto& [name, run] = steps[random() % steps.size()];
        run();
        ASSERT_TRUE(caret.IsPlaced()) << "step " << step << ": " << name;
        ASSERT_TRUE(MarksMatchSelection(caret, *list)) << "step " << step << ": " << name;
    }
}

// Page 1 of a real paper: the moves read its lines as a reader does.
TEST(CaretOnAPaper, KeyMovesOverItsFirstPage)
{
    CountingDocument document;
    ASSERT_TRUE(document.Open(CorpusFolder() + "/mozilla_pdf.js/TAMReview.pdf"));
    PageList& list = document.GetPageList();
    CCaret caret(&document);
    caret.SetPageList(&list);
    caret.MoveTo(TextIterator(list, TextIterator::Where::First));

    // The text of the caret's word, and of the selection.
    const auto word = [&] {
        const TextIterator at = caret.GetCaret();
        TextIterator start = at;
        start.SetIndices(
            Ix(at.GetPageIndex(), at.GetBlockIndex(), at.GetParagraphIndex(), at.GetWordIndex(), 0, 0));
        TextIterator end = start;
        end.NextWord();
        std::u16string text = TextBetween(start, end);
        return text.substr(0, text.size() - 1);
    };
    const auto selected = [&] {
        return TextBetween(caret.GetSelection().first, caret.GetSelection().second);
    };

    struct Case
    {
        const char* name;
        std::function<void()> keys;
        std::u16string word;     // at the caret afterwards
        std::u16string selected; // afterwards
    };
    const std::vector<Case> cases{
        {"Ctrl+Right to the next word", [&] { caret.MoveWordRight(); }, u"Papers", u""},
        {"Shift+End to the line's end",
         [&] {
             caret.BeginSelecting();
             caret.MoveLineEnd();
             caret.EndSelecting();
         },
         u"Systems", u"Papers on Information Systems"},
        {"Home collapses to the line's start", [&] { caret.MoveLineStart(); }, u"Working", u""},
        {"Left at the page's first position stays", [&] { caret.MoveLeft(); }, u"Working", u""},
        // From "W" down the right-hand "ISSN" block, then the title nearest to its left edge.
        {"Down twice",
         [&] {
             caret.MoveDown();
             caret.MoveDown();
         },
         u"Origins,", u""},
        {"Shift+Ctrl+Home selects back to the block's start",
         [&] {
             caret.MoveWordRight();
             caret.BeginSelecting();
             caret.MoveBlockStart();
             caret.EndSelecting();
         },
         u"Overview", u"Overview of the Technology Acceptance Model: Origins, "},
        {"Ctrl+End to the title's last word", [&] { caret.MoveBlockEnd(); }, u"Directions", u""},
        {"Up to the title's first line", [&] { caret.MoveUp(); }, u"Model:", u""},
        {"Ctrl+PageDown to the page's last word", [&] { caret.MovePageTextEnd(); },
         u"http://sprouts.aisnet.org/9-37", u""},
        {"Ctrl+PageUp back to its first", [&] { caret.MovePageTextStart(); }, u"Working", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.keys();
        EXPECT_EQ(word(), c.word);
        EXPECT_EQ(selected(), c.selected);
        EXPECT_TRUE(MarksMatchSelection(caret, list, 1));
    }
}

} // namespace
