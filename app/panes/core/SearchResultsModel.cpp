/*
 * Runs text searches in open documents and shows them as a two-level tree, one top row per search
 * with its hits beneath. What a search reports goes through a receiver into a locked inbox, and
 * DrainInbox later turns the queued messages into rows and progress. Each search has a number;
 * once it is no longer the current one, its messages are dropped except the last, which joins it.
 * A started search stays in the running list until it is joined, even after it was cancelled.
 */
#include "app/panes/core/SearchResultsModel.h"

#include <algorithm>

#include "app/panes/core/TreeViewCore.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/editing/caret/Caret.h"

namespace Zelk::App {

namespace {

constexpr uint32_t kPageText = 45; // "Page "
constexpr uint32_t kOfText = 42;   // " of "

bool IsDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// A search's row: its view and the text it shows.
class SearchRow final : public TreeNodeData
{
public:
    SearchRow(DocumentView* view, std::u16string text) : view(view), m_text(std::move(text)) {}
    TreeIcon GetIcon() override { return {"ICON_RES", SearchResultsModel::kSearchIcon}; }
    std::u16string GetText() override { return m_text; }

    DocumentView* const view;

private:
    std::u16string m_text;
};

// A hit's row, always a child of a search row; GetRowResult relies on that depth to choose its
// cast.
class HitRow final : public TreeNodeData
{
public:
    // The parameter has been moved from by the time the text is built, hence this->result. The
    // member must stay declared before m_text, since members are initialised in declaration order.
    explicit HitRow(std::shared_ptr<SearchResult> result)
        : result(std::move(result)), m_text(SearchContextToMarkup(this->result->context.View()))
    {
    }
    TreeIcon GetIcon() override { return {"ICON_RES", SearchResultsModel::kHitIcon}; }
    std::u16string GetText() override { return m_text; }

    const std::shared_ptr<SearchResult> result;

private:
    std::u16string m_text;
};

// Posts what one search reports into the inbox, tagged with the search's number.
class SearchReceiver final : public SearchTextProgress
{
public:
    SearchReceiver(std::shared_ptr<SearchInbox> inbox, uint64_t id) : m_inbox(std::move(inbox)), m_id(id) {}

