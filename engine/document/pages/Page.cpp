#include "engine/document/pages/Page.h"

#include <algorithm>
#include <cstdint>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/elements/Marked_Content.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/graphicsstate/GraphicsStateStack.h"
#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/content/resources/Repository.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/ColontitleHooks.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/document/structure/PDF_Page.h"
#include "engine/objects/syntax/Advanced_PDF_Objects.h"

namespace Zelk {

namespace {

bool IsName(const PDFObjectDictionary& dictionary, const char* key, const char* name)
{
    const auto* value = ObjectCast<PDFObjectName>(dictionary.Get(key));
    return value && value->GetName().EqualsText(name);
}

bool IsBackground(const PageElement& element)
{
    if (element.GetKind() != kElementMarkedBlockWithProperties)
        return false;
    const auto& block = static_cast<const BDCElement&>(element);
    const PDFObjectDictionary* properties = block.GetProperties();
    return block.GetTag().EqualsText("Artifact") && properties && IsName(*properties, "Type", "Pagination") &&
           IsName(*properties, "Subtype", "Background");
}

} // namespace

Page::Page(CPDF_Page* page, PredefinedAppStreamsMan* appStreams, ColontitleHooks* colontitles,
           Repository* repository)
    : PageRendering(page, appStreams, colontitles, repository)
{
    m_annotations.SetPage(this);
}

Page::~Page()
{
    try {
        Unload();
    } catch (...) {
        // Nothing is left to report to at this point.
    }
}

namespace {

// The device of the innermost Page::DeviceScope of the thread; null outside one.
thread_local const Matrix* t_loadDevice = nullptr;

} // namespace

Page::DeviceScope::DeviceScope(const Matrix& device) : m_previous(t_loadDevice), m_device(device)
{
    t_loadDevice = &m_device;
}

Page::DeviceScope::~DeviceScope()
{
    t_loadDevice = m_previous;
}

void Page::HoldDictionary(std::unique_ptr<CPDF_Page_Tree_Element> dictionary)
{
    m_heldDictionary = std::move(dictionary);
}

std::unique_ptr<CPDF_Page_Tree_Element> Page::ReleaseDictionary()
{
    return std::move(m_heldDictionary);
}

void Page::Load(AcroForm* form)
{
    {
        Locker lock(m_pageLock);
        LoadContent(form);
    }
    FindColontitles();
}

void Page::FindColontitles()
{
    // Out of the page's lock: regrouping artifacts loads and edits other pages, one page lock at a
    // time, and a thread waiting here for another's regrouping must hold none of them.
    if (m_colontitles && m_colontitlesPending.load())
        m_colontitles->LoadBlocksFromPage(*this);
}

void Page::LoadContent(AcroForm* form)
{
    if (m_loaded)
        return;
    Repository* repository = m_resources->GetRepository();
    CPDF_File* file = repository->GetFile();
    try {
        if (m_page && file) {
            LoadAnnotationStore(*file, form);
            if (const CPDF_Dictionary* resources = m_page->GetResources()) {
                std::shared_ptr<PDFObject> held = resources->Save();
                m_resources->Load(held.get());
            }
            if (PDFObject* contents = m_page->GetContents()) {
                // Read only to build the elements: each operator goes once it is loaded.
                OperatorList operators;
                // A damaged operator is left out and the operators around it are loaded all the
                // same, so that the page shows what the damage spares; the page counts as
                // incomplete, so that saving keeps its original content.
                try {
                    CPDF_Content_Stream::Read(*contents, *file, operators);
                } catch (...) {
                    // The engine's errors, a list's bad index among them, and any other.
                    m_incomplete = true;
                }
                int32_t index = 0;
                try {
                    m_elements.LoadContent(std::move(operators), *m_resources, *file, index, nullptr, nullptr,
                                           t_loadDevice);
                } catch (...) {
                    // What loaded stays, and the page's headers and footers are still found.
                    m_incomplete = true;
                }
            }
        }
        m_loaded = m_prepared = true;
        // The header/footer manager looks at the new elements once the page's lock is released.
        m_colontitlesPending = m_colontitles != nullptr;
    } catch (...) {
        // The page shows what was built before the fault (the engine's exceptions have logged
        // it); editors see that it is incomplete.
        m_incomplete = true;
        m_loaded = m_prepared = true;
    }
}

void Page::LoadAnnotationStore(CPDF_File& file, AcroForm* form)
{
    if (m_annotations.IsLoaded() || !m_page)
        return;
    // A page whose annotations cannot be read keeps its content: the store then has nothing to
    // draw, and the page's /Annots stays as it is unless the store is changed.
    try {
        Document* document = m_annotations.GetDocument();
        const CPDF_Array* annots = m_page->GetAnnotations();
        if (!annots || !document) {
            m_annotations.SetLoaded(true);
            return;
        }
        const std::shared_ptr<PDFObjectArray> array = annots->Get_Array(file);
        if (!array) {
            m_annotations.SetLoaded(true);
            return;
        }
        CPDF_Document* structure = document->GetPDFDocument();
        m_annotations.LoadAnnotations(annots->GetReference(), *array, file,
                                      structure ? structure->GetRoot() : nullptr, *document, form);
    } catch (...) {
        // The engine's exceptions have logged the fault.
        m_annotations.SetLoaded(true);
    }
}

void Page::LoadOrBind(AcroForm* form)
{
    {
        Locker lock(m_pageLock);
        if (!m_loaded)
            LoadContent(form);
        else if (!m_prepared)
            BindElementResources();
    }
    // Also when another thread loaded the page: it is not used before its headers are regrouped.
    FindColontitles();
}

namespace {

// The kinds whose resources keep what they decode or render (pictures, form and pattern bitmaps):
// a page that gives up its bindings gives back its uses of them, and takes them again when bound.
constexpr int32_t kBoundKinds[] = {ERK_XObject, ERK_Pattern, ERK_Shading};

} // namespace

void Page::BindElementResources()
{
    Locker lock(m_pageLock);
    if (m_loaded && !m_prepared) {
        for (const int32_t kind : kBoundKinds)
            m_resources->HoldKind(kind);
        m_elements.BindRasterImages(*m_resources);
        m_prepared = true;
    }
}

void Page::UnbindElementResources()
{
    Locker lock(m_pageLock);
    if (m_loaded && m_prepared) {
        m_elements.UnbindRasterImages(*m_resources);
        for (const int32_t kind : kBoundKinds)
            m_resources->ReleaseKind(kind);
        m_prepared = false;
    }
}

void Page::Unload()
{
    // The page's lock only: clearing the elements and resources takes the document's lock for its
    // short steps, after the page's (the order in which loading takes them), and gives back the
    // uses of shared resources outside it.
    Locker lock(m_pageLock);
    // The text blocks refer to the runs about to go; the next use builds them again.
    m_text.reset();
    m_textBlocksBuilt = false;
    m_colontitlesPending = false;
    if (!m_loaded) {
        // The names LoadResources entered without the content give their uses back too.
        m_resources->ReleaseHeld();
        m_resources->Clear();
        DropReadResources();
        return;
    }
    while (!m_elements.IsEmpty())
        m_elements.RemoveAt(m_elements.Count() - 1);
    // Every resource the page's names reached loses the page's use: what no other page or form
    // uses unloads (fonts, pictures, forms, pattern bitmaps) instead of staying for as long as
    // the document is open.
    m_resources->ReleaseHeld();
    m_resources->Clear();
    DropReadResources();
    m_loaded = false;
    m_incomplete = false;
}

void Page::DropReadResources()
{
    // A page of the tree reads its Resources again when it loads (or LoadResources does): an
    // unloaded page of a long document then keeps no copy of them.
    if (m_page)
        m_resources->DropReadCopy();
}

void Page::DrawHighlights(Canvas& canvas, int32_t offsetX, int32_t offsetY)
{
    Locker lock(m_pageLock);
    PageRendering::DrawHighlights(canvas, offsetX, offsetY);
}

bool Page::HitTest(const Point& point, PageElement*& hit, int32_t& stamp)
{
    PageElementHitCounter::Reset();
    if (m_colontitles && m_colontitles->HitTestPage(*this, point, hit, stamp))
        return true;
    return m_elements.HitTest(point, hit, stamp);
}

PageElement* Page::FindBackground(int32_t& index)
{
    for (int32_t i = index < 0 ? 0 : index; i < m_elements.Count(); ++i) {
        if (IsBackground(*m_elements.At(i))) {
            index = i;
            return m_elements.At(i);
        }
    }
    return nullptr;
}

bool Page::HasBackground()
{
    int32_t index = 0;
    return FindBackground(index) != nullptr;
}

void Page::SaveAnnotations()
{
    CPDF_File* file = m_resources->GetRepository()->GetFile();
    if (!m_page || !file)
        return;
    Locker lock(m_pageLock);
    // Annotations added to a page whose store was never read are written beside the entries
    // the page has.
    if (m_annotations.IsModified() && !m_annotations.IsLoaded()) {
        Document* document = m_annotations.GetDocument();
        LoadAnnotationStore(*file, document ? document->GetAcroForm() : nullptr);
    }
    const std::unique_ptr<PDFObject> annots = m_annotations.SaveAnnotations(*file);
    if (!annots)
        return;
    const auto* reference = ObjectCast<PDFObjectReference>(annots.get());
    const CPDF_Array* current = m_page->GetAnnotations();
    if (reference && current && current->GetReference() &&
        current->GetReference()->GetObjectNumber() == reference->GetObjectNumber() &&
        current->GetReference()->GetGeneration() == reference->GetGeneration())
        return;
    m_page->SetAnnotations(std::make_unique<CPDF_Array>(annots.get(), 0, "Annots"));
    // A page whose content is rewritten writes its dictionary then; any other writes it now.
    if (!m_modified)
        m_page->Save();
}

bool Page::RewriteContent(CAString* reason)
{
    Locker lock(m_pageLock);
    CPDF_File* file = m_resources->GetRepository()->GetFile();
    if (!m_page || !file)
        return true;
    const auto keepAsRead = [&](const char* why) {
        // The content and its resources stay as read; the dictionary is written for whatever
        // else changed (its annotations).
        m_page->Save();
        m_modified = false;
        if (reason)
            *reason = why;
        return false;
    };
    if (m_incomplete) {
        // Writing the elements would drop what could not be loaded.
        return keepAsRead("its content did not load whole");
    }
    OperatorList operators;
    m_resources->Clear();
    // The resources as read, put back when the new content cannot be written whole.
    const CPDF_Dictionary* read = m_page->GetResources();
    const std::shared_ptr<PDFObject> readResources = read ? read->Save() : nullptr;
    CAString failure;
    try {
        GraphicsStateStack stack;
        m_elements.WriteContent(operators, *m_resources, stack, *file);
        // Header and footer blocks come after the page's own content, which must not clip them.
        GraphicsState::CloseLevels(operators, stack);
        if (m_colontitles)
            m_colontitles->WriteBlocksToPage(*this, operators, *m_resources, stack, *file);
        std::unique_ptr<PDFObjectDictionary> resources = m_resources->Save();
        m_page->SetResources(resources ? std::make_unique<CPDF_Dictionary>(resources.get(), 0, "Resources")
                                       : nullptr);
        m_page->SaveWithNewContent(operators);
        m_modified = false;
        return true;
    } catch (const std::exception& error) {
        failure = CAString("its content cannot be written anew: ") + CAString(error.what());
    }
    operators.Clear();
    // The names given while writing belong to the content that was not written.
    m_resources->Clear();
    m_page->SetResources(
        readResources ? std::make_unique<CPDF_Dictionary>(readResources.get(), 0, "Resources") : nullptr);
    keepAsRead("");
    if (reason)
        *reason = failure;
    return false;
}

void Page::LoadResources()
{
    Locker lock(m_pageLock);
    if (!m_page)
        return;
    if (const CPDF_Dictionary* resources = m_page->GetResources()) {
        std::shared_ptr<PDFObject> held = resources->Save();
        m_resources->Load(held.get());
        // A page whose content was not read has named nothing yet: all its resources are
        // entered, so that each goes through its writer.
        if (!m_loaded)
            m_resources->EnterEveryName();
    }
}

uint32_t Page::GetRenderedArea() const
{
    const int64_t pixels = GetImagePixelCount();
    return static_cast<uint32_t>(std::clamp<int64_t>(pixels, 0, UINT32_MAX));
}

void Page::ReleaseRendering()
{
    Locker lock(m_pageLock);
    DropImage();
}

void Page::SaveResources()
{
    Locker lock(m_pageLock);
    // An incomplete page keeps the resources its content as read names.
    if (!m_page || m_incomplete)
        return;
    // A page unloaded since it was last read (by a drawing for export meanwhile) keeps no copy
    // of its Resources: they are read again, so that none is lost.
    if (!m_loaded && !m_resources->HasReadCopy())
        LoadResources();
    // Names the content never asked for, and kinds that are not modelled, stay as read: an
    // optimised save writes the resources through their writers, it does not thin them out.
    std::unique_ptr<PDFObjectDictionary> resources = m_resources->SaveOverRead();
    m_page->SetResources(resources ? std::make_unique<CPDF_Dictionary>(resources.get(), 0, "Resources")
                                   : nullptr);
    m_page->Save();
}

ColontitlePage::ColontitlePage(PredefinedAppStreamsMan* appStreams, ColontitleHooks* colontitles,
                               Colontitle* block, Repository* repository)
    : Page(nullptr, appStreams, colontitles, repository), m_block(block)
{
    m_loaded = m_prepared = true;
}

void ColontitlePage::Invalidate()
{
    if (m_colontitles)
        m_colontitles->InvalidatePages(m_block, false);
}

} // namespace Zelk
