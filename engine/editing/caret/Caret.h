#pragma once

// CCaret: the document's text caret, made with its document and kept for the document's life.
// It works in one page list (the document's, or a header or footer's) and is detached while it
// has none. It holds the selection as two positions of that list, the anchor (the fixed end) and
// the caret (the moving end), and keeps exactly the symbols between them marked as selected; it
// also keeps the results of the last search marked. Borrows its document and page list. Its
// thread is the document search (CaretSearch.cpp).
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/content/text/TextAttributes.h"
#include "engine/editing/caret/SearchResult.h"
#include "engine/editing/text/TextIterator.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/objects/base/Thread.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class CPhrase;
class Document;
class FontResource;
class PageList;
class UndoHistory;

// What the caret actions save and restore of a caret: its list (null: detached) and the indices
// of its two ends in that list.
struct CaretState
{
    PageList* pageList = nullptr;
    TextIndices anchor;
    TextIndices caret;

    friend bool operator==(const CaretState&, const CaretState&) = default;
};

class CCaret : public Thread
{
public:
    // A start and an end of the caret's list, in either order.
    using TextRange = std::pair<TextIterator, TextIterator>;

    // Detached; the find cursor and limit at the end of the document's page list.
    explicit CCaret(Document* document);
    // A running search reads the caret's text and results: it is stopped first.
    ~CCaret() override;
    CCaret(const CCaret&) = delete;
    CCaret& operator=(const CCaret&) = delete;

    Document* GetDocument() const { return m_document; }

    // ---- Attachment ----

    // The list the caret works in; null detaches it without touching the marks. Another list
    // than the current one puts anchor and caret at its end position (attached, not placed).
    void SetPageList(PageList* pageList);
    PageList* GetPageList() const { return m_pageList; }
    bool IsAttached() const { return m_pageList != nullptr; }
    // The list and both ends, as the caret actions save them.
    CaretState GetState() const { return {m_pageList, m_anchor, m_caret}; }
    // Takes a saved state as it is (marks are the caller's business).
    void SetState(const CaretState& state);

    // ---- Queries ----

    // Attached and the caret not at the list's end position.
    bool IsPlaced() const;
    // Attached and anchor and caret differ.
    bool HasSelection() const;
    // The two ends; a detached caret raises TextIterator::ZelkListException.
    TextIterator GetAnchor() const { return At(m_anchor); }
    TextIterator GetCaret() const { return At(m_caret); }
    // (smaller, larger) of anchor and caret; a detached caret raises as above.
    std::pair<TextIterator, TextIterator> GetSelection() const;
    int32_t GetPageIndex() const { return m_caret.page; }
    int32_t GetBlockIndex() const { return m_caret.block; }
    // Detached, or attached to that very list.
    bool CanAttachTo(const PageList& pageList) const;
    bool IsSelecting() const { return m_selecting; }
    // The run that holds the symbol at the anchor (the trailing space's run on a trailing slot);
    // null unless the anchor is a position of the text.
    CPhrase* GetAnchorElement() const;
    // A selection whose ends lie on one page in different text blocks.
    bool CanMergeBlocks() const;
    // A selection inside one text block that does not cover the whole block (from its start to
    // its last position).
    bool CanSplitBlock() const;
    // The first and the last selected symbol lie on one page; false without a selection.
    bool IsSelectionOnOnePage() const;
    // The text blocks of the page that the selection touches, in order, including the first
    // block of a page that the selection enters from an earlier page.
    std::vector<int32_t> GetSelectedBlocks(int32_t page) const;
    // Whether the symbol under the page point of that page of the caret's list is marked; false
    // when no symbol is there or the caret is detached.
    bool IsSelectedAt(int32_t page, const Point& point) const;
    // The caret line in page space: the upper-left, then the lower-left corner of the box of the
    // symbol at the caret. Two zero points unless the caret is placed.
    std::array<Point, 2> GetCaretRect() const;
    // One page-space quadrangle per selected symbol of the page, in order, and the rectangle that
    // holds them all; no quadrangles and the empty rectangle when none of the page is selected.
    // A selection that goes on past the page stops at the last position of its last block.
    void GetSelectionBounds(int32_t page, Rectangle& bounds, std::vector<Quadrangle>& quads) const;

    // ---- Selecting mode, marks ----