    void Begun() override {}
    void PageReached(int32_t page) override
    {
        m_inbox->Post({SearchMessage::Kind::Progress, m_id, page, nullptr});
    }
    void ResultFound(std::shared_ptr<SearchResult> result) override
    {
        m_inbox->Post({SearchMessage::Kind::Result, m_id, 0, std::move(result)});
    }
    void Finished() override { m_inbox->Post({SearchMessage::Kind::Finished, m_id, 0, nullptr}); }

private:
    // Shared, so the inbox outlives any receiver that still posts into it.
    std::shared_ptr<SearchInbox> m_inbox;
    uint64_t m_id;
};

std::u16string Digits(int32_t value)
{
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

// The file's name: what follows the path's last separator.
std::u16string FileNameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return std::u16string(CUString::FromUtf8(name).View());
}

} // namespace

// Turns the backslash escapes of a hit's context into the tree's markup: escaped braces lose their
// backslash, Unicode escapes become characters, and everything else passes through.
std::u16string SearchContextToMarkup(std::u16string_view context)
{
    std::u16string markup;
    markup.reserve(context.size());
    size_t i = 0;
    while (i < context.size()) {
        const char16_t c = context[i];
        // A lone backslash at the very end has nothing to escape and is copied as it is.
        if (c != u'\\' || i + 1 == context.size()) {
            markup += c;
            ++i;
            continue;
        }
        const char16_t next = context[i + 1];
        if (next == u'{' || next == u'}') {
            markup += next;
            i += 2;
            continue;
        }
        if (next == u'\\') {
            // The pair stays doubled, so that the text after it is not taken for a control word.
            markup += u"\\\\";
            i += 2;
            continue;
        }
        // "\uN?": a signed decimal unit and the one character standing in for readers without it.
        if (next == u'u') {
            size_t at = i + 2;
            const bool negative = at < context.size() && context[at] == u'-';
            at += negative ? 1 : 0;
            const size_t digits = at;
            int32_t value = 0;
            // At most six digits are read, which keeps the value within 999999 and clear of
            // overflow.
            while (at < context.size() && IsDigit(context[at]) && at - digits < 6)
                value = value * 10 + (context[at++] - u'0');
            // Without digits this is no character escape, and the backslash is copied below like
            // that of any other control word.
            if (at > digits) {
                if (negative)
                    value = -value;
                // Units above 32767 are written as negative numbers: -10179 becomes 55357, which
                // is 0xD83D, the first half of a surrogate pair. The second half comes as an
                // escape of its own.
                if (value < 0)
                    value += 65536;
                markup += static_cast<char16_t>(value & 0xFFFF);
                // The stand-in character.
                i = at < context.size() ? at + 1 : at;
                continue;
            }
        }
        // Any other control word (the bold switches among them) stays for the tree's markup.
        markup += c;
        // Only the backslash is consumed; the word's letters follow as ordinary characters in the
        // next rounds.
        ++i;
    }
    return markup;
}

// ---- The inbox.

void SearchInbox::Post(SearchMessage message)
{
    // The callback is copied under the lock but called after it is released, so a wake-up that
    // leads straight to Take cannot deadlock.
    WakeUp wakeUp;
    {
        std::lock_guard lock(m_lock);
        // Only the first message into an empty queue wakes the reader: three posts before a drain
        // cause one wake-up.
        const bool wasEmpty = m_messages.empty();
        m_messages.push_back(std::move(message));
        if (wasEmpty)
            wakeUp = m_wakeUp;
    }
    if (wakeUp)
        wakeUp();
}

// Hands over the oldest messages, up to the limit. When some are left, the caller has to arrange
// its own next round, because Post stays silent while the queue is not empty.
std::vector<SearchMessage> SearchInbox::Take(size_t limit, bool& more)
{
    std::vector<SearchMessage> taken;
    std::lock_guard lock(m_lock);
    const size_t count = std::min(limit, m_messages.size());
    taken.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        taken.push_back(std::move(m_messages.front()));
        m_messages.pop_front();
    }
    more = !m_messages.empty();
    return taken;
}

void SearchInbox::Close()
{
    std::lock_guard lock(m_lock);
    // Later posts are still queued but wake nobody.
    m_wakeUp = nullptr;
}

// ---- The model.

SearchResultsModel::SearchResultsModel(SearchPaneHost& host)
    : m_host(host), m_inbox(std::make_shared<SearchInbox>([&host] { host.WakeUp(); }))
{
    Init(&m_rows, nullptr);
}

SearchResultsModel::~SearchResultsModel()
{
    // Each Join erases the entry it handles, so the loop ends. The searches are joined before the
    // inbox loses its callback.
    while (!m_running.empty())
        Join(0);
    m_inbox->Close();
}

void SearchResultsModel::Attach(TreeViewCore* view)
{
    Init(&m_rows, view);
}

bool SearchResultsModel::StartSearch(DocumentView* view, const std::u16string& text, bool caseSensitive)
{
    if (!view || text.empty() || IsSearching())
        return false;
    Zelk::CCaret* caret = m_host.GetSearchCaret(view);
    if (!caret)
        return false;
    // A stopped search of this document is still winding down: it ends before the next begins.
    JoinView(view);

    // The fresh number sets this search apart from messages an earlier one may have left in the
    // inbox.
    const uint64_t id = m_nextId++;
    for (Node* row = m_rows.Root()->FirstChild(); row; row = row->Next())
        row->Value()->Collapse();
    // The caption reads like: report.pdf - "invoice".
    Node* row = TreeDataTree::AppendChild(
        std::make_shared<SearchRow>(view, FileNameOf(m_host.GetPathName(view)) + u" - \"" + text + u"\""),
        m_rows.Root());
    auto receiver = std::make_shared<SearchReceiver>(m_inbox, id);
    // The caret gets only a raw pointer to the receiver, so this entry keeps it alive. The entry
    // and the current number are in place before the search starts, ready for its first message.
    m_running.push_back({id, view, receiver});
    m_current = id;
    m_currentRow = row;
    m_pageCount = m_host.GetPageCount(view);
    m_progressText.clear();
    m_progressPosition = 0;
    if (!caret->StartSearch(CUString(text), caseSensitive, receiver.get())) {
        // The caret refused: the entry just added and its row are taken back. Earlier results
        // stay, though collapsed.
        m_running.pop_back();
        m_current = 0;
        m_currentRow = nullptr;
        TreeDataTree::Remove(row);
    }
    if (TreeViewCore* tree = GetView())
        tree->Invalidate();
    m_host.OnSearchStateChanged();
    return IsSearching();
}

