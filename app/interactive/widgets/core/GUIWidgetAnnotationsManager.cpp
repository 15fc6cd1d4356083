/*
 * Builds one view's form widget wrappers and routes pointer, key and clipboard input to them.
 * BuildWrappers fills the list kept by the base class, the pointer handlers pick a wrapper from it
 * through Candidate, and a press makes that wrapper m_focused by way of SetFocusedWidget; keys
 * then go to m_focused alone. The input handlers open a Dispatch, whose depth tells ResetWrappers
 * whether dropping the list must wait until the handler has returned. m_focused only borrows from
 * the list, so it has to be cleared before its wrapper goes.
 */
#include "app/interactive/widgets/core/GUIWidgetAnnotationsManager.h"

#include <algorithm>

#include "app/interactive/annotations/core/WrapperHost.h"
#include "app/interactive/widgets/core/GUIButtonWidgetAnnotation.h"
#include "app/interactive/widgets/core/GUIChoiceWidgetAnnotation.h"
#include "app/interactive/widgets/core/GUISignatureWidgetAnnotation.h"
#include "app/interactive/widgets/core/GUITextWidgetAnnotation.h"
#include "app/interactive/widgets/core/WidgetHost.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/ButtonWidgetAnnotation.h"
#include "engine/interactive/widgets/ChoiceWidgetAnnotation.h"
#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"
#include "engine/interactive/widgets/TextWidgetAnnotation.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk::Gui {

namespace {

// Depth-first search that stops at the first fillable terminal field; a root counts as depth 0.
bool IsFillable(const FormField& field, int32_t depth)
{
    // The loader keeps field trees within this depth.
    if (depth > FieldLoader::kMaxDepth)
        return false;
    // A field with kids is judged by its kids alone: its own kind and read-only flag are not
    // looked at, and null kids are skipped.
    if (!field.GetKids().empty())
        return std::any_of(field.GetKids().begin(), field.GetKids().end(),
                           [depth](const auto& kid) { return kid && IsFillable(*kid, depth + 1); });
    return field.GetKind() != FormField::kSignature && field.GetKind() != FormField::kPlain &&
           (field.GetFlags() & FieldFlags::kReadOnly) == 0;
}

} // namespace

// An empty form, or one whose fields are all read-only, plain or signature fields, gives false.
bool HasFillableFields(const AcroForm& form)
{
    return std::any_of(form.GetRootFields().begin(), form.GetRootFields().end(),
                       [](const auto& field) { return field && IsFillable(*field, 0); });
}

// Dispatches nest. A press takes the depth to 1 in OnLButtonDown, to 2 and back in its
// OnMouseMove, and to 2 and back again in SetFocusedWidget. A drop asked for at any of these
// points runs only when the depth returns to 0, so a widget pointer held by an outer handler stays
// valid across the inner calls.
class GUIWidgetAnnotationsManager::Dispatch
{
public:
    explicit Dispatch(GUIWidgetAnnotationsManager& manager) : m_manager(manager) { ++m_manager.m_depth; }
    ~Dispatch()
    {
        // The flag is cleared before the reset because ResetWrappers may open a Dispatch of its
        // own for the blur; with the flag still set, that one's end would start the same drop
        // again.
        if (--m_manager.m_depth == 0 && m_manager.m_dropPending) {
            m_manager.m_dropPending = false;
            m_manager.ResetWrappers(true);
        }
    }
    // A copy would lower the depth at its end without having raised it, so copying is ruled out.
    Dispatch(const Dispatch&) = delete;
    Dispatch& operator=(const Dispatch&) = delete;

private:
    GUIWidgetAnnotationsManager& m_manager;
};

GUIWidgetAnnotationsManager::GUIWidgetAnnotationsManager(WrapperHost& view) : GUIAnnotationsManager(view) {}