    // While selecting, moves extend the selection from the anchor (mouse drag, Shift).
    void BeginSelecting() { m_selecting = true; }
    void EndSelecting() { m_selecting = false; }
    // Sets (or clears) the selected flag of every symbol of the selection; nothing when detached.
    void MarkSelection(bool mark);
    // Keeps a search result marked until the marks are cleared.
    void AddMarkedResult(std::shared_ptr<SearchResult> result);
    // Releases every marked result and puts the find cursor and limit at the caret. It must not
    // run while a search runs (the search appends to the results): StopSearch first.
    void ClearMarks();
    int32_t GetMarkedCount() const;
    // Unmarks the selection, then detaches.
    void Reset();
    // Detaches without touching the marks.
    void Detach() { m_pageList = nullptr; }

    // ---- Busy (a search runs) ----

    // Set by the text search while it runs on its own thread; the run clears it last, with a
    // release store, so that a UI thread that sees it clear sees all the run did.
    void SetBusy(bool busy) { m_busy.store(busy, std::memory_order_release); }
    bool IsBusy() const { return m_busy.load(std::memory_order_acquire); }
    // Every text edit through the caret (typing, deleting, creating a block, restyling) asks this
    // first and does nothing when it is false: the search reads the same text meanwhile. Moving
    // the caret and changing the selection stay allowed.
    bool CanEdit() const { return !IsBusy(); }
    // Ends a running search and waits for it, so that the marked results and the text are the
    // caller's alone afterwards; nothing when no search runs. A stopper set here runs first.
    void StopSearch();
    void SetSearchStopper(std::function<void()> stopper) { m_searchStopper = std::move(stopper); }

    // ---- Moves ----

    // Moves the caret (attached) to the position; see Caret.cpp.
    void MoveTo(const TextIterator& position);
    // A click on the run at the page point of that page of the list: the caret goes to the slot
    // of the first word that uses the run nearest to the point; detached (the selection
    // unmarked) when no word uses it. Attaching to another list first unmarks the old selection.
    void PlaceAt(PageList& pageList, int32_t page, const CPhrase* element, const Point& point);
    // Selects the word that holds the caret, without its trailing space (double click).
    void SelectWord();
    // Widens the selection to its whole text blocks, less the final trailing space (Ctrl+A).
    void SelectBlocks();
    // Unmarks the selection and brings the anchor to the caret (Ctrl+D).
    void CollapseSelection();

    // The key moves; each extends the selection while selecting. The caret must be placed.
    void MoveLeft();
    void MoveRight();
    void MoveUp();
    void MoveDown();
    void MoveLineStart();
    void MoveLineEnd();
    void MoveWordLeft();
    void MoveWordRight();
    void MoveBlockStart();
    void MoveBlockEnd();
    void MovePageTextStart();
    void MovePageTextEnd();

    // ---- Typing and deleting (CaretTyping.cpp) ----

    // The history that typing and deleting record on (the document's, lent by its editing record);
    // without one the edits are made but not recorded.
    void SetUndoHistory(UndoHistory* history) { m_history = history; }
    // Each of these four clears the marked results first and records one entry; each does nothing
    // while busy or not placed. OnChar: 13 ends the paragraph, 32 the word, any other character is
    // inserted; a selection is replaced. InsertText: the same for each character, 10 skipped.
    // A character that neither the run's font nor a proposed system font can show raises
    // AbsentProperSystemFontException (code 87) with text, caret and history as they were.
    void OnChar(char16_t character);
    void InsertText(const CUString& text);
    // Delete and Backspace: the selection, or the symbol at (before) the caret. Neither crosses
    // from one page's text into another's.
    void DeleteForward();
    void DeleteBackward();
    // The steps the four are made of. The composites come back performed; only DeleteAtCaret and
    // DeleteSelection record.
    std::unique_ptr<MultipleAction> InsertSymbol(char16_t character);
    std::unique_ptr<MultipleAction> BreakWord(bool newParagraph);
    void DeleteAtCaret(bool backward);
    std::unique_ptr<MultipleAction> DeleteSymbol();
    std::unique_ptr<MultipleAction> RemoveSymbolFromPart();
    std::unique_ptr<MultipleAction> JoinWithNextWord();
    void DeleteSelection();
    std::unique_ptr<MultipleAction> RemoveSelectedText();
    // One page update per page of the selection, from its first page to its last (a selection
    // ending at a page's very start does not reach that page).
    std::unique_ptr<MultipleAction> MakeUpdatePagesAction();

    // ---- Text block commands (CaretBlocks.cpp) ----

