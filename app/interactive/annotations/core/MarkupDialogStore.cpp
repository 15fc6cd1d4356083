#include "app/interactive/annotations/core/MarkupDialogStore.h"

#include "app/commands/core/services/PDFDocument.h"
#include "app/interactive/annotations/core/GUIMarkupAnnotation.h"
#include "app/interactive/annotations/core/WrapperHost.h"
#include "app/shell/core/UserIdentity.h"
#include "engine/content/colour/Color.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/annotations/AnnotationActions.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/annotations/PopupAnnotation.h"

namespace Zelk::Gui {

// ---- MarkupPopup ----

MarkupPopup::MarkupPopup(WrapperHost& view, const WindowFactory& makeWindow)
    : m_view(view), m_window(makeWindow(*this))
{
    m_window->Show(false);
}

MarkupPopup::~MarkupPopup() = default;

void MarkupPopup::AttachAnnotation(GUIMarkupAnnotation& wrapper)
{
    m_outsideView = false;
    m_keepInsideView = false;
    m_hoverSelected = false;
    m_dragStartRect.reset();
    m_wrapper = &wrapper;
    LoadText();
    const Annotation* annotation = wrapper.GetAnnotation();
    const std::shared_ptr<Color> colour = annotation ? annotation->GetColor() : nullptr;
    SetColor(colour ? PopupColorOfArgb(colour->ToARGB(0.5f)) : kDefaultPopupColor);
    m_window->SetReadOnly(!m_view.MayChangeAnnotations(false));
}

void MarkupPopup::DetachAnnotation()
{
    m_wrapper = nullptr;
    m_dragStartRect.reset();
}

void MarkupPopup::LoadText()
{
    const Annotation* annotation = m_wrapper ? m_wrapper->GetAnnotation() : nullptr;
    m_window->LoadText(annotation ? annotation->GetContents().Str() : std::u16string());
}

void MarkupPopup::SetColor(uint32_t colorRef)
{
    m_color = colorRef & 0x00FFFFFFu;
    m_window->SetColour(m_color);
}

bool MarkupPopup::ComputePopupRect(WindowRect& screen)
{
    const PopupAnnotation* popup = m_wrapper ? m_wrapper->GetPopup() : nullptr;
    if (!popup) {
        screen = m_window->GetScreenRect();
        return false;
    }
    const PopupScreenRect placed = Gui::ComputePopupRect(
        PopupRectInView(m_wrapper->GetPageToViewMatrix(), popup->GetRect()), m_view.GetClientRect(),
        m_view.GetScreenOrigin(), GetMargin(), m_keepInsideView);
    screen = placed.screen;
    if (m_keepInsideView)
        StorePopupRect(screen);
    return placed.inside;
}

void MarkupPopup::StorePopupRect(const WindowRect& screen)
{
    App::PDFDocument* document = m_view.GetDocument();
    PopupAnnotation* popup = m_wrapper ? m_wrapper->GetPopup() : nullptr;
    if (!document || !document->IsLoaded() || !popup)
        return;
    popup->SetRect(PopupRectOnPage(m_wrapper->GetPageToViewMatrix(), screen, m_view.GetScreenOrigin()));
    document->SetModifiedFlag(true);
    if (BasePage* page = m_wrapper->GetPage()) {
        page->GetAnnotationsManager().SetModified(true);
        page->SetModified(true);
    }
}

void MarkupPopup::UpdateLayout()
{
    if (!m_wrapper) {
        m_window->Show(false);
        return;
    }
    WindowRect screen;
    m_outsideView = !ComputePopupRect(screen);
    m_keepInsideView = false;
    m_wrapper->SetDirty(false);
    m_window->Place(screen);
    const PopupAnnotation* popup = m_wrapper->GetPopup();
    m_window->Show(popup && popup->IsOpen() && !m_wrapper->IsAnnotationDeleted() && !m_outsideView &&
                   m_wrapper->ArePopupsShown() && !m_view.AreCommentsHidden());
}

PopupCaption MarkupPopup::GetCaption() const
{
    const MarkupAnnotation* markup = m_wrapper ? m_wrapper->GetMarkupAnnotation() : nullptr;
    return markup ? CaptionOf(*markup) : PopupCaption{};
}

void MarkupPopup::OnTextChanged(const std::u16string& text)
{
    App::PDFDocument* document = m_view.GetDocument();
    MarkupAnnotation* markup = m_wrapper ? m_wrapper->GetMarkupAnnotation() : nullptr;
    if (!document || !document->IsLoaded() || !markup ||
        !StorePopupText(*markup, CUString(text), App::GetCurrentUserName()))
        return;
    document->SetModifiedFlag(true);
    if (BasePage* page = m_wrapper->GetPage()) {
        page->GetAnnotationsManager().SetModified(true);
        page->SetModified(true);
    }
}

bool MarkupPopup::BeginMove()
{
    const PopupAnnotation* popup = m_wrapper ? m_wrapper->GetPopup() : nullptr;
    if (!popup || !m_view.MayChangeAnnotations(true))
        return false;
    m_dragStartRect = popup->GetRect();
    Select(true);
    return true;
}

bool MarkupPopup::BeginResize()
{
    return m_wrapper && m_wrapper->GetPopup() && m_view.MayChangeAnnotations(true);
}

void MarkupPopup::MoveTo(const WindowRect& screen)
{
    if (!m_wrapper)
        return;
    StorePopupRect(screen);
    m_keepInsideView = true;
    m_view.Update();
    // A relayout that left the wrapper where it was does not place it: the window follows here.
    if (m_keepInsideView && m_wrapper)
        UpdateLayout();
}

void MarkupPopup::EndMove()
{
    if (!m_dragStartRect)
        return;
    const Rectangle before = *m_dragStartRect;
    m_dragStartRect.reset();
    PopupAnnotation* popup = m_wrapper ? m_wrapper->GetPopup() : nullptr;
    if (!popup || popup->GetRect() == before)
        return;
    if (UndoHistory* record = m_view.GetEditRecord())
        record->Push(
            std::make_unique<CMove_Annotation_Action>(false, m_wrapper->GetPageIndex(), *popup, before));
    if (BasePage* page = m_wrapper->GetPage())
        page->SetModified(true);
}

void MarkupPopup::OnActivate(bool active)
{
    m_window->SetTranslucent(!active || !m_wrapper);
    Select(active);
}

void MarkupPopup::OnPointerOver()
{
    if (!m_wrapper || m_hoverSelected || m_wrapper->GetAnnotation()->GetType() != Annotation::kTextMarkup)
        return;
    m_hoverSelected = true;
    Select(true);
}

void MarkupPopup::OnClose()
{
    if (m_wrapper && m_view.MayChangeAnnotations(true))
        m_wrapper->TogglePopup();
}

void MarkupPopup::Select(bool selected)
{
    if (!m_wrapper || m_wrapper->IsSelected() == selected)
        return;
    m_wrapper->SetSelected(selected);
    m_view.Invalidate();
}

// ---- MarkupDialogStore ----

void MarkupDialogStore::Create(WrapperHost& view, MarkupPopup::WindowFactory makeWindow)
{
    if (m_view)
        return;
    m_view = &view;
    m_makeWindow = std::move(makeWindow);
    for (size_t i = 0; i < kInitialPopups; ++i)
        m_items.push_back(MakeItem());
}

std::shared_ptr<MarkupDialogStoreItem> MarkupDialogStore::MakeItem()
{
    auto item = std::make_shared<MarkupDialogStoreItem>();
    item->popup = std::make_unique<MarkupPopup>(*m_view, m_makeWindow);
    return item;
}

std::shared_ptr<MarkupDialogStoreItem> MarkupDialogStore::Acquire()
{
    if (!m_view)
        return nullptr;
    for (const auto& item : m_items)
        if (item->free) {
            item->free = false;
            return item;
        }
    m_items.push_back(MakeItem());
    m_items.back()->free = false;
    return m_items.back();
}

} // namespace Zelk::Gui