GUIWidgetAnnotationsManager::~GUIWidgetAnnotationsManager()
{
    // The focus is forgotten without OnBlur, so no value is committed and no blur event runs while
    // the manager is being destroyed.
    m_focused = nullptr;
}

std::unique_ptr<GUIWidgetAnnotation>
GUIWidgetAnnotationsManager::MakeWrapper(const std::shared_ptr<WidgetAnnotation>& widget, BasePage* page,
                                         WrapperHost* view)
{
    if (!widget)
        return nullptr;
    // The field decides the kind, but the widget object must also be of the matching class. When
    // the cast fails, the case breaks out to the base wrapper at the end, so a non-null widget
    // still gets a wrapper.
    switch (GUIWidgetAnnotation::KindOf(*widget)) {
    case GUIWidgetAnnotation::kText:
        if (auto text = std::dynamic_pointer_cast<TextWidgetAnnotation>(widget))
            return std::make_unique<GUITextWidgetAnnotation>(std::move(text), page, view);
        break;
    case GUIWidgetAnnotation::kPushButton:
    case GUIWidgetAnnotation::kCheckBox:
    case GUIWidgetAnnotation::kRadioButton:
        if (auto button = std::dynamic_pointer_cast<ButtonWidgetAnnotation>(widget))
            return std::make_unique<GUIButtonWidgetAnnotation>(std::move(button), page, view);
        break;
    case GUIWidgetAnnotation::kListBox:
    case GUIWidgetAnnotation::kComboBox:
        if (auto choice = std::dynamic_pointer_cast<ChoiceWidgetAnnotation>(widget))
            return std::make_unique<GUIChoiceWidgetAnnotation>(std::move(choice), page, view);
        break;
    case GUIWidgetAnnotation::kSignature:
        if (auto signature = std::dynamic_pointer_cast<SignatureWidgetAnnotation>(widget))
            return std::make_unique<GUISignatureWidgetAnnotation>(std::move(signature), page, view);
        break;
    default:
        break;
    }
    return std::make_unique<GUIWidgetAnnotation>(widget, page, view);
}

GUIWidgetAnnotation* GUIWidgetAnnotationsManager::WidgetAt(size_t index) const
{
    // The cast is unchecked: the index must be below the list's size and the entry must be a
    // GUIWidgetAnnotation.
    return static_cast<GUIWidgetAnnotation*>(GetWrappers()[index].get());
}

GUIWidgetAnnotation* GUIWidgetAnnotationsManager::FindWrapper(const WidgetAnnotation* widget) const
{
    // Matches by the widget's address, not by its field or name, so two widgets of one field each
    // find their own wrapper.
    for (size_t i = 0; i < GetWrappers().size(); ++i)
        if (GetWrappers()[i]->GetAnnotation() == widget)
            return WidgetAt(i);
    return nullptr;
}

bool GUIWidgetAnnotationsManager::BuildWrappers()
{
    Document* engine = LoadedEngineDocument();
    if (!engine)
        return false;
    // Everything is hidden first and then shown again page by page, so wrappers of pages no longer
    // laid out stay hidden. A page for which ShowPageWrappers answers true is not wrapped a second
    // time.
    HideAll();
    for (const PagePlacement& placement : GetView().GetPlacements()) {
        if (placement.pageIndex < 0 || placement.pageIndex >= engine->GetPageCount())
            continue;
        Page* page = engine->GetPage(placement.pageIndex);
        if (!page || ShowPageWrappers(placement.pageIndex))
            continue;
        AnnotationsManager& store = page->GetAnnotationsManager();
        // The render thread is still reading the store: the build after its rendering wraps it.
        if (!store.IsLoaded())
            continue;
        // The loop walks its own vector with a share of each widget, so a change to the store
        // while wrappers are made cannot upset the iteration.
        const std::vector<std::shared_ptr<WidgetAnnotation>> widgets = store.GetWidgetAnnotations();
        for (const std::shared_ptr<WidgetAnnotation>& widget : widgets) {
            // The try block is inside the loop so that a failure costs one widget only. Append
            // comes last, so a wrapper whose placement throws is destroyed and never listed.
            try {
                std::unique_ptr<GUIWidgetAnnotation> wrapper = MakeWrapper(widget, page, &GetView());
                if (!wrapper)
                    continue;
                wrapper->SetPlacement(placement);
                wrapper->SetHighlighted(m_highlightOn);
                Append(std::move(wrapper));
            } catch (const CZelk_Exception&) {
                // This widget cannot be shown; the others of the page still are.
            }
        }
    }
    return OnWrappersBuilt();
}

