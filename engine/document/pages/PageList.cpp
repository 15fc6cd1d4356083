#include "engine/document/pages/PageList.h"

namespace Zelk {

Page* PageList::GetPage(int32_t index)
{
    if (index >= m_pages.Count())
        return nullptr;
    Page* page = PageAt(index);
    Prepare(*page);
    return page;
}

Page* PageList::MadePageAt(int32_t index) const
{
    const std::lock_guard lock(m_making);
    return m_pages.At(index).get();
}

void PageList::AddWaiting(int32_t count, Maker maker, CriticalSection* makerLock)
{
    m_maker = std::move(maker);
    m_makerLock = makerLock;
    for (int32_t i = 0; i < count; ++i)
        m_pages.Add(nullptr);
}

Page* PageList::PageAt(int32_t index) const
{
    {
        // Under the lock even when made: another thread may be filling a place meanwhile.
        const std::lock_guard lock(m_making);
        if (Page* page = m_pages.At(index).get())
            return page;
    }
    // The maker's lock first, then the list's, the order of a caller that holds the maker's lock
    // (the document's) when it asks for a page; the place is looked at again, another thread may
    // have filled it meanwhile.
    const OptionalLocker makerLock(m_makerLock);
    const std::lock_guard lock(m_making);
    if (Page* page = m_pages.At(index).get())
        return page;
    if (std::unique_ptr<Page> made = m_maker ? m_maker(index) : nullptr) {
        m_pages.At(index) = std::move(made);
        return m_pages.At(index).get();
    }
    // The maker gave the list its pages anew: the place holds its page now, or is gone.
    return m_pages.At(index).get();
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
    if (page && !page->IsModified())
        page->UnbindElementResources();
}

} // namespace Zelk