void SearchResultsModel::Join(size_t index)
{
    // A copy, not a reference: it holds the receiver until StopSearch has returned, though the
    // entry is already erased.
    const Running running = m_running[index];
    m_running.erase(m_running.begin() + static_cast<std::ptrdiff_t>(index));
    if (Zelk::CCaret* caret = m_host.GetSearchCaret(running.view))
        caret->StopSearch();
}

void SearchResultsModel::JoinView(DocumentView* view)
{
    // Walks backwards because Join erases the entry, which shifts only those already visited.
    for (size_t i = m_running.size(); i-- > 0;)
        if (m_running[i].view == view)
            Join(i);
}

void SearchResultsModel::SetIdle()
{
    m_current = 0;
    m_currentRow = nullptr;
    m_host.OnSearchStateChanged();
}

void SearchResultsModel::StopSearch()
{
    // Noted first, so the host is told only if a search was current and not when merely cancelled
    // ones are joined.
    const bool searching = IsSearching();
    while (!m_running.empty())
        Join(0);
    if (searching)
        SetIdle();
}

// Only asks the search to stop and does not join it. Its entry remains until its Finished message
// is drained, or until StopSearch, JoinView or the destructor joins it.
void SearchResultsModel::CancelSearch()
{
    if (!IsSearching())
        return;
    for (const Running& running : m_running)
        if (running.id == m_current)
            if (Zelk::CCaret* caret = m_host.GetSearchCaret(running.view))
                caret->RequestStop();
    SetIdle();
}

// Removes the top rows the predicate picks, together with their hits.
void SearchResultsModel::RemoveRows(const std::function<bool(Node*)>& doomed)
{
    TreeViewCore* tree = GetView();
    if (tree) {
        tree->EndDrag();
        tree->FinishEdit(false);
    }
    for (Node* row = m_rows.Root()->FirstChild(); row;) {
        // Read before the row may be removed.
        Node* next = row->Next();
        if (doomed(row)) {
            if (tree) {
                // The selection or the first visible row may be a hit beneath the doomed row, so
                // ancestry is tested. Both are reset before the removal, while the nodes still
                // exist.
                if (Node* selected = ToNode(tree->GetSelected());
                    selected && TreeDataTree::IsWithin(selected, row))
                    tree->Select(nullptr);
                if (Node* first = ToNode(tree->GetFirstVisible());
                    first && TreeDataTree::IsWithin(first, row))
                    tree->SetFirstVisible(nullptr);
            }
            // With this null, DrainInbox skips further results instead of adding them to a removed
            // row.
            if (row == m_currentRow)
                m_currentRow = nullptr;
            TreeDataTree::Remove(row);
        }
        row = next;
    }
    if (tree)
        tree->Invalidate();
}

void SearchResultsModel::ClearResults()
{
    CancelSearch();
    RemoveRows([](Node*) { return true; });
}

void SearchResultsModel::OnViewDestroyed(DocumentView* view)
{
    if (!view)
        return;
    // Worked out before JoinView, which erases the entries examined here.
    bool current = false;
    for (const Running& running : m_running)
        current = current || (running.view == view && running.id == m_current);
    JoinView(view);
    // The cast holds because the root's direct children are all search rows.
    RemoveRows([view](Node* row) { return static_cast<SearchRow*>(row->Value().get())->view == view; });
    if (current)
        SetIdle();
}