GUIAnnotation* GUIWidgetAnnotationsManager::AddAnnotation(std::unique_ptr<GUIAnnotation> wrapper)
{
    GUIAnnotation* added = GUIAnnotationsManager::AddAnnotation(std::move(wrapper));
    // A wrapper added while the highlight is on must take the tint at once, since
    // ToggleFieldHighlight reaches only those already listed.
    if (auto* widget = dynamic_cast<GUIWidgetAnnotation*>(added))
        widget->SetHighlighted(m_highlightOn);
    return added;
}

GUIWidgetAnnotation* GUIWidgetAnnotationsManager::AddWrapper(std::unique_ptr<GUIWidgetAnnotation> wrapper,
                                                             int32_t pageIndex)
{
    // The plain pointer is taken before ownership moves into the list; it stays usable only as
    // long as the list keeps the wrapper.
    GUIWidgetAnnotation* added = wrapper.get();
    if (!added)
        return nullptr;
    added->PlaceOnPage(pageIndex);
    added->SetHighlighted(m_highlightOn);
    Append(std::move(wrapper));
    return added;
}

bool GUIWidgetAnnotationsManager::HasPendingFormat() const
{
    for (size_t i = 0; i < GetWrappers().size(); ++i) {
        const GUIWidgetAnnotation* widget = WidgetAt(i);
        // The focused widget is left out because its text may be under edit. Counting it would
        // keep the answer true for as long as it has the focus.
        if (widget->IsVisible() && widget != m_focused && widget->GetWidget().IsFormatPending())
            return true;
    }
    return false;
}

void GUIWidgetAnnotationsManager::FormatPending()
{
    Dispatch dispatch(*this);
    // The size is read anew on each turn because Format scripts may add wrappers, and the loop
    // stops as soon as a script has asked for a drop, since the remaining wrappers are about to
    // go.
    for (size_t i = 0; i < GetWrappers().size() && !m_dropPending; ++i)
        if (WidgetAt(i)->IsVisible())
            WidgetAt(i)->FormatIfPending();
}

void GUIWidgetAnnotationsManager::Forget(GUIAnnotation* wrapper)
{
    // Keeps m_focused from pointing at a wrapper that is leaving. No OnBlur is sent, so nothing is
    // committed here.
    if (m_focused == wrapper)
        m_focused = nullptr;
}

void GUIWidgetAnnotationsManager::ResetWrappers(bool clear)
{
    // Inside an event the clearing reset is only noted, and the base does the non-clearing one
    // now. The full reset, with its blur, comes from the last Dispatch to end.
    if (clear && m_depth > 0) {
        // Dropped when the outermost event of this manager ends.
        m_dropPending = true;
        GUIAnnotationsManager::ResetWrappers(false);
        return;
    }
    // m_focused is emptied before OnBlur so that scripts run by the blur see no focused widget and
    // cannot blur it twice. The Dispatch keeps the wrapper alive during the call; a drop requested
    // meanwhile runs when this block closes, before the reset below.
    if (clear && m_focused) {
        Dispatch dispatch(*this);
        GUIWidgetAnnotation* focused = m_focused;
        m_focused = nullptr;
        focused->OnBlur();
    }
    GUIAnnotationsManager::ResetWrappers(clear);
}

