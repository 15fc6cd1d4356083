#pragma once

// The form fields the view's field tools make, and the least widget manager that keeps their
// on-page wrappers. A new field and its widget join the document's form and the page as one
// undoable step: undone, the widget is hidden and the field leaves the form (a radio button leaves
// its group); done again, both come back. A radio button joins the group the manager is filling
// until a new group is started. Keys, characters and pointer events reach no widget yet.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/view/core/GUIAnnotation.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class FormField;
class UndoHistory;
} // namespace Zelk

namespace Zelk::App {
class PDFDocument;
} // namespace Zelk::App

namespace Zelk::Gui {

enum class FieldKind
{
    Text,
    PushButton,
    CheckBox,
    RadioButton,
    ListBox,
    ComboBox,
};

class WidgetWrappers
{
public:
    // A new field of the kind with one widget over the rectangle of the loaded document's page,
    // its appearance built, recorded on the history; false when nothing was made.
    bool CreateField(App::PDFDocument& document, int32_t pageIndex, FieldKind kind, const Rectangle& rect,
                     UndoHistory* history);
    // The next radio button starts a group of its own.
    void StartNewRadioGroup() { m_radioGroup.reset(); }
    // The focused widget (null: none) loses the focus.
    void SetFocusWidget(GUIWidgetAnnotation* widget) { m_focus = widget; }
    GUIWidgetAnnotation* GetFocusWidget() const { return m_focus; }
    void RemoveWrapper(const GUIWidgetAnnotation* wrapper);
    // Keeps the wrapper of a widget made elsewhere (a signed signature field), without undo.
    void AddWrapper(std::unique_ptr<GUIWidgetAnnotation> wrapper) { m_wrappers.push_back(std::move(wrapper)); }
    const std::vector<std::unique_ptr<GUIWidgetAnnotation>>& GetWrappers() const { return m_wrappers; }

    // Interactive filling comes later: nothing is handled.
    bool OnKeyDown(uint32_t) { return false; }
    bool OnChar(uint32_t) { return false; }
    bool OnPointer() { return false; }

private:
    std::vector<std::unique_ptr<GUIWidgetAnnotation>> m_wrappers;
    std::shared_ptr<FormField> m_radioGroup;
    GUIWidgetAnnotation* m_focus = nullptr;
};

class InteractionHost;

// The command of the tool that makes fields of the kind.
uint32_t FieldToolCommand(FieldKind kind);

// A field tool's result: the field made on the page of the view's document; the hierarchy pane
// told, the layout updated, the document modified, the tool's command and Save refreshed. Answers
// -1 (no cursor) whether or not a field was made. The history null: the one the header/footer
// manager lends.
int32_t CreateFormField(InteractionHost& host, WidgetWrappers& widgets, App::PDFDocument& document,
                        int32_t pageIndex, FieldKind kind, const Rectangle& rect,
                        UndoHistory* history = nullptr);

} // namespace Zelk::Gui
