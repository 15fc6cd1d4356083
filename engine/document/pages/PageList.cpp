#include "engine/document/pages/PageList.h"

namespace Zelk {

Page* PageList::GetPage(int32_t index)
{
    if (index >= m_pages.Count())
        return nullptr;
    Page* page = m_pages.At(index).get();
    Prepare(*page);
    return page;
}

void PageList::InsertAt(int32_t index, std::unique_ptr<Page> page)
{
    if (index >= m_pages.Count())
        m_pages.Add(std::move(page));
    else
        m_pages.InsertAt(index, std::move(page));
}

int32_t PageList::IndexOfPage(const BasePage* page) const
{
    for (int32_t i = 0; i < m_pages.Count(); ++i) {
        if (static_cast<const BasePage*>(m_pages.At(i).get()) == page)
            return i;
    }
    return -1;
}

void PageList::ReleasePageBindings(int32_t index)
{
    if (index < 0 || index >= m_pages.Count())
        return;
    Page* page = m_pages.At(index).get();
    if (!page->IsModified())
        page->UnbindElementResources();
}

} // namespace Zelk