void GUIWidgetAnnotationsManager::DropAll()
{
    // Calls the base directly, passing by both the blur and the m_depth check of the override, so
    // the wrappers go immediately. It must therefore not be called from within one of their
    // events.
    m_focused = nullptr;
    m_buttonPressed = false;
    m_dropPending = false;
    GUIAnnotationsManager::ResetWrappers(true);
}

// ---- Painting ----

void GUIWidgetAnnotationsManager::ForEachVisible(Canvas& canvas)
{
    for (size_t i = 0; i < GetWrappers().size(); ++i) {
        GUIWidgetAnnotation* widget = WidgetAt(i);
        if (widget != m_focused && widget->IsVisible() && widget->IsShown())
            widget->Paint(canvas);
    }
    if (!m_focused || !m_focused->IsVisible() || !m_focused->IsShown())
        return;
    m_focused->Paint(canvas);
    Point top;
    Point bottom;
    // The caret's ends are in page space, so the line is drawn through the focused widget's
    // page-to-view matrix.
    if (m_focused->GetCaretPoints(top, bottom)) {
        const Pen pen(kCaretColour, 1.0f);
        canvas.StrokeLine(top, bottom, pen, m_focused->GetPageToViewMatrix());
    }
}

// ---- Pointer ----

GUIWidgetAnnotation* GUIWidgetAnnotationsManager::Candidate(const Point& point, int32_t pageIndex) const
{
    // The search does not stop at the first hit: later wrappers are painted over earlier ones, so
    // the last hit is the one seen. If entries 2 and 5 both contain the point, 5 is returned.
    GUIWidgetAnnotation* found = nullptr;
    for (size_t i = 0; i < GetWrappers().size(); ++i) {
        GUIWidgetAnnotation* widget = WidgetAt(i);
        if (widget->GetPageIndex() == pageIndex && widget->IsVisible() && widget->IsShown() &&
            widget->HitTest(point))
            found = widget;
    }
    return found;
}

int32_t GUIWidgetAnnotationsManager::OnLButtonDown(const Point& point, int32_t pageIndex)
{
    Dispatch dispatch(*this);
    // The press is where the pointer is: the widget there is entered first, as a move would, since
    // the toolkit may fold the moves before a press into fewer (or none).
    OnMouseMove(point, pageIndex, false);
    // Looked up only after the move, whose enter and exit events can run scripts that hide or
    // change widgets. The move is passed as button up because OnMouseMove refuses to enter a
    // widget during a drag, and an unentered widget gets no press.
    GUIWidgetAnnotation* widget = Candidate(point, pageIndex);
    // The focused widget keeps a press on what it shows beyond its Rect (an open list).
    if (m_focused && m_focused->GetPageIndex() == pageIndex && m_focused->HitTest(point))
        widget = m_focused;
    if (widget && !widget->IsReadOnly() && (widget->IsHovered() || widget == m_focused)) {
        // OnMouseDown runs before the focus changes, so it precedes the old widget's OnBlur and
        // this widget's own OnFocus. A press on the widget already focused skips the focus change
        // and so commits nothing.
        const int32_t cursor = widget->OnMouseDown(point);
        if (widget != m_focused)
            SetFocusedWidget(widget);
        m_buttonPressed = true;
        return cursor;
    }
    // A press on empty page area or on a read-only widget ends up here and takes the focus away,
    // which commits what was being edited.
    if (m_focused) {
        SetFocusedWidget(nullptr);
        GetView().Invalidate();
    }
    return -1;
}

int32_t GUIWidgetAnnotationsManager::OnLButtonUp(const Point& point, int32_t)
{
    Dispatch dispatch(*this);
    if (!m_buttonPressed || !m_focused)
        return -1;
    m_buttonPressed = false;
    // The release goes to the focused widget wherever the pointer is now; the widget gets the
    // point and can tell for itself whether it lies inside.
    const int32_t cursor = m_focused->OnMouseUp(point, true);
    GetView().Invalidate();
    return cursor;
}

