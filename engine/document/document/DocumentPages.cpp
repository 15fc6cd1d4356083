// The page list edits of the document: inserting a new page, moving, taking out and putting back
// a page. The page tree and the page list change together, under the document lock, with the
// render thread kept off the page concerned.
#include "engine/document/document/Zelk_Document.h"

#include "engine/document/structure/PDF_Document.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/document/structure/PDF_Pages_Node.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk {

namespace {

constexpr std::string_view kSourceFile = "Zelk_Document";

// The list index of a page put behind the page at "after" (negative: first).
int32_t IndexBehind(int32_t after)
{
    return after < 0 ? 0 : after + 1;
}

} // namespace

void Document::ClearCaret()
{
    if (m_clearCaret)
        m_clearCaret();
}

CPDF_Pages_Node* Document::InsertionNode(int32_t after, const CPDF_Page_Tree_Element*& behind)
{
    behind = nullptr;
    if (after < 0 && m_pages.Count() == 0 && m_pdfDocument && m_pdfDocument->GetPagesTree()) {
        // A document whose pages were all taken out still has its tree's root to take one back.
        return m_pdfDocument->GetPagesTree()->GetRoot();
    }
    // A bad index raises the page list's exception before anything changes.
    const Page* page = m_pages.PageAt(after < 0 ? 0 : after);
    const CPDF_Page* dictionary = page->GetPageDictionary();
    CPDF_Pages_Node* node = dictionary ? dictionary->GetParent() : nullptr;
    if (!node)
        ThrowPlain<CPages_Tree_Element_Exception>(48, "CPDF_Pages_Node::Insert_Page");
    if (after >= 0)
        behind = dictionary;
    return node;
}

void Document::Insert_New_Page(const PDFObjectReference& reference, int32_t after)
{
    ClearCaret();
    // Page list edits run on the UI thread, the only one that changes the list and the tree: the
    // new page is made before the lock (and the pause, which is never taken under it).
    const CPDF_Page_Tree_Element* behind = nullptr;
    CPDF_Pages_Node* node = InsertionNode(after, behind);
    const std::shared_ptr<PDFObject> object = m_file.LoadObjByRef(reference);
    const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
    if (!dictionary)
        ThrowDecoratedIn<CPages_Tree_Element_Exception>(kSourceFile, kErrorMalformedPageTreeElement,
                                                        "Must be a dictionary");
    std::unique_ptr<CPDF_Page_Tree_Element> element =
        std::make_unique<CPDF_Page>(m_file, reference, *dictionary, node);
    auto page = std::make_unique<Page>(static_cast<CPDF_Page*>(element.get()), &m_appStreams,
                                       m_colontitles.get(), m_repository.get());
    page->GetAnnotationsManager().SetDocument(this);
    // Nothing draws the new page yet; the pause only keeps renderings from starting meanwhile.
    RenderPauseGuard pause(m_renderThread, page.get());
    Locker lock(m_lock);
    node->Insert_Page(behind, std::move(element));
    // The page keeps its content and resources as stored: only a dictionary that names another
    // node than the one now holding it is written again.
    const auto* parent = ObjectCast<PDFObjectReference>(dictionary->Get("Parent"));
    const PDFObjectReference& own = node->GetOwnReference();
    if (!parent || parent->GetObjectNumber() != own.GetObjectNumber() ||
        parent->GetGeneration() != own.GetGeneration())
        page->GetPageDictionary()->Save();
    m_pages.InsertAt(IndexBehind(after), std::move(page));
    ClearCaret();
}

void Document::MovePage(int32_t from, int32_t after)
{
    ClearCaret();
    // The first page moved before the first page stays where it is, as any page moved behind
    // itself.
    if (from < 0 || from >= m_pages.Count() || from == after || (from == 0 && after < 0))
        return;
    Page* moved = m_pages.PageAt(from);
    RenderPauseGuard pause(m_renderThread, moved);
    Locker lock(m_lock);
    const CPDF_Page_Tree_Element* behind = nullptr;
    CPDF_Pages_Node* target = InsertionNode(after, behind);
    CPDF_Page* dictionary = moved->GetPageDictionary();
    CPDF_Pages_Node* old = dictionary ? dictionary->GetParent() : nullptr;
    if (!old)
        ThrowPlain<CPages_Tree_Element_Exception>(48, "Cannot find page for deleting");
    // Taken out first: a node it leaves empty goes, but never the target, which still holds the
    // page at "after" (another page than this one).
    std::unique_ptr<CPDF_Page_Tree_Element> element = old->RemoveChild(dictionary);
    target->Insert_Page(behind, std::move(element));
    std::unique_ptr<Page> page = m_pages.TakeAt(from);
    // Taking the page out moved the pages behind it up by one.
    m_pages.InsertAt(after >= from ? after : IndexBehind(after), std::move(page));
    moved->SetModified(true);
    ClearCaret();
}

std::unique_ptr<Page> Document::RemovePage(int32_t index)
{
    ClearCaret();
    Page* page = m_pages.PageAt(index);
    RenderPauseGuard pause(m_renderThread, page);
    Locker lock(m_lock);
    CPDF_Page* dictionary = page->GetPageDictionary();
    CPDF_Pages_Node* node = dictionary ? dictionary->GetParent() : nullptr;
    if (!node)
        ThrowPlain<CPages_Tree_Element_Exception>(48, "Cannot find page for deleting");
    std::unique_ptr<CPDF_Page_Tree_Element> element = node->RemoveChild(dictionary);
    std::unique_ptr<Page> taken = m_pages.TakeAt(index);
    taken->HoldDictionary(std::move(element));
    ClearCaret();
    return taken;
}

void Document::InsertPage(std::unique_ptr<Page>&& page, int32_t after)
{
    ClearCaret();
    if (!page)
        return;
    RenderPauseGuard pause(m_renderThread, page.get());
    Locker lock(m_lock);
    const CPDF_Page_Tree_Element* behind = nullptr;
    CPDF_Pages_Node* node = InsertionNode(after, behind);
    std::unique_ptr<CPDF_Page_Tree_Element> element = page->ReleaseDictionary();
    if (!element)
        ThrowPlain<CPages_Tree_Element_Exception>(48, "CPDF_Pages_Node::Insert_Page");
    try {
        node->Insert_Page(behind, std::move(element));
    } catch (...) {
        page->HoldDictionary(std::move(element));
        throw;
    }
    // The page may now stand under another node than the one its dictionary names as Parent (its
    // old node went when it was emptied, or the page went first): a page that is not rewritten
    // anyway writes its dictionary again now, naming its node and what it inherited there.
    if (!page->IsModified())
        page->GetPageDictionary()->Save();
    page->GetAnnotationsManager().SetDocument(this);
    m_pages.InsertAt(IndexBehind(after), std::move(page));
    ClearCaret();
}

} // namespace Zelk
