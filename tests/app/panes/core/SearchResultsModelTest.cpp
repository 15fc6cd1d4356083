/*
 * Drives a SearchResultsModel through real searches of a small three-page PDF, with a recording
 * pane host in place of the UI. Searches report through an inbox and wake the host; the test
 * thread then drains that inbox, and the tests read the resulting rows back as plain strings. One
 * test works the inbox alone, with its own posting thread, and another checks the conversion of a
 * hit's context into tree markup. A search has to be drained to its end before its rows are
 * compared.
 */
#include "app/panes/core/SearchResultsModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "app/panes/core/TreeMarkup.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/document/DocumentEditing.h"
#include "tests/app/panes/core/TreeFixture.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/editing/text/TextModelFixtures.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;
using Zelk::App::DocumentView;
namespace fs = std::filesystem;

namespace {

// Page 1 "aaa Ab", page 2 without text, page 3 "cab ab".
const std::vector<std::vector<CourierLine>> kPages{
    {{20.0f, 700.0f, "aaa Ab"}},
    {},
    {{20.0f, 700.0f, "cab ab"}},
};

// A loaded document with its caret, standing for a document view.
struct FakeView
{
    // The path is kept apart from the file opened: the document comes from the scratch folder,
    // while the rows take their name from this text. A constructor cannot use ASSERT, so a failed
    // open is only recorded.
    FakeView(const fs::path& file, std::string pathName) : path(std::move(pathName))
    {
        EXPECT_TRUE(document.Open(file));
        editing = std::make_unique<DocumentEditing>(document);
    }
    // The result is an opaque key: Find casts it back to the FakeView, and it must not be used as
    // a real DocumentView.
    DocumentView* Key() { return reinterpret_cast<DocumentView*>(this); }

    // Declared before the editing built on it, so that the editing is destroyed first.
    CountingDocument document;
    std::unique_ptr<DocumentEditing> editing;
    std::string path;
};

class RecordingPane final : public SearchPaneHost
{
public:
    // The lock covers the counter shared with RunToEnd, so a wake-up may come from another thread.
    // The other records below have no lock and belong to the test's own thread.
    void WakeUp() override
    {
        std::lock_guard lock(m_lock);
        ++wakeUps;
        m_woken.notify_all();
    }
    // Gives null both for a null view and for a view whose editing was reset; the refusal test
    // relies on the second.
    CCaret* GetSearchCaret(DocumentView* view) override
    {
        auto* fake = Find(view);
        return fake && fake->editing ? &fake->editing->GetCaret() : nullptr;
    }
    int32_t GetPageCount(DocumentView* view) override { return Find(view)->document.GetPageList().Count(); }
    std::string GetPathName(DocumentView* view) override { return Find(view)->path; }
    DocumentView* GetActiveView() override { return active; }
    void ActivateView(DocumentView* view) override
    {
        active = view;
        calls.push_back("activate");
    }
    void ShowCaret(DocumentView*) override { calls.push_back("show"); }
    void TellStaleResult() override { calls.push_back("stale"); }
    void FocusTree() override { calls.push_back("focus"); }
    void OnSearchStateChanged() override { ++stateChanges; }

    FakeView* Find(DocumentView* view) { return reinterpret_cast<FakeView*>(view); }

    // Drains what the searches post until the model is idle and the searches joined.
    void RunToEnd(SearchResultsModel& model)
    {
        // The time limit turns a search that hangs into a failed assertion below instead of a test
        // that never returns.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Both conditions are needed: a cancelled search is no longer searching but stays unjoined
        // until its end has been drained.
        while ((model.IsSearching() || model.GetUnjoinedCount() > 0) &&
               std::chrono::steady_clock::now() < deadline) {
            {
                // The scope releases the lock before the drain, because a WakeUp made from within
                // DrainInbox would lock the same non-recursive mutex.
                std::unique_lock lock(m_lock);
                // Counting wake-ups keeps one that came before the wait from being lost. After 50
                // ms the drain runs anyway.
                m_woken.wait_for(lock, std::chrono::milliseconds(50), [&] { return wakeUps > drained; });
                drained = wakeUps;
            }
            model.DrainInbox();
        }
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_FALSE(model.IsSearching());
        ASSERT_EQ(model.GetUnjoinedCount(), 0u);
    }