void GUIWidgetAnnotationsManager::ShowTip(GUIWidgetAnnotation& widget, const Point& point)
{
    const std::shared_ptr<FormField> field = widget.GetField();
    if (!field || field->GetAlternateName().IsEmpty())
        return;
    GetView().ShowToolTip(widget.GetViewRect(), GetView().PagePointToClient(point, widget.GetPlacement()),
                          std::u16string(), field->GetAlternateName().Str());
}

int32_t GUIWidgetAnnotationsManager::OnMouseMove(const Point& point, int32_t pageIndex, bool buttonDown)
{
    Dispatch dispatch(*this);
    // A drag that started inside the focused widget goes on there.
    if (m_focused && m_buttonPressed && buttonDown)
        return m_focused->OnMouseMoveInside(point, true);
    GUIWidgetAnnotation* candidate = Candidate(point, pageIndex);
    // Exits are sent before the enter below, and to hovered widgets of any page, so moving to
    // another page also ends the hover on the first.
    for (size_t i = 0; i < GetWrappers().size(); ++i) {
        GUIWidgetAnnotation* widget = WidgetAt(i);
        if (widget != candidate && widget->IsHovered()) {
            widget->OnMouseExit();
            GetView().InvalidateRect(widget->GetViewRect());
        }
    }
    if (!candidate || candidate->IsReadOnly())
        return -1;
    if (candidate->IsHovered())
        return candidate->OnMouseMoveInside(point, buttonDown);
    // A drag entering a widget does not enter it.
    if (buttonDown)
        return -1;
    const int32_t cursor = candidate->OnMouseEnter();
    GetView().InvalidateRect(candidate->GetViewRect());
    ShowTip(*candidate, point);
    return cursor;
}

// ---- Focus ----

void GUIWidgetAnnotationsManager::SetFocusedWidget(GUIWidgetAnnotation* widget)
{
    Dispatch dispatch(*this);
    if (GUIWidgetAnnotation* old = m_focused) {
        // Cleared before OnBlur so that a nested call made by the blur's scripts does not blur the
        // same widget again. Passing the widget that already has the focus blurs it and then
        // focuses it anew.
        m_focused = nullptr;
        old->OnBlur();
        GetView().InvalidateRect(old->GetViewRect());
    }
    // The blur's scripts may have dropped the wrappers: only one still listed takes the focus.
    const bool listed = widget && std::any_of(GetWrappers().begin(), GetWrappers().end(),
                                              [widget](const auto& held) { return held.get() == widget; });
    if (!listed)
        return;
    m_focused = widget;
    widget->OnFocus();
    if (auto* host = dynamic_cast<WidgetHost*>(&GetView())) {
        Rectangle rect = widget->GetRect();
        // Normalizing orders the corners, so x1 and y2 give the left end of the upper edge in page
        // space, where y grows upwards.
        rect.Normalize();
        host->ScrollToPagePoint(widget->GetPageIndex(), Point{rect.x1, rect.y2});
    }
    GetView().Invalidate();
}

bool GUIWidgetAnnotationsManager::MoveFocus(bool forward)
{
    if (!m_focused)
        return false;
    std::vector<GUIWidgetAnnotation*> focusable;
    // The focused widget is kept in the list even if it has meanwhile become read-only or hidden;
    // otherwise the find below would miss it and there would be no position to move from.
    for (size_t i = 0; i < GetWrappers().size(); ++i)
        if (WidgetAt(i)->IsFocusable() || WidgetAt(i) == m_focused)
            focusable.push_back(WidgetAt(i));
    const auto at = std::find(focusable.begin(), focusable.end(), m_focused);
    const size_t index = static_cast<size_t>(at - focusable.begin());
    const size_t count = focusable.size();
    // Adding count before subtracting keeps the unsigned index from passing below zero. With 4
    // widgets, forward from 3 gives 4 % 4 = 0 and back from 0 gives 3 % 4 = 3. With one widget,
    // the focus returns to it after a blur.
    const size_t next = forward ? (index + 1) % count : (index + count - 1) % count;
    SetFocusedWidget(focusable[next]);
    return true;
}

