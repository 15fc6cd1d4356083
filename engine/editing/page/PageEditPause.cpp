/*
 * Finds pages by index in two ways, as they stand or loaded with a throw on failure; the pause
 * uses the first, so holding a page's rendering off does not load it.
 */
#include "engine/editing/page/PageEditPause.h"

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/PageList.h"

namespace Zelk {

PageEditPause::PageEditPause(Document* document, int32_t pageIndex)
{
    if (document)
        m_pause.emplace(document->GetRenderThread(), PageAtIndex(document, pageIndex));
}

Page* PageAtIndex(Document* document, int32_t pageIndex)
{
    if (!document || pageIndex < 0 || pageIndex >= document->GetPageList().Count())
        return nullptr;
    return document->GetPageList().PageAt(pageIndex);
}

Page& LoadedPageAt(Document* document, int32_t pageIndex)
{
    // Only the lower bound is tested here; the upper is left to GetPage.
    Page* page = document && pageIndex >= 0 ? document->GetPage(pageIndex) : nullptr;
    if (!page)
        throw PageList::ZelkListException{};
    return *page;
}

} // namespace Zelk
