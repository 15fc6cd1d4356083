/*
 * Keeps the wrappers of one view in a single list and builds, places, paints, finds and deletes
 * them through it. A build hides every wrapper, shows again those of the laid-out pages and wraps
 * pages that have none yet; UpdatePlacements then hands the dirty ones their page's placement
 * before painting. List order is paint order, and hit testing runs through it backwards. Adding
 * and deleting also record an undo action and mark the page modified, whereas building only
 * appends. The markup managers add a filter by annotation type and the care of popups and their
 * connectors.
 */
#include "app/interactive/annotations/core/GUIAnnotationsManager.h"

#include <algorithm>

#include "app/commands/core/services/PDFDocument.h"
#include "app/interactive/annotations/core/MarkupDialogStore.h"
#include "app/interactive/annotations/core/WrapperHost.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/annotations/AnnotationActions.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk::Gui {

namespace {

// Shared edges count as meeting: a rectangle ending at x = 10 meets one starting at x = 10. Both
// must have left ≤ right and top ≤ bottom, which GetViewRect ensures for the wrappers.
bool Meets(const WindowRect& a, const WindowRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

} // namespace

// ---- GUIAnnotationsManager ----

GUIAnnotationsManager::~GUIAnnotationsManager()
{
    // The context pointer is borrowed from the list, so it is cleared before the wrappers it may
    // point to are destroyed.
    m_context = nullptr;
    m_wrappers.clear();
}

Document* GUIAnnotationsManager::LoadedEngineDocument() const
{
    App::PDFDocument* document = m_view.GetDocument();
    return document && document->IsLoaded() ? document->GetEngineDocument() : nullptr;
}

void GUIAnnotationsManager::ResetWrappers(bool clear)
{
    // Without clear the wrappers survive and the visible ones are only marked for a new placement.
    if (!clear) {
        for (const auto& wrapper : m_wrappers)
            if (wrapper->IsVisible())
                wrapper->SetDirty(true);
        return;
    }
    // Forget runs for every wrapper while the list still owns them all, so the pointers it gets
    // are valid.
    for (const auto& wrapper : m_wrappers)
        Forget(wrapper.get());
    m_context = nullptr;
    // Moved out first: a wrapper's destructor may reach the view, which may ask this manager.
    std::vector<std::shared_ptr<GUIAnnotation>> dropped;
    // After the swap the manager's list is empty, so a call that comes back during the destruction
    // finds no half-destroyed wrapper.
    dropped.swap(m_wrappers);
    dropped.clear();
}

void GUIAnnotationsManager::UpdatePlacements()
{
    // A dirty wrapper whose page has no placement is passed over and keeps its flag. This loop
    // does not clear the flag itself.
    for (const PagePlacement& placement : m_view.GetPlacements())
        for (const auto& wrapper : m_wrappers)
            if (wrapper->IsVisible() && wrapper->IsDirty() && wrapper->GetPageIndex() == placement.pageIndex)
                wrapper->SetPlacement(placement);
}

void GUIAnnotationsManager::ForEachVisible(Canvas& canvas)
{
    // IsVisible says that the page is laid out, IsShown that the annotation itself may be seen;
    // both must hold. Wrappers wholly outside the client area are not painted.
    const WindowRect client = m_view.GetClientRect();
    for (const auto& wrapper : m_wrappers)
        if (wrapper->IsVisible() && wrapper->IsShown() && Meets(wrapper->GetViewRect(), client))
            wrapper->Paint(canvas);
}

GUIAnnotation* GUIAnnotationsManager::AddAnnotation(std::unique_ptr<GUIAnnotation> wrapper)
{
    if (!wrapper)
        return nullptr;
    // The raw pointer is taken before the move, which leaves the unique_ptr empty.
    GUIAnnotation* added = wrapper.get();
    m_wrappers.push_back(std::move(wrapper));
    // Without a loaded document or an annotation the wrapper is still kept and returned, but no
    // undo action is pushed and no page is marked modified.
    if (LoadedEngineDocument() && added->GetAnnotation()) {
        if (UndoHistory* record = m_view.GetEditRecord())
            record->Push(std::make_unique<CAdd_Annotation_Action>(false, added->GetPageIndex(),
                                                                  *added->GetAnnotation()));
        if (BasePage* page = added->GetPage())
            page->SetModified(true);
    }
    return added;
}

GUIAnnotation* GUIAnnotationsManager::HitTest(const Point& point, int32_t pageIndex)
{
    // The last painted is the one on top.
    for (auto it = m_wrappers.rbegin(); it != m_wrappers.rend(); ++it) {
        GUIAnnotation& wrapper = **it;
        if (wrapper.IsVisible() && wrapper.IsShown() && wrapper.GetPageIndex() == pageIndex &&
            wrapper.HitTest(point))
            return &wrapper;
    }
    return nullptr;
}

void GUIAnnotationsManager::DrawDirty()
{
    for (const auto& wrapper : m_wrappers)
        if (wrapper->IsVisible() && wrapper->IsDirty())
            m_view.InvalidateRect(wrapper->GetViewRect());
}

GUIAnnotation* GUIAnnotationsManager::GetSelectedAnnotation() const
{
    // The first match in list order wins. A selected wrapper on a page that is not laid out is not
    // reported, though its flag stays set.
    for (const auto& wrapper : m_wrappers)
        if (wrapper->IsVisible() && !wrapper->IsAnnotationDeleted() && wrapper->IsSelected())
            return wrapper.get();
    return nullptr;
}

void GUIAnnotationsManager::DeselectAll()
{
    // Hidden wrappers are cleared too; otherwise an old selection would come back once their page
    // is laid out again.
    for (const auto& wrapper : m_wrappers)
        wrapper->SetSelected(false);
}

// The result doubles as the test for a page already wrapped: BuildPageWrappers makes new wrappers
// only when this finds none. A page with at least one wrapper is therefore not read again until
// the list is cleared.
bool GUIAnnotationsManager::ShowPageWrappers(int32_t pageIndex)
{
    bool shown = false;
    for (const auto& wrapper : m_wrappers)
        if (wrapper->GetPageIndex() == pageIndex) {
            wrapper->SetVisible(true);
            shown = true;
        }
    return shown;
}

void GUIAnnotationsManager::HideAll()
{
    for (const auto& wrapper : m_wrappers)
        wrapper->SetVisible(false);
}

bool GUIAnnotationsManager::DeleteAnnotation(GUIAnnotation* wrapper)
{
    // Ownership is checked by comparing addresses alone, so a pointer this manager does not hold
    // is never dereferenced.
    const bool mine = std::any_of(m_wrappers.begin(), m_wrappers.end(),
                                  [wrapper](const auto& held) { return held.get() == wrapper; });
    // Remove stands last because it is the condition that changes something: if an earlier one
    // fails, the store is untouched and no undo action is recorded.
    if (!wrapper || !mine || !wrapper->GetAnnotation() || !LoadedEngineDocument() || !wrapper->Remove())
        return false;
    if (UndoHistory* record = m_view.GetEditRecord())
        record->Push(std::make_unique<CDelete_Annotation_Action>(false, wrapper->GetPageIndex(),
                                                                 *wrapper->GetAnnotation()));
    if (BasePage* page = wrapper->GetPage())
        page->SetModified(true);
    Forget(wrapper);
    // The view's move/resize frame goes before the redraw, so it is not left standing around a
    // deleted annotation.
    m_view.DeleteTransformer();
    if (App::PDFDocument* document = m_view.GetDocument())
        document->SetModifiedFlag(true);
    m_view.Invalidate();
    return true;
}

bool GUIAnnotationsManager::DeleteSelectedAnnotation()
{
    GUIAnnotation* selected = GetSelectedAnnotation();
    return selected && DeleteAnnotation(selected);
}

bool GUIAnnotationsManager::DeleteContextAnnotation()
{
    // On failure the context annotation is kept; it is cleared only after a successful deletion.
    if (!m_context || !LoadedEngineDocument() || !DeleteAnnotation(m_context))
        return false;
    m_context = nullptr;
    return true;
}

bool GUIAnnotationsManager::HasContextAnnotation() const
{
    return m_context && !m_context->IsAnnotationDeleted();
}

void GUIAnnotationsManager::Append(std::unique_ptr<GUIAnnotation> wrapper)
{
    // Pushes no undo action, as the wrapped annotation is already part of the document. The
    // wrapper must not be null: the loops over the list dereference each entry unchecked.
    m_wrappers.push_back(std::move(wrapper));
}

void GUIAnnotationsManager::AppendShown(const std::function<std::unique_ptr<GUIAnnotation>()>& make)
{
    // If make throws, nothing has been appended yet. Exceptions of other types pass through to the
    // caller.
    try {
        Append(make());
    } catch (const CZelk_Exception&) {
        // This annotation cannot be shown; the others of the page still are.
    }
}

bool GUIAnnotationsManager::BuildPageWrappers(
    const std::function<void(Page* page, const PagePlacement& placement, AnnotationsManager& store)>&
        wrapPage)
{
    Document* engine = LoadedEngineDocument();
    if (!engine)
        return false;
    // Pages that left the layout keep their wrappers, merely hidden. Going from pages 2 and 3 to
    // pages 3 and 4 hides those of 2, shows those of 3 again and wraps only 4.
    HideAll();
    for (const PagePlacement& placement : GetView().GetPlacements()) {
        // Skips a placement that does not fit the document's present page count.
        if (placement.pageIndex < 0 || placement.pageIndex >= engine->GetPageCount())
            continue;
        Page* page = engine->GetPage(placement.pageIndex);
        if (!page || ShowPageWrappers(placement.pageIndex))
            continue;
        AnnotationsManager& store = page->GetAnnotationsManager();
        // The render thread is still reading the store: the build after its rendering wraps it.
        if (!store.IsLoaded())
            continue;
        wrapPage(page, placement, store);
    }
    return OnWrappersBuilt();
}

// ---- GUIMarkupAnnotationsManager ----

bool GUIMarkupAnnotationsManager::BuildWrappers()
{
    return BuildPageWrappers([this](Page* page, const PagePlacement& placement, AnnotationsManager& store) {
        // The local vector holds its own shared pointers, so the loop does not depend on the
        // store's list while wrappers are made.
        const std::vector<std::shared_ptr<MarkupAnnotation>> markups = store.GetMarkupAnnotations();
        for (const std::shared_ptr<MarkupAnnotation>& markup : markups) {
            if (!markup || markup->GetType() != m_typeCode)
                continue;
            // Each markup gets its own AppendShown call, so one that cannot be wrapped does not
            // end the loop.
            AppendShown([&] {
                std::unique_ptr<GUIMarkupAnnotation> wrapper =
                    MakeMarkupWrapper(markup, page, placement, &GetView());
                wrapper->SetPopupsShown(true);
                return wrapper;
            });
        }
    });
}

void GUIMarkupAnnotationsManager::UpdatePlacements()
{
    // Placements come first; afterwards the popups of wrappers on pages no longer laid out are
    // released.
    GUIAnnotationsManager::UpdatePlacements();
    for (const auto& wrapper : GetWrappers())
        if (auto* markup = dynamic_cast<GUIMarkupAnnotation*>(wrapper.get()); markup && !markup->IsVisible())
            markup->ReleasePopup();
}

void GUIMarkupAnnotationsManager::SetPopupsShown(bool shown)
{
    for (const auto& wrapper : GetWrappers()) {
        auto* markup = dynamic_cast<GUIMarkupAnnotation*>(wrapper.get());
        if (!markup)
            continue;
        // The flag is set before the layout is updated, so that the popup is laid out by its new
        // state. Hidden wrappers take the flag as well.
        markup->SetPopupsShown(shown);
        if (MarkupDialogStoreItem* item = markup->GetPopupItem())
            item->popup->UpdateLayout();
    }
}

void GUIMarkupAnnotationsManager::PaintConnectors(Canvas& canvas)
{
    // Unlike ForEachVisible this makes no test against the client area, so an annotation scrolled
    // out of the window still has its connector drawn.
    for (const auto& wrapper : GetWrappers())
        if (auto* markup = dynamic_cast<GUIMarkupAnnotation*>(wrapper.get());
            markup && markup->IsVisible() && markup->IsShown())
            markup->DrawConnector(canvas);
}

GUIMarkupAnnotation* GUIMarkupAnnotationsManager::FindWrapper(const Annotation* annotation) const
{
    // Matches by address, hidden wrappers included. The null test matters: without it a null
    // argument would match a wrapper that has no annotation.
    for (const auto& wrapper : GetWrappers())
        if (annotation && wrapper->GetAnnotation() == annotation)
            return dynamic_cast<GUIMarkupAnnotation*>(wrapper.get());
    return nullptr;
}

// The type code passed here, as in the constructors below, decides which markups of a page's store
// BuildWrappers wraps; the others are left to the managers of their own type.
GUITextAnnotationsManager::GUITextAnnotationsManager(WrapperHost& view)
    : MarkupManagerFor(Annotation::kText, view)
{
}

GUITextMarkupAnnotationsManager::GUITextMarkupAnnotationsManager(WrapperHost& view)
    : MarkupManagerFor(Annotation::kTextMarkup, view)
{
}

GUIStampAnnotationsManager::GUIStampAnnotationsManager(WrapperHost& view)
    : MarkupManagerFor(Annotation::kStamp, view)
{
}

GUIInkAnnotationsManager::GUIInkAnnotationsManager(WrapperHost& view)
    : MarkupManagerFor(Annotation::kInk, view)
{
}

} // namespace Zelk::Gui
