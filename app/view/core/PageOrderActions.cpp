#include "app/view/core/PageOrderActions.h"

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/headers/ZelkColontitleMng.h"

namespace Zelk::Gui {

namespace {

// The page order changed: the annotation windows belong to other pages now, and page numbers
// in headers and footers are drawn anew on every page.
void PagesReordered(Document* document, PageOrderView& view)
{
    view.InvalidateAnnotations(true);
    auto* blocks = dynamic_cast<ZelkColontitleMng*>(document->GetColontitleManager());
    if (blocks && !blocks->IsEmpty())
        blocks->InvalidateAllPages();
}

} // namespace

CDelete_Page_Action::CDelete_Page_Action(bool insertion, int32_t pageIndex, PageOrderView& view)
    : RollableAction(insertion, pageIndex), m_view(view)
{
}

CDelete_Page_Action::~CDelete_Page_Action() = default;

void CDelete_Page_Action::Do(Document* document)
{
    if (forward)
        Restore(document);
    else
        Remove(document);
    PagesReordered(document, m_view);
}

void CDelete_Page_Action::Undo(Document* document)
{
    if (forward)
        Remove(document);
    else
        Restore(document);
    PagesReordered(document, m_view);
}

void CDelete_Page_Action::Remove(Document* document)
{
    m_page = document->RemovePage(pageIndex);
}

void CDelete_Page_Action::Restore(Document* document)
{
    if (!m_page)
        return;
    // InsertPage leaves the page with the caller when it raises.
    document->InsertPage(std::move(m_page), pageIndex - 1);
}

CMove_Page_Action::CMove_Page_Action(bool forward, int32_t from, int32_t to, PageOrderView& view)
    : RollableAction(forward, from), m_from(from), m_to(to), m_view(view)
{
}

void CMove_Page_Action::Do(Document* document)
{
    document->MovePage(m_from, m_to);
    PagesReordered(document, m_view);
}

void CMove_Page_Action::Undo(Document* document)
{
    // After the move the page sits at to + 1 when it came from behind, else at to.
    if (m_to < m_from)
        document->MovePage(m_to + 1, m_from);
    else
        document->MovePage(m_to, m_from - 1);
    PagesReordered(document, m_view);
}

} // namespace Zelk::Gui
