/*
 * Turns pointer and focus events on a form widget into script events, and carries a field's value
 * from an edit through the scripts into the field. Event methods fill a FormEvent and dispatch it
 * through the view; OnKeystroke and OnValidate report whether the scripts accept. A subclass asks
 * those two first and then calls CommitValue, which records the change for undo, stores it,
 * recalculates and refreshes the shown text. The hover and focus flags set by the events steer
 * painting, and focus also holds back pending formatting. Field, view and host can each be absent,
 * and the methods then fall back to a neutral answer or do nothing.
 */
#include "app/interactive/widgets/core/GUIWidgetAnnotation.h"

#include <cmath>
#include <mutex>

#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/interactive/widgets/core/FormEvents.h"
#include "app/interactive/widgets/core/WidgetHost.h"
#include "app/operations/core/DocumentCore.h"
#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/forms/FormFieldChangeAction.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"

namespace Zelk::Gui {

// The base class is initialised first and gets a copy of the pointer before it is moved into
// m_widget. The built size is read through m_widget, so that member has to stay declared ahead of
// m_builtSize.
GUIWidgetAnnotation::GUIWidgetAnnotation(std::shared_ptr<WidgetAnnotation> widget, BasePage* page,
                                         WrapperHost* view)
    : GUIAnnotation(widget, page, PagePlacement{}, view), m_widget(std::move(widget)),
      m_builtSize(m_widget->GetRect().GetSize())
{
}

GUIWidgetAnnotation::~GUIWidgetAnnotation() = default;

int32_t GUIWidgetAnnotation::KindOf(const WidgetAnnotation& widget)
{
    const std::shared_ptr<FormField> field = widget.GetField();
    if (!field)
        return kOther;
    // Flags are tested in order of precedence: a button with both the push-button and radio flags
    // is a push button, and one with neither is a check box.
    const uint32_t flags = field->GetFlags();
    switch (field->GetKind()) {
    case FormField::kText:
        return kText;
    case FormField::kButton:
        if (flags & FieldFlags::kPushButton)
            return kPushButton;
        return (flags & FieldFlags::kRadio) ? kRadioButton : kCheckBox;
    case FormField::kChoice:
        return (flags & FieldFlags::kCombo) ? kComboBox : kListBox;
    case FormField::kSignature:
        return kSignature;
    default:
        return kOther;
    }
}

std::shared_ptr<FormField> GUIWidgetAnnotation::GetField() const
{
    return m_widget->GetField();
}

std::u16string GUIWidgetAnnotation::GetFieldName() const
{
    const std::shared_ptr<FormField> field = GetField();
    return field ? field->GetDisplayName().Str() : std::u16string();
}

WidgetHost* GUIWidgetAnnotation::GetWidgetHost() const
{
    // Null both without a view and for a view that is no WidgetHost. Events then keep their
    // default modifier keys and Recalculate does nothing.
    return dynamic_cast<WidgetHost*>(GetView());
}

void GUIWidgetAnnotation::SetPlacement(const PagePlacement& placement)
{
    if (BasePage* page = PageOfPlacement(GetView(), placement))
        StorePlacement(page, placement);
}

void GUIWidgetAnnotation::PlaceOnPage(int32_t pageIndex)
{
    WrapperHost* view = GetView();
    if (!view)
        return;
    // The view's own placement is preferred because it can hold more than the page index. The
    // fallback below fills in the index alone.
    for (const PagePlacement& placement : view->GetPlacements())
        if (placement.pageIndex == pageIndex) {
            SetPlacement(placement);
            return;
        }
    PagePlacement placement;
    placement.pageIndex = pageIndex;
    if (BasePage* page = PageOfPlacement(view, placement))
        StorePlacement(page, placement);
}

void GUIWidgetAnnotation::FormatIfPending()
{
    // A focused widget keeps its pending mark, so the raw text being edited is not replaced; a
    // call after the blur does the formatting.
    if (!m_widget->IsFormatPending() || m_focused)
        return;
    ShowFieldValue();
    m_widget->SetFormatPending(false);
}

bool GUIWidgetAnnotation::Remove()
{
    // The manager is given a raw pointer, and m_widget keeps the widget alive during the call.
    // Without a page nothing is deleted and the result is false.
    BasePage* page = GetPage();
    return page && page->GetAnnotationsManager().DeleteWidgetAnnotation(m_widget.get());
}

void GUIWidgetAnnotation::SetRect(const Rectangle& rect)
{
    m_widget->SetRect(rect);
    // A step of exactly kRebuildStep counts, also where the sizes' floats fall a little short.
    constexpr float kSlack = 1e-4f;
    // The comparison is with the size last built, not last set, so small resizes add up. With
    // steps of 0.4 kRebuildStep in width, the first two (0.4, 0.8) only store the rectangle and
    // the third (1.2) rebuilds. A pure move does not rebuild.
    const bool resized = std::fabs(rect.Width() - m_builtSize.width) >= kRebuildStep - kSlack ||
                         std::fabs(rect.Height() - m_builtSize.height) >= kRebuildStep - kSlack;
    if (!resized)
        return;
    m_builtSize = rect.GetSize();
    m_widget->BuildAppearance();
    m_widget->SetModified(true);
}

bool GUIWidgetAnnotation::IsReadOnly() const
{
    const std::shared_ptr<FormField> field = GetField();
    // A widget without a field counts as read-only, which also makes it unfocusable and leaves it
    // untinted.
    return !field || (field->GetFlags() & FieldFlags::kReadOnly) != 0;
}

bool GUIWidgetAnnotation::IsFocusable() const
{
    return IsVisible() && IsShown() && !IsReadOnly();
}

std::u16string GUIWidgetAnnotation::GetShownText() const
{
    const std::shared_ptr<FormField> field = GetField();
    return field ? field->GetValue().Str() : std::u16string();
}

// ---- Painting ----

void GUIWidgetAnnotation::PaintAppearance(Canvas& canvas)
{
    Draw(canvas);
    WrapperHost* view = GetView();
    // The outline goes over the appearance, and only outside select mode while the widget is
    // hovered or focused.
    if (view && view->GetMode() != App::kModeSelect && (m_hovered || m_focused)) {
        canvas.SaveState();
        CanvasStateGuard restore(&canvas);
        canvas.MatrixRef() = GetPageToViewMatrix() * canvas.GetMatrix();
        // Declared after the state guard, so the lock is released before the canvas state is
        // restored.
        std::lock_guard lock(AnnotationsManager::DrawingLock());
        m_widget->DrawOutline(canvas);
    }
}

void GUIWidgetAnnotation::Paint(Canvas& canvas)
{
    // The tint comes last and covers what a subclass adds in PaintAppearance, such as a text
    // widget's scroll bar.
    PaintAppearance(canvas);
    if (m_highlighted && !IsReadOnly() && IsShown())
        canvas.FillRectangle(m_widget->GetRect(), Brush(kTint), GetPageToViewMatrix());
}

// ---- Events ----

App::ScriptEventResult GUIWidgetAnnotation::FireWidgetEvent(int32_t trigger, const char16_t* name,
                                                            bool withValue, bool userInitiated)
{
    // The trigger indexes the array directly, so it must be one of the WidgetAdditionalActions
    // constants.
    const std::shared_ptr<PDFActionTree>& actions = m_widget->GetAdditionalActions().triggers[trigger];
    const std::shared_ptr<FormField> field = GetField();
    App::FormEvent event;
    event.name = name;
    event.target = field.get();
    if (WidgetHost* host = GetWidgetHost()) {
        event.modifier = host->IsControlDown();
        event.shift = host->IsShiftDown();
    }
    if (withValue && field)
        event.value = field->GetValue();
    // Without actions the event counts as accepted and hands back the value it would have carried,
    // so callers need no separate case.
    if (!HasActions(actions.get()))
        return {true, event.value.value_or(CUString()), {}, false};
    return DispatchFormEvent(GetView(), event, *actions, userInitiated);
}

int32_t GUIWidgetAnnotation::OnMouseEnter()
{
    m_hovered = true;
    FireWidgetEvent(WidgetAdditionalActions::kEnter, u"Mouse Enter", false);
    return kCursorHand;
}

int32_t GUIWidgetAnnotation::OnMouseExit()
{
    m_hovered = false;
    FireWidgetEvent(WidgetAdditionalActions::kExit, u"Mouse Exit", false);
    return -1;
}

int32_t GUIWidgetAnnotation::OnMouseDown(const Point&)
{
    FireWidgetEvent(WidgetAdditionalActions::kDown, u"Mouse Down", false);
    return kCursorHand;
}

int32_t GUIWidgetAnnotation::OnMouseUp(const Point&, bool byPointer)
{
    // The widget's Up action runs before its activation action, and both scripts see the same
    // event name.
    FireWidgetEvent(WidgetAdditionalActions::kUp, u"Mouse Up", false);
    // The activation action runs in the same event as the release; as the person's own only when
    // their pointer released it.
    if (const std::shared_ptr<PDFActionTree> action = m_widget->GetAction(); HasActions(action.get())) {
        App::FormEvent event;
        event.name = u"Mouse Up";
        // The event holds only a raw pointer to the field, so this local has to outlive the
        // dispatch.
        const std::shared_ptr<FormField> field = GetField();
        event.target = field.get();
        DispatchFormEvent(GetView(), event, *action, byPointer);
    }
    return kCursorHand;
}

int32_t GUIWidgetAnnotation::OnMouseMoveInside(const Point&, bool)
{
    return kCursorHand;
}

void GUIWidgetAnnotation::OnFocus()
{
    // Set before the scripts run, so that a FormatIfPending call made during them already leaves
    // this widget alone.
    m_focused = true;
    FireWidgetEvent(WidgetAdditionalActions::kFocus, u"Focus", true);
    if (BasePage* page = GetPage())
        page->SetModified(true);
}

void GUIWidgetAnnotation::OnBlur()
{
    m_focused = false;
    // The event carries the field's stored value, so scripts see edited text only if a subclass
    // has committed it beforehand.
    FireWidgetEvent(WidgetAdditionalActions::kBlur, u"Blur", true);
}

bool GUIWidgetAnnotation::OnKeystroke(CUString& change, bool willCommit, const CUString& value,
                                      int32_t selStart, int32_t selEnd)
{
    const std::shared_ptr<FormField> field = GetField();
    const std::shared_ptr<PDFActionTree> keystroke =
        field ? field->GetAdditionalActions().keystroke : nullptr;
    // No script means acceptance, with the change left as it came.
    if (!HasActions(keystroke.get()))
        return true;
    App::FormEvent event;
    event.name = u"Keystroke";
    event.target = field.get();
    // This is the text passed by the caller, which during editing can differ from the field's
    // stored value.
    event.value = value;
    event.change = change;
    event.willCommit = willCommit;
    event.selStart = selStart;
    event.selEnd = selEnd;
    if (WidgetHost* host = GetWidgetHost()) {
        event.modifier = host->IsControlDown();
        event.shift = host->IsShiftDown();
    }
    const App::ScriptEventResult result = DispatchFormEvent(GetView(), event, *keystroke, true);
    // The caller's change is replaced only on acceptance: if a script turns "a" into "A" and
    // accepts, the caller must insert "A". After a refusal it still holds "a".
    if (result.rc)
        change = result.change;
    return result.rc;
}

bool GUIWidgetAnnotation::OnValidate(const CUString& value)
{
    const std::shared_ptr<FormField> field = GetField();
    const std::shared_ptr<PDFActionTree> validate = field ? field->GetAdditionalActions().validate : nullptr;
    if (!HasActions(validate.get()))
        return true;
    App::FormEvent event;
    event.name = u"Validate";
    event.target = field.get();
    event.value = value;
    // Only the verdict is used; a value rewritten by the Validate script is not passed back.
    return DispatchFormEvent(GetView(), event, *validate, true).rc;
}

CUString GUIWidgetAnnotation::OnFormat(const CUString& value)
{
    // Cleared ahead of the script test, so a field without a Format script does not stay pending.
    m_widget->SetFormatPending(false);
    const std::shared_ptr<FormField> field = GetField();
    const std::shared_ptr<PDFActionTree> format = field ? field->GetAdditionalActions().format : nullptr;
    if (!HasActions(format.get()))
        return value;
    App::FormEvent event;
    event.name = u"Format";
    event.target = field.get();
    event.value = value;
    const App::ScriptEventResult result = DispatchFormEvent(GetView(), event, *format, true);
    // The result is text for display and the field is not written: "5" may show as "5.00" while
    // the field keeps "5". If the script refuses, the plain value is shown.
    return result.rc ? result.value : value;
}

// ---- Committing ----

void GUIWidgetAnnotation::MarkModified()
{
    if (App::PDFDocument* document = GetLoadedDocument())
        document->SetModifiedFlag(true);
}

// Runs neither Keystroke nor Validate, so the caller must have had the value accepted first.
void GUIWidgetAnnotation::CommitValue(const CUString& value)
{
    const std::shared_ptr<FormField> field = GetField();
    if (!field)
        return;
    // Read before the store below, since the undo entry needs both the old and the new value.
    const CUString old = field->GetValue();
    // The widget's own undo and redo steps are dropped, and the commit becomes a single entry in
    // the view's edit record, if it has one.
    m_widget->ClearRedoCommands();
    m_widget->ClearUndoCommands();
    if (WrapperHost* view = GetView())
        if (UndoHistory* record = view->GetEditRecord())
            record->Push(std::make_unique<FormFieldChangeAction>(field, value, old, GetPageIndex()));
    field->SetValueFrom(value, m_widget.get());
    // Calculations run before the text is refreshed, so a result written to this same field is
    // what gets shown.
    Recalculate();
    ShowFieldValue();
    if (WrapperHost* view = GetView())
        view->Invalidate();
    MarkModified();
}

void GUIWidgetAnnotation::Recalculate()
{
    // Calculations need a host with a loaded script document; otherwise the committed value stands
    // without them.
    WidgetHost* host = GetWidgetHost();
    App::DocumentCore* document = host ? host->GetScriptDocument() : nullptr;
    if (document && document->IsLoaded())
        document->RunCalculations();
}

} // namespace Zelk::Gui
