#pragma once

// SearchResultsModel: the search pane's controller, state and hit inbox. Each search is a top-level
// row named after its file and text; its hits stream in beneath it as the caret's search finds
// them. The caret's thread never touches the tree: it posts its progress, hits and end into a
// locked inbox, and the UI thread drains the inbox in bounded batches. Searches whose rows are no
// longer current (stopped, cleared, their view gone) are joined when their end arrives, before the
// next search of their document, or on StopSearch; their late messages change nothing.
// UI thread only, apart from the inbox and the receivers. The host is borrowed.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/panes/core/DefaultTreeController.h"
#include "engine/editing/caret/SearchResult.h"

namespace Zelk {
class CCaret;
}

namespace Zelk::App {

class DocumentView;

// The engine's context of a hit (RTF: the match between "\b " and "\b0 ", the document's
// backslashes and braces escaped, letters above 0x7F as "\uN?") as the tree's markup: bold kept,
// braces unescaped, "\uN?" turned into the UTF-16 unit N (N + 65536 when negative).
std::u16string SearchContextToMarkup(std::u16string_view context);

struct SearchMessage
{
    enum class Kind
    {
        Progress,
        Result,
        Finished
    };
    Kind kind = Kind::Progress;
    uint64_t search = 0;
    int32_t page = 0;
    std::shared_ptr<SearchResult> result;
};

// The messages of the searches in the order they were posted. Posting into an empty inbox calls
// the wake-up once; a drain that leaves messages behind asks for the next one itself.
class SearchInbox
{
public:
    using WakeUp = std::function<void()>;

    explicit SearchInbox(WakeUp wakeUp) : m_wakeUp(std::move(wakeUp)) {}

    // Any thread.
    void Post(SearchMessage message);
    // Up to limit messages, oldest first; more is set when some are left.
    std::vector<SearchMessage> Take(size_t limit, bool& more);
    // No wake-up is called afterwards.
    void Close();

private:
    std::mutex m_lock;
    std::deque<SearchMessage> m_messages;
    WakeUp m_wakeUp;
};

// What the model needs of the pane's window and of the document views. Views are keys the host
// resolves; the model forgets a view when told it is destroyed.
class SearchPaneHost
{
public:
    virtual ~SearchPaneHost() = default;
    // Any thread: have DrainInbox called once on the UI thread.
    virtual void WakeUp() = 0;
    // The view's text caret while its document is loaded, else null.
    virtual Zelk::CCaret* GetSearchCaret(DocumentView* view) = 0;
    virtual int32_t GetPageCount(DocumentView* view) = 0;
    virtual std::string GetPathName(DocumentView* view) = 0;
    virtual DocumentView* GetActiveView() = 0;
    virtual void ActivateView(DocumentView* view) = 0;
    // The caret has selected a hit: the view scrolls it into its middle.
    virtual void ShowCaret(DocumentView* view) = 0;
    // The hit's result is no longer valid (UI text 4502).
    virtual void TellStaleResult() = 0;
    virtual void FocusTree() = 0;
    // Searching or not, or the progress, changed.
    virtual void OnSearchStateChanged() = 0;
};

class SearchResultsModel final : public DefaultTreeController
{
public:
    // At most this many messages are handled per wake-up, so painting goes on between batches.
    static constexpr size_t kDrainLimit = 2000;
    static constexpr uint16_t kSearchIcon = 4406;
    static constexpr uint16_t kHitIcon = 4412;

    explicit SearchResultsModel(SearchPaneHost& host);
    // Joins every search still running.
    ~SearchResultsModel() override;
    SearchResultsModel(const SearchResultsModel&) = delete;
    SearchResultsModel& operator=(const SearchResultsModel&) = delete;

    // Binds the tree control (this model becomes its controller).
    void Attach(TreeViewCore* view);

    // A new top-level row and the caret's search of the view's document; false, and nothing
    // happens, without a loaded view or text, or while a search runs.
    bool StartSearch(DocumentView* view, const std::u16string& text, bool caseSensitive);
    // Stops the current search and joins every search still running; the layout turns idle.
    void StopSearch();
    // Asks the current search to stop and drops it at once (Stop, Clear All); it is joined later.
    void CancelSearch();
    // Cancels the current search and empties the tree, its selection and its first visible row.
    void ClearResults();
    // The view is going: its search is stopped and its rows removed.
    void OnViewDestroyed(DocumentView* view);
    // Handles what the searches posted, at most kDrainLimit messages.
    void DrainInbox();
    // The hit row's result selected in its view; nothing for a search row.
    void GoToResult(TreeNode node);

    bool IsSearching() const { return m_current != 0; }
    // "Page N of M" while searching; empty before the first page message.
    const std::u16string& GetProgressText() const { return m_progressText; }
    int GetProgressPosition() const { return m_progressPosition; }
    // The view a row (search or hit) belongs to.
    DocumentView* GetRowView(TreeNode node) const;
    // The hit's result; null for a search row.
    std::shared_ptr<SearchResult> GetRowResult(TreeNode node) const;
    // The top-level row of the current search; null when idle.
    TreeNode GetCurrentRow() const;
    // The search rows' views whose searches have not been joined yet.
    size_t GetUnjoinedCount() const { return m_running.size(); }

    // ---- The controller.
    void OnClick(TreeNode node) override;

private:
    struct Running
    {
        uint64_t id = 0;
        DocumentView* view = nullptr;
        std::shared_ptr<SearchTextProgress> receiver;
    };

    void Join(size_t index);
    void JoinView(DocumentView* view);
    void SetIdle();
    void RemoveRows(const std::function<bool(Node*)>& doomed);

    SearchPaneHost& m_host;
    TreeDataTree m_rows;
    std::shared_ptr<SearchInbox> m_inbox;
    std::vector<Running> m_running;
    uint64_t m_nextId = 1;
    uint64_t m_current = 0;
    Node* m_currentRow = nullptr;
    int32_t m_pageCount = 0;
    std::u16string m_progressText;
    int m_progressPosition = 0;
};

} // namespace Zelk::App
