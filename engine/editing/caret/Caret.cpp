#include "engine/editing/caret/Caret.h"

#include <algorithm>

#include "engine/document/document/Zelk_Document.h"
#include "engine/editing/text/SymbolRef.h"
#include "engine/editing/text/TextBlock.h"

namespace Zelk {

namespace {

// Whether the position names a symbol of its part: a walk over text that was edited behind the
// caret's back (a part left without symbols) skips what is not there instead of failing.
bool HasSymbol(const TextIterator& at)
{
    return at.GetSymbolIndex() >= 0 && at.GetSymbolIndex() < at.GetSymbolCount();
}

// The symbol's box mapped through its block into page space.
Quadrangle SymbolQuad(const TextIterator& at)
{
    return at.GetBlock().LocalToPage(at.GetSymbol().GetRect());
}

} // namespace

CCaret::CCaret(Document* document) : m_document(document)
{
    m_findCursor.page = document ? document->GetPageList().Count() : 0;
    m_findLimit = m_findCursor;
}

CCaret::~CCaret()
{
    StopSearch();
}

// ---- Attachment ----

void CCaret::SetPageList(PageList* pageList)
{
    if (pageList == m_pageList)
        return;
    m_pageList = pageList;
    if (m_pageList)
        m_anchor = m_caret = EndIndices();
}

void CCaret::SetState(const CaretState& state)
{
    m_pageList = state.pageList;
    m_anchor = state.anchor;
    m_caret = state.caret;
}

TextIterator CCaret::At(const TextIndices& indices) const
{
    if (!m_pageList)
        throw TextIterator::ZelkListException{-1};
    return TextIterator(*m_pageList, indices);
}

TextIndices CCaret::EndIndices() const
{
    TextIndices end;
    end.page = m_pageList ? m_pageList->Count() : 0;
    return end;
}

// ---- Queries ----

bool CCaret::IsPlaced() const
{
    return IsAttached() && !IsEnd(m_caret);
}

bool CCaret::HasSelection() const
{
    return IsAttached() && m_anchor != m_caret;
}

std::pair<TextIterator, TextIterator> CCaret::GetSelection() const
{
    const TextIterator anchor = GetAnchor();
    const TextIterator caret = GetCaret();
    return anchor < caret ? std::pair{anchor, caret} : std::pair{caret, anchor};
}

bool CCaret::CanAttachTo(const PageList& pageList) const
{
    return !IsAttached() || m_pageList == &pageList;
}

CPhrase* CCaret::GetAnchorElement() const
{
    if (!IsAttached() || IsEnd(m_anchor))
        return nullptr;
    const TextIterator anchor = GetAnchor();
    return anchor.GetPartIndex() < anchor.GetPartCount() ? anchor.GetPhrase() : nullptr;
}

bool CCaret::CanMergeBlocks() const
{
    // Structure edits would change the text under a running search.
    return !IsBusy() && HasSelection() && m_anchor.page == m_caret.page && m_anchor.block != m_caret.block;
}

bool CCaret::CanSplitBlock() const
{
    if (IsBusy() || !HasSelection() || m_anchor.page != m_caret.page || m_anchor.block != m_caret.block)
        return false;
    const auto [start, end] = GetSelection();
    return !(start.IsAtBlockStart() && end == start.BlockLastPosition());
}

bool CCaret::IsSelectionOnOnePage() const
{
    if (!HasSelection())
        return false;
    const auto [start, end] = GetSelection();
    return start.GetPageIndex() == end.Previous().GetPageIndex();
}

std::vector<int32_t> CCaret::GetSelectedBlocks(int32_t page) const
{
    std::vector<int32_t> blocks;
    if (!HasSelection())
        return blocks;
    const auto [start, end] = GetSelection();
    if (page < start.GetPageIndex() || page > end.GetPageIndex())
        return blocks;
    // A page the selection enters from an earlier page is touched from its first block on, which
    // is listed like any other: the caller transforms every block the selection touches.
    const TextIterator first =
        start.GetPageIndex() < page ? TextIterator::AtPageStart(*m_pageList, page) : start;
    const int32_t count = first.GetBlockCount();
    if (count == 0)
        return blocks;
    int32_t last = count - 1;
    if (end.GetPageIndex() == page) {
        if (end <= first)
            return blocks;
        // The last selected symbol; it lies on this page, since the first one does.
        last = end.Previous().GetBlockIndex();
    }
    for (int32_t block = first.GetBlockIndex(); block <= last; ++block)
        blocks.push_back(block);
    return blocks;
}

bool CCaret::IsSelectedAt(int32_t page, const Point& point) const
{
    if (!IsAttached())
        return false;
    const TextIterator at = PositionAt(*m_pageList, page, point);
    return !at.IsAtEnd() && HasSymbol(at) && at.GetSymbol().IsSelected();
}

std::array<Point, 2> CCaret::GetCaretRect() const
{
    if (!IsPlaced())
        return {};
    const TextIterator caret = GetCaret();
    if (!HasSymbol(caret))
        return {};
    const Quadrangle quad = SymbolQuad(caret);
    return {quad.points[1], quad.points[0]};
}

void CCaret::GetSelectionBounds(int32_t page, Rectangle& bounds, std::vector<Quadrangle>& quads) const
{
    quads.clear();
    bounds = Rectangle();
    if (!HasSelection())
        return;
    const auto [start, end] = GetSelection();
    if (page < start.GetPageIndex() || page > end.GetPageIndex())
        return;
    const TextIterator from =
        start.GetPageIndex() < page ? TextIterator::AtPageStart(*m_pageList, page) : start;
    if (from.GetBlockCount() == 0)
        return;
    const TextIterator to = end.GetPageIndex() > page ? GetLastTextPosition(*m_pageList, page) : end;
    for (TextIterator at = from; at < to && !at.IsAtEnd(); at.NextSymbol()) {
        if (!HasSymbol(at))
            continue;
        quads.push_back(SymbolQuad(at));
        const Rectangle box = quads.back().GetBoundingRect();
        if (quads.size() == 1) {
            bounds = box;
            continue;
        }
        bounds.x1 = std::min(bounds.x1, box.x1);
        bounds.y1 = std::min(bounds.y1, box.y1);
        bounds.x2 = std::max(bounds.x2, box.x2);
        bounds.y2 = std::max(bounds.y2, box.y2);
    }
}

// ---- Marks ----

void CCaret::MarkRange(const TextIndices& from, const TextIndices& to, bool mark) const
{
    for (TextIterator at = At(from); at.GetIndices() < to && !at.IsAtEnd(); at.NextSymbol()) {
        if (!HasSymbol(at))
            continue;
        SymbolRef symbol = at.GetSymbol();
        symbol.SetSelected(mark);
    }
}

void CCaret::MarkSelection(bool mark)
{
    if (!IsAttached())
        return;
    MarkRange(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret), mark);
}

