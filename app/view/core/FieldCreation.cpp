/*
 * Makes form fields and takes them away again, keeping the engine's form, the page, the undo
 * history and the view's wrappers in step. CreateField does the work itself and then pushes an
 * action describing it, while DeleteWidget builds the opposite action and lets that do the work.
 * CreateFormField wraps creation for the tools, choosing the history and telling the host. The
 * radio group kept in the widget manager is the state that carries over from one creation to the
 * next.
 */
#include "app/view/core/FieldCreation.h"

#include <algorithm>
#include <string>

#include "app/commands/core/services/PDFDocument.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotationsManager.h"
#include "app/view/core/FieldPresenceAction.h"
#include "app/view/core/InteractionModes.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/ButtonWidgetAnnotation.h"
#include "engine/interactive/widgets/ChoiceWidgetAnnotation.h"
#include "engine/interactive/widgets/TextWidgetAnnotation.h"

namespace Zelk::Gui {

namespace {

// As 0x00BBGGRR.
constexpr uint32_t kPushButtonBackground = 0xFFDBBF;
constexpr uint32_t kWhite = 0xFFFFFF;

// Six field kinds share three widget classes. The three button kinds come out alike here and are
// told apart by the field's flags and by the caption and states that CreateField sets later.
std::shared_ptr<WidgetAnnotation> MakeWidget(FieldKind kind, Document& document, CPDF_Root& catalog,
                                             const Rectangle& rect)
{
    switch (kind) {
    case FieldKind::Text:
        return std::make_shared<TextWidgetAnnotation>(document, catalog, rect);
    case FieldKind::PushButton:
    case FieldKind::CheckBox:
    case FieldKind::RadioButton:
        return std::make_shared<ButtonWidgetAnnotation>(document, catalog, rect);
    case FieldKind::ListBox:
    case FieldKind::ComboBox:
        return std::make_shared<ChoiceWidgetAnnotation>(document, catalog, rect);
    }
    // Reached only for a value outside the enumerators; CreateField has already returned by then,
    // since such a value leaves its field null.
    return nullptr;
}

} // namespace

bool CreateField(GUIWidgetAnnotationsManager& widgets, App::PDFDocument& document, int32_t pageIndex,
                 FieldKind kind, const Rectangle& rect, UndoHistory* history)
{
    // Each pointer is taken only if the one before it exists, so an unloaded document makes them
    // all null and the single test below covers every case before anything has been changed.
    Document* engine = document.IsLoaded() ? document.GetEngineDocument() : nullptr;
    Page* page = engine ? engine->GetPage(pageIndex) : nullptr;
    CPDF_Root* catalog = engine && engine->GetPDFDocument() ? engine->GetPDFDocument()->GetRoot() : nullptr;
    AcroForm* form = engine ? engine->GetAcroForm() : nullptr;
    if (!page || !catalog || !form)
        return false;

    std::shared_ptr<FormField> field;
    // Whether this call puts a new field among the form's roots. It decides what an undo removes:
    // the field with its widget, or the widget alone.
    bool newRoot = true;
    switch (kind) {
    case FieldKind::Text:
        field = form->CreateTextField(nullptr, 0);
        break;
    case FieldKind::PushButton:
        field = form->CreateButtonField(nullptr, FieldFlags::kPushButton);
        break;
    case FieldKind::CheckBox:
        field = form->CreateButtonField(nullptr, 0);
        break;
    case FieldKind::RadioButton:
        // The remembered group counts only while it is still among the form's roots. Undoing its
        // creation or deleting its last button takes it out of them, and a button added to it then
        // would belong to a field the form no longer holds.
        if (std::shared_ptr<FormField> group = widgets.GetRadioGroup();
            group && std::find(form->GetRootFields().begin(), form->GetRootFields().end(), group) !=
                         form->GetRootFields().end()) {
            field = std::move(group);
            newRoot = false;
        } else {
            field = form->CreateButtonField(nullptr, FieldFlags::kRadio | FieldFlags::kNoToggleToOff);
            // The earlier group is closed before the new field is made current, so the next radio
            // button finds this field through GetRadioGroup.
            widgets.EndRadioGroup();
            widgets.SetRadioGroup(field);
        }
        break;
    case FieldKind::ListBox:
        field = form->CreateChoiceField(nullptr, 0);
        break;
    case FieldKind::ComboBox:
        field = form->CreateChoiceField(nullptr, FieldFlags::kCombo);
        break;
    }
    if (!field)
        return false;
    std::shared_ptr<WidgetAnnotation> widget = MakeWidget(kind, *engine, *catalog, rect);
    // A field the user draws is part of the form on paper too: printing leaves out widgets
    // without the Print flag.
    widget->SetFlags(widget->GetFlags() | AnnotationsManager::kFlagPrint);
    // This is the widget's link to its field; the field's own list gets the widget further down,
    // through AddWidget.
    widget->SetField(field);
    // The buttons' captions and states: a push button shows the field's name, a check box turns
    // "Yes", each radio button of a group gets an on-state of its own ("1", "2", ...), so that a
    // click switches the group from one to the other.
    if (auto* button = dynamic_cast<ButtonWidgetAnnotation*>(widget.get())) {
        switch (kind) {
        case FieldKind::PushButton:
            button->SetCaption(CUString::ConstructFromAString(field->GetPartialName()));
            break;
        case FieldKind::CheckBox:
            button->SetCaption(CUString(u"6"));
            button->SetStates(CAString("Yes"));
            break;
        case FieldKind::RadioButton:
            button->SetCaption(CUString(u"l"));
            button->SetStates(CAString(std::to_string(widgets.NextRadioState()).c_str()));
            break;
        default:
            break;
        }
    }
    // Built only after the field, caption and states are set, so that the appearance can take them
    // into account.
    widget->BuildAppearance();
    field->AddWidget(widget);
    page->GetAnnotationsManager().AddWidgetAnnotation(widget);
    page->SetModified(true);
    page->GetAnnotationsManager().SetModified(true);
    page->Invalidate();
    // The action is pushed without being done, because the steps above have already brought the
    // state it describes. For the third radio button of a group the place is Kept: undo hides that
    // button and the other two stay in their field.
    if (history)
        history->Push(std::make_unique<FieldPresenceAction>(
            *form, field, std::vector<FieldPresenceAction::PlacedWidget>{{widget, pageIndex}},
            newRoot ? FieldPresenceAction::Place::Root : FieldPresenceAction::Place::Kept, true));
    // A null wrapper only means that no tool colours are set: the field exists by now and the
    // result is still true.
    GUIWidgetAnnotation* wrapper = widgets.AddWrapper(
        GUIWidgetAnnotationsManager::MakeWrapper(widget, page, &widgets.GetView()), pageIndex);
    // The tools' colours: push buttons light blue, the boxes and radio buttons white, the buttons
    // framed in black; a new text field keeps the black frame it is made with.
    if (wrapper) {
        switch (kind) {
        case FieldKind::Text:
            break;
        case FieldKind::PushButton:
            // With blue in the high byte, 0xFFDBBF is blue 255, green 219 and red 191.
            wrapper->SetBackgroundColor(kPushButtonBackground);
            wrapper->SetBorderColor(0);
            break;
        case FieldKind::CheckBox:
        case FieldKind::RadioButton:
            wrapper->SetBackgroundColor(kWhite);
            wrapper->SetBorderColor(0);
            break;
        case FieldKind::ListBox:
        case FieldKind::ComboBox:
            wrapper->SetBackgroundColor(kWhite);
            break;
        }
    }
    return true;
}

// Builds the action with its after-state absent and runs it through Do, so the first deletion and
// a later redo follow the same path. Without a history the action is dropped after running and the
// deletion stands.
bool DeleteWidget(GUIWidgetAnnotationsManager& widgets, GUIWidgetAnnotation& wrapper,
                  App::PDFDocument& document, UndoHistory* history)
{
    Document* engine = document.IsLoaded() ? document.GetEngineDocument() : nullptr;
    AcroForm* form = engine ? engine->GetAcroForm() : nullptr;
    // Holding the field by shared pointer keeps it alive while it leaves the form. A widget
    // already deleted is refused, so one deletion never records two steps.
    const std::shared_ptr<FormField> field = wrapper.GetField();
    if (!form || !field || wrapper.IsAnnotationDeleted())
        return false;
    if (widgets.GetFocusedWidget() == &wrapper)
        widgets.SetFocusedWidget(nullptr);
    // The field goes with its last widget; a field of several widgets stays.
    const bool last = field->GetWidgets().size() <= 1;
    // Worked out before the action runs, since afterwards the field may have left the roots or its
    // parent. A field with three widgets gives Kept; one with a single widget is looked up by
    // PlaceOf.
    const FieldPresenceAction::Place place =
        last ? FieldPresenceAction::PlaceOf(*form, field) : FieldPresenceAction::Place::Kept;
    auto action = std::make_unique<FieldPresenceAction>(
        *form, field,
        std::vector<FieldPresenceAction::PlacedWidget>{{wrapper.GetSharedWidget(), wrapper.GetPageIndex()}},
        place, false);
    // Must come before the push, which moves the action away.
    action->Do(engine);
    if (history)
        history->Push(std::move(action));
    document.SetModifiedFlag(true);
    return true;
}

// The ids do not follow the order of FieldKind, so each is written out instead of being computed.
// A value outside the enumerators gives 0.
uint32_t FieldToolCommand(FieldKind kind)
{
    switch (kind) {
    case FieldKind::Text:
        return 2566;
    case FieldKind::PushButton:
        return 2564;
    case FieldKind::CheckBox:
        return 2560;
    case FieldKind::RadioButton:
        return kRadioButtonCommand;
    case FieldKind::ListBox:
        return 2563;
    case FieldKind::ComboBox:
        return 2562;
    }
    return 0;
}

int32_t CreateFormField(InteractionHost& host, GUIWidgetAnnotationsManager& widgets,
                        App::PDFDocument& document, int32_t pageIndex, FieldKind kind, const Rectangle& rect,
                        UndoHistory* history)
{
    ZelkColontitleMng* colontitles = document.GetColontitleMng();
    // A history passed in wins over the lent one. If there is neither, the field is still made but
    // cannot be undone.
    if (!history && colontitles)
        history = colontitles->GetUndoHistory();
    // On failure the host is told nothing and the document keeps its modified state.
    if (!CreateField(widgets, document, pageIndex, kind, rect, history))
        return -1;
    host.UpdateHierarchyPane();
    host.UpdateLayout();
    // CreateField marks the page and its annotations but not the document, so the flag is set
    // here.
    document.SetModifiedFlag(true);
    host.RefreshCommand(FieldToolCommand(kind));
    host.RefreshCommand(kSaveCommand);
    return -1;
}

} // namespace Zelk::Gui
