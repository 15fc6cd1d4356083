// The caret's document search (on its thread, with a receiver that records its calls), the
// incremental find and its range scan, over a small document whose positions are numbered.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/editing/caret/CaretFixtures.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// Page 1 "aaa Ab", page 2 without text, page 3 "cab ab": the positions are numbered
// a0 a1 a2 _3 A4 b5 _6 | c7 a8 b9 _10 a11 b12 _13, and 14 is the end.
const std::vector<std::vector<CourierLine>> kSearchPages{
    {{20.0f, 700.0f, "aaa Ab"}},
    {},
    {{20.0f, 700.0f, "cab ab"}},
};

// Records the receiver's calls in order, as text; on the first result found it can hold the
// search until the search is asked to stop.
class RecordingProgress final : public SearchTextProgress
{
public:
    explicit RecordingProgress(const CCaret* holdUntilStopped = nullptr) : m_hold(holdUntilStopped) {}

    void Begun() override { Record("begun"); }
    void PageReached(int32_t page) override { Record("page " + std::to_string(page)); }
    void ResultFound(std::shared_ptr<SearchResult> result) override
    {
        {
            std::lock_guard lock(m_lock);
            results.push_back(result);
        }
        Record("found");
        if (m_hold && results.size() == 1) {
            {
                std::lock_guard lock(m_lock);
                m_holding = true;
            }
            m_changed.notify_all();
            // Polls the stop flag that the other thread's stop sets.
            while (!m_hold->IsStopRequested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Finished() override
    {
        Record("finished");
        std::lock_guard lock(m_lock);
        m_finished = true;
        m_changed.notify_all();
    }

    void WaitUntilHolding()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_holding; });
    }
    void WaitUntilFinished()
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_finished; });
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(m_lock);
        return m_calls;
    }
    int Count(const std::string& call)
    {
        const std::vector<std::string> calls = Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }

    std::vector<std::shared_ptr<SearchResult>> results;

private:
    void Record(const std::string& call)
    {
        std::lock_guard lock(m_lock);
        m_calls.push_back(call);
    }

    const CCaret* m_hold;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_calls;
    bool m_holding = false;
    bool m_finished = false;
};

class CaretSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(document.Open(CourierPdf(folder.Path() / "search.pdf", kSearchPages)));
        list = &document.GetPageList();
        positions = AllPositions(*list);
        ASSERT_EQ(positions.size(), 14u);
        ASSERT_EQ(TextBetween(positions.front(), End()), u"aaa Ab cab ab ");
    }

    TextIterator End() const { return TextIterator(*list, TextIterator::Where::End); }
    // The number of a position (14 for the end).
    int Number(const TextIterator& at) const
    {
        for (size_t i = 0; i < positions.size(); ++i)
            if (positions[i] == at)
                return static_cast<int>(i);
        return at.IsAtEnd() ? 14 : -1;
    }
    TextIterator Position(int number) const { return number == 14 ? End() : positions.at(number); }

    // The whole search run to its end; the results as (start, end) numbers.
    std::vector<std::pair<int, int>> Search(const std::u16string& text, bool caseSensitive,
                                            RecordingProgress& progress)
    {
        CCaret& caret = editing.GetCaret();
        EXPECT_TRUE(caret.StartSearch(CUString(text), caseSensitive, &progress));
        progress.WaitUntilFinished();
        caret.StopSearch();
        std::vector<std::pair<int, int>> found;
        for (const auto& result : progress.results)
            found.emplace_back(Number(result->start), Number(result->end));
        return found;
    }

    ScratchFolder folder{"caret-search"};
    CountingDocument document;
    DocumentEditing editing{document};
    PageList* list = nullptr;
    std::vector<TextIterator> positions;
};