// Handles a limited batch per call. Tree redraw and progress are reported once after the batch,
// not per message.
void SearchResultsModel::DrainInbox()
{
    bool more = false;
    const std::vector<SearchMessage> messages = m_inbox->Take(kDrainLimit, more);
    bool added = false;
    bool progressed = false;
    for (const SearchMessage& message : messages) {
        if (message.search != m_current) {
            // A dropped search: its end is the moment to join it; the rest is of no interest.
            if (message.kind == SearchMessage::Kind::Finished)
                for (size_t i = 0; i < m_running.size(); ++i)
                    if (m_running[i].id == message.search) {
                        // Join changes the list being walked, so the loop must end here.
                        Join(i);
                        break;
                    }
            continue;
        }
        switch (message.kind) {
        case SearchMessage::Kind::Progress: {
            // The page being searched, counted from 1.
            const int32_t page = message.page + 1;
            m_progressText = LoadLocalizedString(kPageText) + Digits(page) + LoadLocalizedString(kOfText) +
                             Digits(m_pageCount);
            // Page index 4 of 20 pages shows as page 5 and gives 5 * 100 / 20 = 25. An unknown
            // page count gives 0, and the result never exceeds 100.
            m_progressPosition = m_pageCount > 0 ? std::min(100, page * 100 / m_pageCount) : 0;
            progressed = true;
            break;
        }
        case SearchMessage::Kind::Result:
            if (m_currentRow && message.result) {
                m_currentRow->Value()->Expand();
                TreeDataTree::AppendChild(std::make_shared<HitRow>(message.result), m_currentRow);
                added = true;
            }
            break;
        case SearchMessage::Kind::Finished:
            // Joins the search and tells the host itself, so the progress pending from this batch
            // needs no second notice.
            StopSearch();
            progressed = false;
            break;
        }
    }
    if (added)
        if (TreeViewCore* tree = GetView())
            tree->Invalidate();
    if (progressed)
        m_host.OnSearchStateChanged();
    // Post will not wake for the messages left behind, so the next round is requested here.
    if (more)
        m_host.WakeUp();
}

DocumentView* SearchResultsModel::GetRowView(TreeNode node) const
{
    Node* row = ToNode(node);
    // Climbs from a hit to its search row, the one directly below the root, which alone knows the
    // view.
    while (row && row->Parent() && row->Parent() != m_rows.Root())
        row = row->Parent();
    return row ? static_cast<SearchRow*>(row->Value().get())->view : nullptr;
}

std::shared_ptr<SearchResult> SearchResultsModel::GetRowResult(TreeNode node) const
{
    Node* row = ToNode(node);
    // A search row carries no result, and the cast below would be wrong for it.
    if (!row || row->Parent() == m_rows.Root())
        return nullptr;
    return static_cast<HitRow*>(row->Value().get())->result;
}

TreeNode SearchResultsModel::GetCurrentRow() const
{
    return ToTreeNode(m_currentRow);
}

// Does nothing for a search row, since it has no result.
void SearchResultsModel::GoToResult(TreeNode node)
{
    const std::shared_ptr<SearchResult> result = GetRowResult(node);
    DocumentView* view = GetRowView(node);
    if (!result || !view)
        return;
    if (m_host.GetActiveView() != view)
        m_host.ActivateView(view);
    // The document is brought forward even for a stale result; only the selection is skipped.
    if (!result->marked) {
        m_host.TellStaleResult();
        return;
    }
    if (Zelk::CCaret* caret = m_host.GetSearchCaret(view)) {
        caret->SelectSearchResult(result);
        m_host.ShowCaret(view);
    }
    m_host.FocusTree();
}

void SearchResultsModel::OnClick(TreeNode node)
{
    GoToResult(node);
}

} // namespace Zelk::App
