/*
 * Answers a page manager's questions about the pages from the engine document. The document is
 * asked of the window anew on each call and never kept, so the answers follow whichever document
 * the window shows; while it shows none, counts, sizes and areas are zero and the setters do
 * nothing.
 */
#include "app/view/core/PageSource.h"

#include "app/view/core/PagesWindow.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"

namespace Zelk::Gui {

Document* DocumentPages::GetDocument() const
{
    return m_window.GetDocument();
}

bool DocumentPages::HasDocument() const
{
    return GetDocument() != nullptr;
}

int32_t DocumentPages::GetPageCount() const
{
    const Document* document = GetDocument();
    return document ? document->GetPageCount() : 0;
}

Extent DocumentPages::GetPageSize(int32_t index) const
{
    const Document* document = GetDocument();
    return document ? document->GetPageSize(index) : Extent{};
}

void DocumentPages::SetPageShown(int32_t index, bool shown)
{
    Document* document = GetDocument();
    if (!document || index < 0 || index >= document->GetPageCount())
        return;
    // The page as it is: laying it out loads nothing.
    if (Page* page = document->GetPageList().MadePageAt(index))
        page->SetVisible(shown);
}

uint32_t DocumentPages::GetRenderedArea(int32_t index) const
{
    Document* document = GetDocument();
    if (!document || index < 0 || index >= document->GetPageCount())
        return 0;
    // As in SetPageShown, only a page that is already made is looked at, so asking for the area
    // makes no page; one not made counts as 0.
    const Page* page = document->GetPageList().MadePageAt(index);
    return page ? page->GetRenderedArea() : 0;
}

void DocumentPages::ReleaseRendering(int32_t index)
{
    if (Document* document = GetDocument())
        document->ReleasePageRendering(index);
}

} // namespace Zelk::Gui