TEST_F(CaretSearchTest, FindsEveryOccurrenceOverlappingAndAcrossPages)
{
    using Hits = std::vector<std::pair<int, int>>;
    struct Case
    {
        std::u16string text;
        bool caseSensitive;
        Hits hits;
    };
    const std::vector<Case> cases{
        {u"aa", false, {{0, 2}, {1, 3}}},            // overlapping
        {u"ab", false, {{4, 6}, {8, 10}, {11, 13}}}, // "Ab" too
        {u"ab", true, {{8, 10}, {11, 13}}},          // not "Ab"
        {u"AB", true, {}},
        {u"AB", false, {{4, 6}, {8, 10}, {11, 13}}},
        {u"ab ", false, {{4, 7}, {8, 11}, {11, 14}}}, // paragraph ends; the document's last space
        {u"b cab", false, {{5, 10}}},                 // over a page without text
        {u"ab  ", false, {}},                         // would run past the end
        {u"\u00E1", false, {}},                       // á is no a
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CUString(c.text).ToUtf8() + (c.caseSensitive ? " (case)" : ""));
        RecordingProgress progress;
        EXPECT_EQ(Search(c.text, c.caseSensitive, progress), c.hits);
        EXPECT_EQ(editing.GetCaret().GetMarkedCount(), static_cast<int32_t>(c.hits.size()));
        for (const auto& result : progress.results)
            EXPECT_EQ(result->marked, 1);
        editing.GetCaret().ClearMarks();
    }
}

TEST_F(CaretSearchTest, EmptyTextMatchesEveryPosition)
{
    RecordingProgress progress;
    const auto hits = Search(u"", false, progress);
    ASSERT_EQ(hits.size(), 14u);
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ(hits[i], std::make_pair(i, i));
}

TEST_F(CaretSearchTest, ReportsBeginPagesAndFinishInOrder)
{
    RecordingProgress progress;
    Search(u"b", false, progress);
    // Page 0 is never reported, page 1 has no text; page 2 once, when the search enters it.
    EXPECT_EQ(progress.Calls(),
              (std::vector<std::string>{"begun", "found", "page 2", "found", "found", "finished"}));
    EXPECT_FALSE(editing.GetCaret().IsBusy());
    EXPECT_EQ(editing.GetCaret().GetExitCode(), 0u);
}

TEST_F(CaretSearchTest, ATextAllOnTheFirstPageReportsNoPage)
{
    ScratchFolder other{"caret-search-one-page"};
    CountingDocument single;
    ASSERT_TRUE(single.Open(CourierPdf(other.Path() / "one.pdf", {{{20.0f, 700.0f, "aaa"}}, {}})));
    DocumentEditing singleEditing(single);
    RecordingProgress progress;
    ASSERT_TRUE(singleEditing.GetCaret().StartSearch(CUString(u"a"), false, &progress));
    progress.WaitUntilFinished();
    singleEditing.GetCaret().StopSearch();
    EXPECT_EQ(progress.Calls(), (std::vector<std::string>{"begun", "found", "found", "found", "finished"}));
}

