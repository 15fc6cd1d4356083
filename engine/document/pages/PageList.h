#pragma once
// PageList: the document's pages in page order, loaded on demand. The list owns its pages; the
// interactive form it hands to Page::Load is the document's, set once the document has loaded.
#include "engine/document/pages/Page.h"
#include "engine/objects/base/ZelkList.h"
#include <cstdint>
#include <memory>

namespace Zelk {

class PageList
{
public:
    using Pages = ZelkList<std::unique_ptr<Page>>;
    using ZelkListException = Pages::ZelkListException;

    PageList() = default;
    PageList(const PageList&) = delete;
    PageList& operator=(const PageList&) = delete;

    void SetForm(AcroForm* form) { m_form = form; }
    int32_t Count() const { return m_pages.Count(); }
    void Add(std::unique_ptr<Page> page) { m_pages.Add(std::move(page)); }
    // Puts the page at the index, the pages from there on moving up; an index at or past the end
    // appends it. A negative index raises ZelkListException.
    void InsertAt(int32_t index, std::unique_ptr<Page> page);
    // Takes the page at the index out of the list and hands it over; raises ZelkListException for
    // a bad index.
    std::unique_ptr<Page> TakeAt(int32_t index) { return m_pages.RemoveAt(index); }
    // The page at the index, loaded (or bound again) first; null for an index not below the
    // count. A negative index raises ZelkListException.
    Page* GetPage(int32_t index);
    // Loads the page of this list (or binds it again) under its page lock; see Page::LoadOrBind.
    void Prepare(Page& page) { page.LoadOrBind(m_form); }
    // The page as it is, neither loaded nor bound; raises ZelkListException for a bad index.
    Page* PageAt(int32_t index) const { return m_pages.At(index).get(); }
    // The index of the page whose base part is the given one; -1 when none.
    int32_t IndexOfPage(const BasePage* page) const;
    // Gives the image XObjects of an unmodified page back (pages the view no longer shows).
    void ReleasePageBindings(int32_t index);

private:
    Pages m_pages;
    AcroForm* m_form = nullptr;
};

} // namespace Zelk
