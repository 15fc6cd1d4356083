#pragma once

// The undoable page-order edits of the view: taking a page out of the document (or, the other
// way round, putting one in) and moving a page behind another. Both run on the document the
// history passes and tell the view what they changed through PageOrderView, so that the view's
// annotation windows follow the pages and the header and footer blocks, which number the pages,
// are drawn anew.
#include <cstdint>
#include <memory>

#include "engine/editing/undo/RollableAction.h"

namespace Zelk {
class Page;
}

namespace Zelk::Gui {

// What the page-order actions need of the view that shows the document.
class PageOrderView
{
public:
    virtual ~PageOrderView() = default;
    // drop: the view lets go of its annotation windows; they are made anew from the pages.
    virtual void InvalidateAnnotations(bool drop) = 0;
};

// forward false (delete): Do takes the page at the index out and keeps it, Undo puts it back at
// the index. forward true (insert): the action starts holding the page (Hold) and Do and Undo
// change places. A page still held when the action goes is freed with it.
class CDelete_Page_Action final : public RollableAction
{
public:
    CDelete_Page_Action(bool insertion, int32_t pageIndex, PageOrderView& view);
    ~CDelete_Page_Action() override;

    void Do(Document* document) override;
    void Undo(Document* document) override;
    ActionLocation GetLocationAfterUndo() const override { return {pageIndex, {0, 0}}; }
    ActionLocation GetLocationAfterRedo() const override { return {pageIndex, {0, 0}}; }

    // The page the action holds while it is out of the document (null when it is in).
    const Page* GetHeldPage() const { return m_page.get(); }
    // An insertion's page, taken out of the document at the index by whoever inserted it.
    void Hold(std::unique_ptr<Page> page) { m_page = std::move(page); }

private:
    void Remove(Document* document);
    void Restore(Document* document);

    std::unique_ptr<Page> m_page;
    PageOrderView& m_view;
};

// Moves the page at "from" behind the page at "to" (indices before the move, −1 for the front);
// Undo moves it back to where it was.
class CMove_Page_Action final : public RollableAction
{
public:
    CMove_Page_Action(bool forward, int32_t from, int32_t to, PageOrderView& view);

    void Do(Document* document) override;
    void Undo(Document* document) override;
    ActionLocation GetLocationAfterUndo() const override { return {pageIndex, {0, 0}}; }
    ActionLocation GetLocationAfterRedo() const override { return {pageIndex, {0, 0}}; }

private:
    int32_t m_from;
    int32_t m_to;
    PageOrderView& m_view;
};

} // namespace Zelk::Gui