    // A new text block on page k of the list at the page point, holding one empty word in the
    // attributes' font ("Times Roman" when they name none) and size (12 when 0), turned with the
    // page's /Rotate; the caret is attached to the list and placed on the new word's space. One
    // entry. False, and nothing changes, while busy; the page list's ZelkListException for a page
    // that does not exist.
    bool CreateTextBlock(PageList& pageList, int32_t page, const Point& point,
                         const TextAttributes& attributes);
    // Merges the blocks the selection touches on its page into the first of them and selects the
    // merged block (less its final space); splits the selection off into a block of its own and
    // selects it. One entry each. False, and nothing changes, while busy or when CanMergeBlocks
    // (CanSplitBlock) does not hold.
    bool MergeTextBlocks();
    bool SplitTextBlock();
    // The steps of the split, each returned performed and not recorded; the caret must be attached
    // to the positions' list. SplitBlockAroundSelection cuts the block of [start, end) so that the
    // range is a block of its own, start then being that block's first position and end the first
    // position after it. SplitBlockAt moves the paragraphs from the position on (the position's
    // paragraph split there first) into a new block of the origin and width right after the
    // position's block; the position becomes the new block's first. SplitBlockAtPosition does the
    // same with the block's left edge and width and the top of the position's symbol, keeping the
    // moved text where it stood.
    std::unique_ptr<MultipleAction> SplitBlockAroundSelection(TextIterator& start, TextIterator& end);
    std::unique_ptr<MultipleAction> SplitBlockAt(TextIterator& position, const Point& origin, float width);
    std::unique_ptr<MultipleAction> SplitBlockAtPosition(TextIterator& position);
    // For the callers that cut page text into blocks of their own (possibly on a worker thread):
    // splits the blocks at from and to so that [from, to) is made of whole blocks, and removes the
    // blocks from from's block up to, not including, to's block (across pages). Both positions are
    // of the document's page list. Each is performed under the document's rendering pause and lock
    // and returned, not recorded; SplitBlocksAroundRange leaves the caret detached. Null, and
    // nothing changes, while a search runs.
    std::unique_ptr<MultipleAction> SplitBlocksAroundRange(const TextIterator& from, const TextIterator& to);
    std::unique_ptr<MultipleAction> RemoveTextBlocks(const TextIterator& from, const TextIterator& to);

    // ---- Text style (CaretStyle.cpp) ----

    // The attributes common to every symbol of the ranges (each ordered or not); fields that differ
    // are mixed. A collapsed range counts the run before it (the run at it at a paragraph's start).
    TextAttributes GetRangesAttributes(const std::vector<TextRange>& ranges) const;
    // Restyles the selection with the attributes' set fields, as one entry that also brings back
    // the selection. False, and nothing changes, while busy, detached or without a selection.
    bool ApplyStyle(const TextAttributes& attributes);
    // Restyles every range of the list in order as one entry without caret actions; the caret is
    // left on the last range. False, and nothing changes, while busy or without a range.
    bool ApplyStyleToRanges(const TextAttributes& attributes, PageList& pageList,
                            const std::vector<TextRange>& ranges);
    // The steps of the two, returned performed: the runs of [start, end) restyled block by block
    // after the parts at its ends were split (anchor and caret left on the range); the part at the
    // position split in two there, the position becoming the second part's start.
    std::unique_ptr<MultipleAction> ApplyAttributesToRange(const TextAttributes& attributes,
                                                           PageList& pageList, const TextIterator& start,
                                                           const TextIterator& end);
    std::unique_ptr<MultipleAction> SplitWordPart(TextIterator& position);

    // Where the next incremental find starts and where a wrapped one stops.
    const TextIndices& GetFindCursor() const { return m_findCursor; }
    const TextIndices& GetFindLimit() const { return m_findLimit; }

    // ---- Text search (CaretSearch.cpp) and copying (CaretCopy.cpp) ----