    int wakeUps = 0;
    int drained = 0;
    int stateChanges = 0;
    DocumentView* active = nullptr;
    std::vector<std::string> calls;

private:
    std::mutex m_lock;
    std::condition_variable m_woken;
};

class SearchModelTest : public ::testing::Test
{
protected:
    // The active view is the fixture's own, so a hit in another document has to bring its view
    // forward.
    SearchModelTest() : tree(window, TreeViewMetrics{}), model(pane)
    {
        window.core = &tree;
        window.size = {300, 400};
        model.Attach(&tree);
        pane.active = view.Key();
    }
    ~SearchModelTest() override
    {
        // The search is stopped before the marks of its caret are cleared. The editing is used
        // unchecked here, so a test that resets it must build it again.
        model.StopSearch();
        view.editing->GetCaret().ClearMarks();
    }

    // The rows shown, in order, each as its depth and plain text.
    std::vector<std::string> Rows()
    {
        // Children of a collapsed row are not visible and do not appear. Depth 0 is a search,
        // depth 1 a hit.
        std::vector<std::string> rows;
        for (TreeNode node = model.GetFirst(); node; node = model.GetNextVisible(node))
            rows.push_back(std::to_string(model.GetDepth(node)) + " " +
                           CUString(StripTreeMarkup(model.GetText(node))).ToUtf8());
        return rows;
    }
    size_t ChildCount(TreeNode row)
    {
        // Follows the node links instead of the visible rows, so the hits of a collapsed search
        // count too.
        size_t count = 0;
        for (auto* child = SearchResultsModel::ToNode(row)->FirstChild(); child; child = child->Next())
            ++count;
        return count;
    }

    ScratchFolder folder{"search-model"};
    // The PDF is written into the folder declared above, and the model comes last so that it is
    // destroyed before the view, tree and pane it works with.
    FakeView view{CourierPdf(folder.Path() / "search.pdf", kPages), "/home/user/papers/search.pdf"};
    FakeTreeWindow window;
    TreeViewCore tree;
    RecordingPane pane;
    SearchResultsModel model;
};

TEST(SearchContextMarkup, KeepsTheLettersAndTheBoldOfTheEnginesContext)
{
    const std::vector<std::pair<std::u16string, std::u16string>> cases{
        {u"caf\\u233?s", u"caf\u00e9s"},
        {u"\\{x\\}", u"{x}"},
        {u"a\\\\b", u"a\\\\b"},
        {u"\\u-3?", u"\ufffd"},
        {u"\\b x\\b0 ", u"\\b x\\b0 "},
        {u"\\u26085?\\u26412?\\b \\u35486?\\b0 y", u"\u65e5\u672c\\b \u8a9e\\b0 y"},
        {u"end\\", u"end\\"},
    };
    for (const auto& [context, markup] : cases) {
        SCOPED_TRACE(CUString(context).ToUtf8());
        EXPECT_EQ(SearchContextToMarkup(context), markup);
    }
    // As the tree reads it: the letters whole, the match bold.
    const std::vector<TreeTextRun> runs =
        ParseTreeMarkup(SearchContextToMarkup(u"caf\\u233?s \\b caf\\u233?\\b0 x"));
    // The space after a control word ends that word and is dropped, while the one before \b stays
    // in the first run.
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0], (TreeTextRun{u"caf\u00e9s ", false}));
    EXPECT_EQ(runs[1], (TreeTextRun{u"caf\u00e9", true}));
    EXPECT_EQ(runs[2], (TreeTextRun{u"x", false}));
}

// A thread posting 30,000 hits while the UI side drains on each wake-up: the order is kept, no
// drain takes more than the limit, one wake-up at a time is pending and the end comes last.
TEST(SearchInboxTest, DeliversThirtyThousandHitsInOrderInBoundedBatches)
{
    std::mutex lock;
    std::condition_variable woken;
    int pending = 0;
    int mostPending = 0;
    // Runs on the posting thread. It records the highest count of unanswered wake-ups, which must
    // stay at one.
    auto inbox = std::make_shared<SearchInbox>([&] {
        std::lock_guard guard(lock);
        mostPending = std::max(mostPending, ++pending);
        woken.notify_all();
    });
    constexpr int kHits = 30000;
    std::thread poster([&] {
        // The page field carries a running number here, so a lost, doubled or swapped message
        // shows as a mismatch with next.
        for (int i = 0; i < kHits; ++i)
            inbox->Post({SearchMessage::Kind::Result, 1, i, nullptr});
        inbox->Post({SearchMessage::Kind::Finished, 1, 0, nullptr});
    });
    int next = 0;
    bool finished = false;
    size_t largest = 0;
    int drains = 0;
    while (!finished) {
        {
            std::unique_lock guard(lock);
            ASSERT_TRUE(woken.wait_for(guard, std::chrono::seconds(10), [&] { return pending > 0; }));
            // Taken off before the drain: a message posted just after Take may raise a new
            // wake-up, which would otherwise count as a second pending one.
            --pending;
        }
        bool more = false;
        const std::vector<SearchMessage> batch = inbox->Take(SearchResultsModel::kDrainLimit, more);
        ++drains;
        largest = std::max(largest, batch.size());
        for (const SearchMessage& message : batch) {
            ASSERT_FALSE(finished) << "a message after the end";
            if (message.kind == SearchMessage::Kind::Finished) {
                finished = true;
                continue;
            }
            ASSERT_EQ(message.page, next);
            ++next;
        }
        // When a batch leaves messages behind, the drainer schedules its own next round. Had the
        // inbox also raised a wake-up for them, the count would reach two.
        if (more) {
            std::lock_guard guard(lock);
            mostPending = std::max(mostPending, ++pending);
        }
    }
    poster.join();
    EXPECT_EQ(next, kHits);
    EXPECT_LE(largest, SearchResultsModel::kDrainLimit);
    // Batches within the limit need at least this many drains; the division rounds down, which
    // keeps the bound valid.
    EXPECT_GE(drains, kHits / static_cast<int>(SearchResultsModel::kDrainLimit));
    EXPECT_EQ(mostPending, 1);
    // Starts as true so that the check below proves Take cleared it on an empty inbox.
    bool more = true;
    EXPECT_TRUE(inbox->Take(10, more).empty());
    EXPECT_FALSE(more);
}

