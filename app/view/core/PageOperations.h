#pragma once

// The page commands' edits of the view's document, each recorded as one undoable step: pages
// deleted, moved, inserted from another document, turned, or given a background colour. Page
// ranges are 0-based and include both ends. When the document's header and footer blocks exist,
// the delete and move edits are recorded through them, so that the page numbers they show are
// drawn anew whichever way the edit runs.
#include <cstdint>
#include <span>

#include "app/commands/core/services/PageRange.h"
#include "app/view/core/PageOrderActions.h"

namespace Zelk {
class Document;
class UndoHistory;
class ZelkColontitleMng;
} // namespace Zelk

namespace Zelk::Gui {

// What the page edits need of the view beyond the page-order actions' part.
class PageEditView : public PageOrderView
{
public:
    // Before an edit of the pages: the selection's transformer is deleted and the caret hidden;
    // resetTextCaret takes the text caret off its page as well.
    virtual void BeginPageEdit(bool resetTextCaret) = 0;
    // The current page, 1-based.
    virtual int32_t GetCurrentPage() const = 0;
    virtual void SetCurrentPage(int32_t pageNumber) = 0;
};

// A Windows COLORREF 0x00BBGGRR as the opaque colour 0xFFRRGGBB.
uint32_t ColorRefToArgb(uint32_t colorRef);

class PageOperations
{
public:
    // All three are borrowed for the object's life; the history receives the recorded edits.
    PageOperations(Document& document, UndoHistory& history, PageEditView& view);

    // Ranges whose first page lies at or past the page count are skipped. The current page
    // follows the page count down.
    void DeletePages(std::span<const App::PageRange> ranges);
    // target: the number of pages before the place the moved pages go to (0 to the page count).
    void MovePages(std::span<const App::PageRange> ranges, int32_t target);
    // Copies the source's ranges (in order, a page may come more than once) behind the first
    // position pages; false, nothing recorded, when the document refuses the position or ranges.
    bool InsertPages(Document& source, int32_t position, std::span<const App::PageRange> ranges);
    // Sets each page's rotation to the angle (0, 90, 180 or 270); true.
    bool RotatePages(std::span<const App::PageRange> ranges, int32_t angle);
    // colorRef: 0x00BBGGRR. Each page's existing backgrounds are replaced by one of that colour.
    void SetPageBackground(std::span<const App::PageRange> ranges, uint32_t colorRef);
    // With header and footer blocks, every page is redrawn and saved anew (they number pages).
    void InvalidateHeaderFooterPages();

private:
    // The document's header and footer manager when it holds blocks; null otherwise.
    ZelkColontitleMng* Blocks() const;

    Document& m_document;
    UndoHistory& m_history;
    PageEditView& m_view;
};

} // namespace Zelk::Gui