void CCaret::AddMarkedResult(std::shared_ptr<SearchResult> result)
{
    if (!result)
        return;
    std::lock_guard lock(m_resultsLock);
    m_markedResults.push_back(std::move(result));
}

int32_t CCaret::GetMarkedCount() const
{
    std::lock_guard lock(m_resultsLock);
    return static_cast<int32_t>(m_markedResults.size());
}

void CCaret::ClearMarks()
{
    {
        std::lock_guard lock(m_resultsLock);
        for (const auto& result : m_markedResults)
            if (result)
                result->marked = 0;
        m_markedResults.clear();
    }
    m_findCursor = m_findLimit = m_caret;
}

void CCaret::Reset()
{
    MarkSelection(false);
    Detach();
}

void CCaret::StopSearch()
{
    if (IsBusy() && m_searchStopper)
        m_searchStopper();
    Stop();
}

// ---- Moves ----

void CCaret::MoveTo(const TextIterator& position)
{
    if (!IsAttached())
        return;
    const TextIndices target = position.GetIndices();
    // A caret just attached stands at the end with its anchor: its first move places both.
    if (IsEnd(m_anchor))
        m_anchor = target;
    if (IsEnd(m_caret))
        m_caret = target;
    if (!m_selecting) {
        MarkSelection(false);
        m_anchor = m_caret = target;
    } else {
        // Only the symbols between the old and the new ends change: [a, b) was marked, [c, d) is
        // to be, and the anchor is an end of both.
        const TextIndices a = std::min(m_anchor, m_caret);
        const TextIndices b = std::max(m_anchor, m_caret);
        const TextIndices c = std::min(m_anchor, target);
        const TextIndices d = std::max(m_anchor, target);
        m_caret = target;
        if (c < a)
            MarkRange(c, std::min(a, d), true);
        else if (a < c)
            MarkRange(a, std::min(c, b), false);
        if (b < d)
            MarkRange(std::max(b, c), d, true);
        else if (d < b)
            MarkRange(std::max(d, a), b, false);
    }
    m_findCursor = m_findLimit = m_caret;
}