TEST_F(SearchModelTest, TwoSearchesOfOneTextGiveTwoRowsTheFirstCollapsed)
{
    ASSERT_TRUE(model.StartSearch(view.Key(), u"ab", false));
    // Nothing has been drained yet, so the search must still count as running, however quick it
    // was.
    EXPECT_TRUE(model.IsSearching());
    pane.RunToEnd(model);
    // Without regard to case, page 1 gives one hit, page 2 none and page 3 two, the first of them
    // inside "cab". The context of a hit runs on into the next page with text.
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"0 search.pdf - \"ab\"", "1 aaa Ab cab ", "1 cab ab ", "1 cab ab "}));
    // The pages are counted from one: the hit on the last page names it.
    EXPECT_EQ(model.GetProgressText(), u"Page 3 of 3");
    EXPECT_EQ(model.GetProgressPosition(), 100);

    ASSERT_TRUE(model.StartSearch(view.Key(), u"ab", false));
    pane.RunToEnd(model);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0 search.pdf - \"ab\"", "0 search.pdf - \"ab\"",
                                                "1 aaa Ab cab ", "1 cab ab ", "1 cab ab "}));
    // The hits show the match in bold.
    TreeNode hit = model.GetNextVisible(model.GetNextVisible(model.GetFirst()));
    // The first search is collapsed, so the third visible row is the first hit of the second
    // search. Run 0 is the text before the match, run 1 the match.
    EXPECT_EQ(ParseTreeMarkup(model.GetText(hit))[1], (TreeTextRun{u"Ab", true}));
}

TEST_F(SearchModelTest, ASearchWithoutHitsIsAChildlessRowAndAPathWithoutSlashNamesItself)
{
    view.path = "plain.pdf";
    ASSERT_TRUE(model.StartSearch(view.Key(), u"zebra", true));
    pane.RunToEnd(model);
    EXPECT_EQ(Rows(), std::vector<std::string>{"0 plain.pdf - \"zebra\""});
    EXPECT_FALSE(model.HasChildren(model.GetFirst()));
    // Case counts when asked: "Ab" is not "ab".
    ASSERT_TRUE(model.StartSearch(view.Key(), u"Ab", true));
    pane.RunToEnd(model);
    // Only page 1 holds "Ab"; both matches on page 3 are lower case.
    EXPECT_EQ(ChildCount(model.GetNextSibling(model.GetFirst())), 1u);
}

TEST_F(SearchModelTest, NothingStartsWithoutAViewTextOrCaretOrWhileSearching)
{
    EXPECT_FALSE(model.StartSearch(nullptr, u"ab", false));
    EXPECT_FALSE(model.StartSearch(view.Key(), u"", false));
    // Without its editing the view still has a key, but the pane returns no caret for it.
    view.editing.reset();
    EXPECT_FALSE(model.StartSearch(view.Key(), u"ab", false));
    view.editing = std::make_unique<DocumentEditing>(view.document);
    ASSERT_TRUE(model.StartSearch(view.Key(), u"ab", false));
    EXPECT_FALSE(model.StartSearch(view.Key(), u"cab", false));
    pane.RunToEnd(model);
    // One search row and its three hits: none of the refused starts left a row behind.
    EXPECT_EQ(Rows().size(), 4u);
}

