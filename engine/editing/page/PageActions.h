#pragma once

// The undoable page-level edits of the view's page commands: CRotate_Page_Action turns a page
// to a new Rotate value, UpdatePageAction marks a page to be redrawn and saved whichever way the
// composite that ends with it runs. Both find their page by index in the document each time they
// run and borrow it; neither owns anything.
#include <cstdint>

#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class PageList;

class CRotate_Page_Action : public RollableAction
{
public:
    // The page's Rotate value that Do sets (0, 90, 180 or 270 as the page stores it).
    CRotate_Page_Action(bool forward, int32_t pageIndex, int32_t rotationToSet);

    // Keeps the page's rotation (0 for a page without dictionary) to put back and sets the new
    // one; the page is redrawn and marked modified. Both raise the page list's ZelkListException
    // when the index names no page any more.
    void Do(Document* document) override;
    // Keeps the rotation now in force to set again and puts the kept one back.
    void Undo(Document* document) override;

    int32_t GetRotationToSet() const { return m_rotationToSet; }
    int32_t GetRotationBefore() const { return m_rotationBefore; }

private:
    // Keeps the page's rotation in current and gives the page the rotation.
    void Turn(Document* document, int32_t& current, int32_t rotation);

    int32_t m_rotationToSet;
    int32_t m_rotationBefore = 0;
};

class UpdatePageAction : public RollableAction
{
public:
    // The list is the document's page list, borrowed for the action's life.
    UpdatePageAction(int32_t pageIndex, PageList& pages);

    // Both redraw the page and mark it modified; nothing when the index names no page.
    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    void Update();

    PageList& m_pages;
};

} // namespace Zelk
