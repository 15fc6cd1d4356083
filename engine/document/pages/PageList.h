#pragma once
// PageList: the document's pages in page order, loaded on demand. A list may also hold places
// whose page is made only when first asked for (an opening document makes the pages of a long
// file as they are wanted), by a maker the owner gives. The list owns its pages; the interactive
// form it hands to Page::Load is the document's, set once the document has loaded.
#include "engine/document/pages/Page.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/ZelkList.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace Zelk {

class PageList
{
public:
    using Pages = ZelkList<std::unique_ptr<Page>>;
    using ZelkListException = Pages::ZelkListException;

    PageList() = default;
    PageList(const PageList&) = delete;
    PageList& operator=(const PageList&) = delete;

    // Makes the page of a place not made yet; null when it made none, having given the list
    // all its pages anew (ReplaceAll) where the places no longer held.
    using Maker = std::function<std::unique_ptr<Page>(int32_t index)>;

    void SetForm(AcroForm* form) { m_form = form; }
    int32_t Count() const { return m_pages.Count(); }
    // Adds count places at the end whose pages the maker makes when first asked for. The maker
    // runs holding makerLock (the lock it takes for its reads, the document's), taken before the
    // list's own: callers that hold that lock ask for pages too, so the list's lock comes after it.
    void AddWaiting(int32_t count, Maker maker, CriticalSection* makerLock = nullptr);
    // Every place anew, each holding its page.
    void ReplaceAll(Pages pages) { m_pages = std::move(pages); }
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
    // The page as it is, neither loaded nor bound (made first where it waits); raises
    // ZelkListException for a bad index.
    Page* PageAt(int32_t index) const;
    // The page when it has been made, else null; raises ZelkListException for a bad index.
    Page* MadePageAt(int32_t index) const;
    // The index of the page whose base part is the given one; -1 when none.
    int32_t IndexOfPage(const BasePage* page) const;
    // Gives the image XObjects of an unmodified page back (pages the view no longer shows).
    void ReleasePageBindings(int32_t index);

private:
    // Places are filled as they are asked for, by whichever thread asks first.
    mutable Pages m_pages;
    Maker m_maker;
    CriticalSection* m_makerLock = nullptr;
    mutable std::recursive_mutex m_making;
    AcroForm* m_form = nullptr;
};

} // namespace Zelk