void CCaret::MoveToUnlessEnd(const TextIterator& target)
{
    if (!target.IsAtEnd())
        MoveTo(target);
}

void CCaret::PlaceAt(PageList& pageList, int32_t page, const CPhrase* element, const Point& point)
{
    if (m_pageList != &pageList) {
        // The marks of the other list would outlive every position that could clear them.
        MarkSelection(false);
        m_pageList = &pageList;
        m_anchor = m_caret = EndIndices();
    }
    // No run, no word: the search for one would build the text of every later page for nothing.
    const TextIterator target = element ? NearestPositionInWord(pageList, page, element, point)
                                        : TextIterator(pageList, TextIterator::Where::End);
    if (target.IsAtEnd()) {
        // Once detached nothing could unmark what is selected now.
        MarkSelection(false);
        Detach();
        return;
    }
    MoveTo(target);
}

void CCaret::SelectWord()
{
    if (!IsPlaced())
        return;
    // A placement just before has collapsed the selection; anything else selected goes first so
    // that only the word stays marked.
    MarkSelection(false);
    const TextIterator caret = GetCaret();
    TextIndices anchor = m_caret;
    anchor.part = anchor.symbol = 0;
    // One step back from the next word's start: the word's trailing slot, its space unselected.
    TextIterator end = caret;
    end.NextWord();
    end.StepBack();
    m_anchor = anchor;
    m_caret = end.GetIndices();
    m_findCursor = m_findLimit = m_caret;
    MarkSelection(true);
}

void CCaret::SelectBlocks()
{
    if (!IsPlaced())
        return;
    const auto [start, end] = GetSelection();
    m_anchor = start.BlockStart().GetIndices();
    m_caret = (end.IsAtEnd() ? end.Previous() : end).BlockLastPosition().GetIndices();
    m_findCursor = m_findLimit = m_caret;
    // A superset of the old selection: nothing to unmark.
    MarkSelection(true);
}

void CCaret::CollapseSelection()
{
    if (!IsAttached())
        return;
    MarkSelection(false);
    m_anchor = m_caret;
}

void CCaret::MoveLeft()
{
    if (!IsPlaced())
        return;
    const TextIterator caret = GetCaret();
    if (caret == TextIterator(*m_pageList, TextIterator::Where::First))
        return;
    MoveTo(caret.Previous());
}

void CCaret::MoveRight()
{
    if (!IsPlaced())
        return;
    TextIterator next = GetCaret();
    next.NextSymbol();
    MoveToUnlessEnd(next);
}

void CCaret::MoveUp()
{
    if (IsPlaced())
        MoveToUnlessEnd(GetCaret().LineUp());
}

void CCaret::MoveDown()
{
    if (IsPlaced())
        MoveToUnlessEnd(GetCaret().LineDown());
}

void CCaret::MoveLineStart()
{
    if (IsPlaced())
        MoveTo(GetCaret().LineStart());
}

void CCaret::MoveLineEnd()
{
    if (IsPlaced())
        MoveTo(GetCaret().LineEnd());
}

void CCaret::MoveWordLeft()
{
    if (!IsPlaced())
        return;
    const TextIterator caret = GetCaret();
    if (caret == TextIterator(*m_pageList, TextIterator::Where::First))
        return;
    MoveTo(caret.WordStart());
}

void CCaret::MoveWordRight()
{
    if (!IsPlaced())
        return;
    TextIterator next = GetCaret().NextWordStart();
    // Past the last word the caret stays on that word's trailing slot.
    if (next.IsAtEnd())
        next.StepBack();
    MoveTo(next);
}

void CCaret::MoveBlockStart()
{
    if (IsPlaced())
        MoveTo(GetCaret().BlockStart());
}

void CCaret::MoveBlockEnd()
{
    if (IsPlaced())
        MoveTo(GetCaret().BlockLastPosition());
}

void CCaret::MovePageTextStart()
{
    if (IsPlaced())
        MoveTo(TextIterator::AtPageStart(*m_pageList, m_caret.page));
}

void CCaret::MovePageTextEnd()
{
    if (IsPlaced())
        MoveTo(GetLastTextPosition(*m_pageList, m_caret.page));
}

} // namespace Zelk
