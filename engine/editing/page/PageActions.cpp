#include "engine/editing/page/PageActions.h"

#include "engine/document/pages/PageList.h"
#include "engine/editing/page/PageEditPause.h"

namespace Zelk {

CRotate_Page_Action::CRotate_Page_Action(bool forward, int32_t pageIndex, int32_t rotationToSet)
    : RollableAction(forward, pageIndex), m_rotationToSet(rotationToSet)
{
}

void CRotate_Page_Action::Do(Document* document)
{
    Turn(document, m_rotationBefore, m_rotationToSet);
}

void CRotate_Page_Action::Undo(Document* document)
{
    Turn(document, m_rotationToSet, m_rotationBefore);
}

void CRotate_Page_Action::Turn(Document* document, int32_t& current, int32_t rotation)
{
    Page& page = LoadedPageAt(document, pageIndex);
    // The rendering reads the rotation while it places the page.
    const PageEditPause pause(document, pageIndex);
    current = page.GetRotation();
    page.SetRotation(rotation);
    page.Invalidate();
    page.SetModified(true);
}

UpdatePageAction::UpdatePageAction(int32_t pageIndex, PageList& pages)
    : RollableAction(true, pageIndex), m_pages(pages)
{
}

void UpdatePageAction::Do(Document*)
{
    Update();
}

void UpdatePageAction::Undo(Document*)
{
    Update();
}

void UpdatePageAction::Update()
{
    // The page as it is, not loaded or bound again: this runs under the edit lock, which holds
    // the document's lock, and loading takes the page's lock, which comes before it. Marking a
    // page needs nothing of its content.
    Page* page = pageIndex >= 0 && pageIndex < m_pages.Count() ? m_pages.PageAt(pageIndex) : nullptr;
    if (!page)
        return;
    page->Invalidate();
    page->SetModified(true);
}

} // namespace Zelk