    // Starts the document search for the text on the caret's thread: the receiver is kept (the
    // caret is busy) until the run ends. What Thread::Start returns; false, and nothing starts,
    // while a search runs. The receiver must outlive the run (StopSearch before it goes).
    bool StartSearch(const CUString& text, bool caseSensitive, SearchTextProgress* progress);
    // The search: every occurrence, overlapping ones too, page by page, each page's own text and
    // then the header and footer blocks shown on it; reported and kept marked; returns 0.
    uint32_t Run() override;
    // Selects the result: anchor at its start, caret at its end.
    void SelectSearchResult(const std::shared_ptr<SearchResult>& result);
    // Selects the next occurrence of the text after the last one found (a new text starts at the
    // caret), wrapping once around the end; false when the cycle came back to where it began.
    bool FindNext(const CUString& text);
    // FindNext in three steps, for a find that runs on a worker while the window stays live:
    // PrepareFind (the caller's thread: attaches the caret, and a new text starts at the caret),
    // LookForNext (reads only, so a worker may run it while nothing else moves the caret; asks
    // keepGoing at each page it comes to, and gives up when it answers false) and FinishFind
    // (the caller's thread: selects what was found; false when nothing was, or the look gave up,
    // which leaves everything as it was).
    struct FindStep
    {
        bool stopped = false;
        bool found = false;
        TextIndices start;
        TextIndices end;
    };
    void PrepareFind(const CUString& text);
    FindStep LookForNext(const CUString& text, const std::function<bool(int32_t page)>& keepGoing) const;
    bool FinishFind(const FindStep& step);
    // The first position in [from, to) where the text occurs ending before to, compared without
    // case; to itself when there is none, or when keepGoing (asked at each page the look comes to)
    // answers false, which sets stopped. The document's pages it loads are let go once passed.
    TextIterator FindTextInRange(const CUString& text, const TextIterator& from, const TextIterator& to,
                                 const std::function<bool(int32_t page)>& keepGoing = {},
                                 bool* stopped = nullptr) const;
    // A copy of the marked results, taken under their lock.
    std::vector<std::shared_ptr<SearchResult>> GetMarkedResults() const;

    // Plain text and RTF of the ranges (each a start and an end of the caret's list, ordered or
    // not), laid out as on the page (lines and columns) or as the text flows (paragraphs). Each
    // needs at least one range with a symbol; the document is not changed.
    void CopyTextLaidOut(CUString& text, CUString& rtf, const std::vector<TextRange>& ranges) const;
    void CopyTextFlowing(CUString& text, CUString& rtf, const std::vector<TextRange>& ranges) const;

private:
    // A position of the caret's list; a detached caret has none and raises ZelkListException.
    TextIterator At(const TextIndices& indices) const;
    TextIndices EndIndices() const;
    bool IsEnd(const TextIndices& indices) const { return indices == EndIndices(); }
    // Sets or clears the selected flag of every symbol from the start (inclusive) to the end.
    void MarkRange(const TextIndices& from, const TextIndices& to, bool mark) const;
    void MoveToUnlessEnd(const TextIterator& target);
    // The search over the page of the position from there to the page's end, each hit shown on the
    // document page given.
    void SearchPage(TextIterator at, int32_t shownOn, SearchTextProgress& progress);

    // Typing and deleting: one recorded entry around the edit (see CaretTyping.cpp).
    enum class EditFrame
    {
        Typing,
        DeleteAtCaret,
        DeleteSelection,
        // The edit sets anchor and caret, and the frame keeps the selection they make: (unmark,
        // position, edit, mark) or (unmark, edit, position, mark). Each step lays its own blocks
        // out.
        Selecting,
        SelectingAfterEdit
    };
    // The indents a paragraph split off into a new block gets.
    struct ParagraphIndents
    {
        float spaceBefore = 0.0f;
        float left = 0.0f;
        float right = 0.0f;
        float firstLine = 0.0f;
    };
    std::unique_ptr<MultipleAction> SplitBlockWith(TextIterator& position, const Point& origin, float width,
                                                   const ParagraphIndents& indents);
    void RecordEdit(EditFrame frame, const std::function<void(MultipleAction& edits)>& edit)
    {
        RecordEdit(frame, {}, edit);
    }
    // bringsIn: the fonts the edit gives its runs that they may not have yet, found before it.
    void RecordEdit(EditFrame frame, const std::vector<std::shared_ptr<FontResource>>& bringsIn,
                    const std::function<void(MultipleAction& edits)>& edit);

    Document* m_document;
    PageList* m_pageList = nullptr;
    TextIndices m_anchor;
    TextIndices m_caret;
    TextIndices m_findCursor;
    TextIndices m_findLimit;
    bool m_selecting = false;
    std::atomic<bool> m_busy{false};
    std::function<void()> m_searchStopper;
    // The search appends on its thread while the UI thread may count or clear them.
    mutable std::mutex m_resultsLock;
    std::vector<std::shared_ptr<SearchResult>> m_markedResults;
    UndoHistory* m_history = nullptr;
    // The search's receiver (set while it runs), its text and flag; the incremental find's text.
    SearchTextProgress* m_searchProgress = nullptr;
    std::u16string m_searchText;
    bool m_caseSensitive = false;
    std::u16string m_findText;
};

} // namespace Zelk