// Stop drops the search at once; its hits still in flight change nothing, and its end joins it.
TEST_F(SearchModelTest, HitsAfterAStopAreDroppedAndItsEndJoinsIt)
{
    ASSERT_TRUE(model.StartSearch(view.Key(), u"a", false));
    // Read after the start, so the comparison below counts only what the cancel reports.
    const int changes = pane.stateChanges;
    model.CancelSearch();
    EXPECT_FALSE(model.IsSearching());
    EXPECT_GT(pane.stateChanges, changes);
    pane.RunToEnd(model);
    // The text holds six matches of "a", yet the row stays without children.
    EXPECT_EQ(Rows(), std::vector<std::string>{"0 search.pdf - \"a\""});
    EXPECT_TRUE(model.GetProgressText().empty());
    // The next search of the document runs on the joined caret.
    ASSERT_TRUE(model.StartSearch(view.Key(), u"cab", false));
    pane.RunToEnd(model);
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"0 search.pdf - \"a\"", "0 search.pdf - \"cab\"", "1 Ab cab ab "}));
}

TEST_F(SearchModelTest, ClearAllDuringASearchEmptiesTheTree)
{
    ASSERT_TRUE(model.StartSearch(view.Key(), u"ab", false));
    pane.RunToEnd(model);
    // Selects a hit, so that clearing has to let go of a selection whose node disappears.
    tree.Select(model.GetNextVisible(model.GetFirst()));
    ASSERT_TRUE(model.StartSearch(view.Key(), u"a", false));
    model.ClearResults();
    EXPECT_FALSE(model.IsSearching());
    EXPECT_EQ(tree.GetSelected(), nullptr);
    EXPECT_EQ(tree.GetFirstVisible(), nullptr);
    pane.RunToEnd(model);
    EXPECT_TRUE(model.IsEmpty());
    // Painting the emptied tree makes the control walk its rows once more, with no removed node
    // left to reach.
    tree.Paint();
}

TEST_F(SearchModelTest, AViewGoingRemovesItsRowsAndStopsItsSearch)
{
    FakeView other(CourierPdf(folder.Path() / "other.pdf", kPages), "/tmp/other.pdf");
    ASSERT_TRUE(model.StartSearch(other.Key(), u"ab", false));
    pane.RunToEnd(model);
    ASSERT_TRUE(model.StartSearch(view.Key(), u"a", false));
    tree.Select(model.GetCurrentRow());
    model.OnViewDestroyed(view.Key());
    EXPECT_FALSE(model.IsSearching());
    // Checked before any drain: unlike a cancel, this call must have joined the search on return,
    // since the view's document may be gone right afterwards.
    EXPECT_EQ(model.GetUnjoinedCount(), 0u);
    EXPECT_FALSE(view.editing->GetCaret().IsRunning());
    EXPECT_EQ(tree.GetSelected(), nullptr);
    pane.RunToEnd(model);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"0 other.pdf - \"ab\""}));
    tree.Paint();
    // The fixture clears only the marks of its own view, so this local one is cleared here.
    other.editing->GetCaret().ClearMarks();
}

TEST_F(SearchModelTest, AHitIsSelectedInItsViewAndAStaleOneIsTold)
{
    FakeView other(CourierPdf(folder.Path() / "other.pdf", kPages), "/tmp/other.pdf");
    ASSERT_TRUE(model.StartSearch(other.Key(), u"cab", false));
    pane.RunToEnd(model);
    const TreeNode hit = model.GetNextVisible(model.GetFirst());
    // Also guards the two selection checks below, which dereference this result.
    ASSERT_NE(model.GetRowResult(hit), nullptr);

    // A click on the hit: its tab comes forward and the caret selects the match.
    model.OnClick(hit);
    EXPECT_EQ(pane.active, other.Key());
    EXPECT_EQ(pane.calls, (std::vector<std::string>{"activate", "show", "focus"}));
    const CCaret& caret = other.editing->GetCaret();
    EXPECT_EQ(caret.GetSelection().first, model.GetRowResult(hit)->start);
    EXPECT_EQ(caret.GetSelection().second, model.GetRowResult(hit)->end);

    // A search row goes nowhere; a result whose marks were cleared (the text was edited) is told.
    pane.calls.clear();
    model.GoToResult(model.GetFirst());
    EXPECT_TRUE(pane.calls.empty());
    other.editing->GetCaret().ClearMarks();
    model.GoToResult(hit);
    // The stale message is the only call: neither the caret nor the focus is touched.
    EXPECT_EQ(pane.calls, std::vector<std::string>{"stale"});
}

} // namespace