TEST_F(CaretSearchTest, ContextSetsTheMatchInBoldBetweenItsNeighbours)
{
    struct Case
    {
        std::u16string text;
        int start;
        std::u16string context;
    };
    const std::vector<Case> cases{
        // At the first position: nothing before it.
        {u"aa", 0, u"\\b aa\\b0 a Ab "},
        // At a word's start: from the previous word's start.
        {u"ab", 4, u"aaa \\b Ab\\b0  cab "},
        // Inside a word: from its own start; the next word's start ends it.
        {u"ab", 8, u"c\\b ab\\b0  ab "},
        // At the first word of a paragraph: from the previous paragraph's last word; the end.
        {u"ab", 11, u"cab \\b ab\\b0  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        RecordingProgress progress;
        Search(c.text, false, progress);
        bool seen = false;
        for (const auto& result : progress.results)
            if (Number(result->start) == c.start) {
                EXPECT_EQ(result->context.View(), c.context);
                seen = true;
            }
        EXPECT_TRUE(seen);
        editing.GetCaret().ClearMarks();
    }
}

// A stop takes effect at the next position: the result held in the receiver is the last, it
// stays marked, and finished comes once. Meanwhile the caret refuses edits and a second search.
TEST_F(CaretSearchTest, StopEndsTheRunOnceAndKeepsWhatWasFound)
{
    CCaret& caret = editing.GetCaret();
    caret.SetPageList(list);
    caret.MoveTo(Position(0));
    RecordingProgress progress(&caret);
    ASSERT_TRUE(caret.StartSearch(CUString(u"a"), false, &progress));
    progress.WaitUntilHolding();
    EXPECT_TRUE(caret.IsBusy());
    EXPECT_FALSE(caret.CanEdit());
    caret.BeginSelecting();
    caret.MoveTo(Position(2));
    caret.EndSelecting();
    EXPECT_FALSE(caret.CanSplitBlock());
    RecordingProgress second;
    EXPECT_FALSE(caret.StartSearch(CUString(u"b"), false, &second));

    caret.StopSearch();
    EXPECT_FALSE(caret.IsBusy());
    EXPECT_EQ(progress.Count("finished"), 1);
    EXPECT_EQ(progress.results.size(), 1u);
    EXPECT_EQ(caret.GetMarkedCount(), 1);
    EXPECT_TRUE(second.Calls().empty());
    EXPECT_TRUE(caret.CanSplitBlock());
    caret.Reset();
}

// A page-list edit stops a running search before it releases the marked results.
TEST_F(CaretSearchTest, APageListEditStopsTheSearchFirst)
{
    CCaret& caret = editing.GetCaret();
    RecordingProgress progress(&caret);
    ASSERT_TRUE(caret.StartSearch(CUString(u"a"), false, &progress));
    progress.WaitUntilHolding();
    document.MovePage(2, -1);
    EXPECT_FALSE(caret.IsBusy());
    EXPECT_FALSE(caret.IsRunning());
    EXPECT_EQ(progress.Count("finished"), 1);
    EXPECT_EQ(caret.GetMarkedCount(), 0);
    // The caret is free again: a new search runs over the new page order.
    RecordingProgress after;
    ASSERT_TRUE(caret.StartSearch(CUString(u"c"), false, &after));
    after.WaitUntilFinished();
    caret.StopSearch();
    ASSERT_EQ(after.results.size(), 1u);
    EXPECT_EQ(after.results[0]->start.GetPageIndex(), 0);
}

TEST_F(CaretSearchTest, FindTextInRangeTestsTheLimitBeforeTheCount)
{
    const CCaret& caret = editing.GetCaret();
    struct Case
    {
        std::u16string text;
        int from;
        int to;
        int expected;
    };
    const std::vector<Case> cases{
        {u"ab", 0, 14, 4},   {u"AB", 5, 14, 8},   // without regard to case
        {u"ab", 0, 6, 6},                         // ends at the limit: its last symbol stands just before it
        {u"ab", 0, 7, 4},    {u"ab ", 9, 14, 14}, // the document's last trailing space is never passed
        {u"ab", 12, 14, 14}, {u"", 0, 14, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CUString(c.text).ToUtf8() + " from " + std::to_string(c.from));
        EXPECT_EQ(Number(caret.FindTextInRange(CUString(c.text), Position(c.from), Position(c.to))),
                  c.expected);
    }
}

TEST_F(CaretSearchTest, FindNextCyclesOnceAndANewTextStartsAtTheCaret)
{
    CCaret& caret = editing.GetCaret();
    auto selection = [&] {
        const auto [start, end] = caret.GetSelection();
        return std::make_pair(Number(start), Number(end));
    };
    // Detached: the first find wraps from the end to the first occurrence.
    ASSERT_TRUE(caret.FindNext(CUString(u"ab")));
    EXPECT_EQ(selection(), std::make_pair(4, 6));
    EXPECT_TRUE(MarksMatchSelection(caret, *list));
    ASSERT_TRUE(caret.FindNext(CUString(u"ab")));
    EXPECT_EQ(selection(), std::make_pair(8, 10));
    ASSERT_TRUE(caret.FindNext(CUString(u"ab")));
    EXPECT_EQ(selection(), std::make_pair(11, 13));
    // Back where the cycle began: false once, then a new cycle.
    EXPECT_FALSE(caret.FindNext(CUString(u"ab")));
    ASSERT_TRUE(caret.FindNext(CUString(u"ab")));
    EXPECT_EQ(selection(), std::make_pair(4, 6));

    // A new text starts at the caret, not at the document's start.
    caret.EndSelecting();
    caret.MoveTo(Position(8));
    EXPECT_EQ(Number(caret.GetCaret()), 8);
    EXPECT_EQ(caret.GetFindCursor(), Position(8).GetIndices());
    ASSERT_TRUE(caret.FindNext(CUString(u"a")));
    EXPECT_EQ(selection(), std::make_pair(8, 9));
    // One position on; then round the end to the start, every occurrence once, and false when
    // the cycle is back at the caret.
    std::vector<int> starts;
    while (caret.FindNext(CUString(u"a")) && starts.size() < 10)
        starts.push_back(Number(caret.GetSelection().first));
    EXPECT_EQ(starts, (std::vector<int>{11, 0, 1, 2, 4}));
    EXPECT_TRUE(MarksMatchSelection(caret, *list));
    caret.Reset();
}

// The find in steps, as the viewer runs it on a worker: a look told to give up at a page leaves
// the caret, its selection and the find's cursor as they were; the next look finds the text. The
// pages the look loaded are let go once passed, the hit's page stays.
TEST_F(CaretSearchTest, AFindToldToGiveUpChangesNothingAndLetsPassedPagesGo)
{
    CCaret& caret = editing.GetCaret();
    ASSERT_TRUE(caret.FindNext(CUString(u"aa")));
    const auto before = caret.GetSelection();
    for (int32_t page = 0; page < list->Count(); ++page)
        document.UnloadPageIfUnused(page);

    std::vector<int32_t> asked;
    caret.PrepareFind(CUString(u"ca"));
    const TextIndices cursor = caret.GetFindCursor();
    const CCaret::FindStep stopped = caret.LookForNext(CUString(u"ca"), [&](int32_t page) {
        asked.push_back(page);
        return page < 2;
    });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.found);
    EXPECT_FALSE(caret.FinishFind(stopped));
    EXPECT_EQ(caret.GetSelection(), before);
    EXPECT_EQ(caret.GetFindCursor(), cursor);
    EXPECT_EQ(asked, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_FALSE(list->MadePageAt(0) && list->MadePageAt(0)->IsLoaded());

    const CCaret::FindStep found = caret.LookForNext(CUString(u"ca"), [](int32_t) { return true; });
    ASSERT_TRUE(found.found);
    EXPECT_FALSE(list->MadePageAt(0) && list->MadePageAt(0)->IsLoaded());
    ASSERT_NE(list->MadePageAt(2), nullptr);
    EXPECT_TRUE(list->MadePageAt(2)->IsLoaded());
    ASSERT_TRUE(caret.FinishFind(found));
    const auto [start, end] = caret.GetSelection();
    EXPECT_EQ(std::make_pair(Number(start), Number(end)), std::make_pair(7, 9));
    EXPECT_TRUE(MarksMatchSelection(caret, *list));
    caret.Reset();
}

TEST_F(CaretSearchTest, SelectingAResultSelectsItsSymbols)
{
    RecordingProgress progress;
    Search(u"b ca", false, progress);
    ASSERT_EQ(progress.results.size(), 1u);
    CCaret& caret = editing.GetCaret();
    caret.SelectSearchResult(progress.results[0]);
    EXPECT_EQ(Number(caret.GetSelection().first), 5);
    EXPECT_EQ(Number(caret.GetSelection().second), 9);
    EXPECT_TRUE(MarksMatchSelection(caret, *list));
    EXPECT_EQ(caret.GetFindCursor(), Position(9).GetIndices());
    caret.Reset();
}

} // namespace