bool GUIWidgetAnnotationsManager::FocusNext()
{
    return MoveFocus(true);
}

bool GUIWidgetAnnotationsManager::FocusPrevious()
{
    return MoveFocus(false);
}

// ---- Keys and commands ----

bool GUIWidgetAnnotationsManager::OnKeyDown(const WidgetKey& key)
{
    Dispatch dispatch(*this);
    // Code 9 is Tab. It is handled here and not offered to the widget, so a text field cannot
    // receive it as a key.
    if (key.code == 9)
        return key.shift ? FocusPrevious() : FocusNext();
    return m_focused && m_focused->OnKeyDown(key);
}

bool GUIWidgetAnnotationsManager::OnKeyUp(const WidgetKey& key)
{
    Dispatch dispatch(*this);
    return m_focused && m_focused->OnKeyUp(key);
}

// A Tab character is reported as taken but not passed on; otherwise the widget that has just
// received the focus would get it as typed text.
bool GUIWidgetAnnotationsManager::OnChar(char32_t code, bool ctrl)
{
    Dispatch dispatch(*this);
    // Tab moved the focus at its key press.
    if (code == 9 && m_focused)
        return true;
    return m_focused && m_focused->OnChar(code, ctrl);
}

bool GUIWidgetAnnotationsManager::Copy()
{
    Dispatch dispatch(*this);
    return m_focused && m_focused->Copy();
}

bool GUIWidgetAnnotationsManager::Cut()
{
    Dispatch dispatch(*this);
    return m_focused && m_focused->Cut();
}

bool GUIWidgetAnnotationsManager::Paste()
{
    Dispatch dispatch(*this);
    return m_focused && m_focused->Paste();
}

namespace {

// Null gives false, which lets Undo and Redo use m_focused right after the test. Buttons,
// signatures and widgets of no known kind are refused before their own Undo or Redo is asked.
bool KeepsHistory(const GUIWidgetAnnotation* widget)
{
    if (!widget)
        return false;
    const int32_t kind = widget->GetWidgetKind();
    return kind == GUIWidgetAnnotation::kText || kind == GUIWidgetAnnotation::kListBox ||
           kind == GUIWidgetAnnotation::kComboBox;
}

} // namespace

bool GUIWidgetAnnotationsManager::Undo()
{
    Dispatch dispatch(*this);
    return KeepsHistory(m_focused) && m_focused->Undo();
}

bool GUIWidgetAnnotationsManager::Redo()
{
    Dispatch dispatch(*this);
    return KeepsHistory(m_focused) && m_focused->Redo();
}

bool GUIWidgetAnnotationsManager::HasFocusedSelection() const
{
    return m_focused && m_focused->HasSelection();
}

// ---- Highlight and radio groups ----

void GUIWidgetAnnotationsManager::ToggleFieldHighlight()
{
    // The state is kept in the manager as well as in the wrappers, so that wrappers made later
    // start with the same tint.
    m_highlightOn = !m_highlightOn;
    for (size_t i = 0; i < GetWrappers().size(); ++i)
        WidgetAt(i)->SetHighlighted(m_highlightOn);
    GetView().Invalidate();
}

std::shared_ptr<FormField> GUIWidgetAnnotationsManager::GetRadioGroup() const
{
    // The group is held weakly, so this manager does not keep the field alive; once the field is
    // gone the answer is null, as for a group not yet started.
    return m_radioGroup.lock();
}

void GUIWidgetAnnotationsManager::EndRadioGroup()
{
    // Both are reset together: NextRadioState raises the count before returning it, so from 0 the
    // next group's first button gets state 1.
    m_radioGroup.reset();
    m_radioCount = 0;
}

} // namespace Zelk::Gui
