#pragma once

// The form fields the view's field tools make. A new field and its widget join the document's form
// and the page as one undoable step: undone, the widget is hidden and the field leaves the form (a
// radio button leaves its group); done again, both come back. A radio button joins the group the
// widget manager is filling until a new group is started.
#include <cstdint>
#include <memory>
#include <vector>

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

class GUIWidgetAnnotationsManager;

// A new field of the kind with one widget over the rectangle of the loaded document's page, its
// appearance built, its wrapper added to the manager, recorded on the history; false when nothing
// was made. A radio button joins the manager's current group, or starts one.
bool CreateField(GUIWidgetAnnotationsManager& widgets, App::PDFDocument& document, int32_t pageIndex,
                 FieldKind kind, const Rectangle& rect, UndoHistory* history);

class GUIWidgetAnnotation;

// The wrapper's widget taken off its page and out of its field as one step of the history (the
// focus leaving it first); the field leaves the form with its last widget, and an undo brings
// both back. False, changing nothing, when the widget has no field or the document is not loaded.
bool DeleteWidget(GUIWidgetAnnotationsManager& widgets, GUIWidgetAnnotation& wrapper,
                  App::PDFDocument& document, UndoHistory* history);

class InteractionHost;

// The command of the tool that makes fields of the kind.
uint32_t FieldToolCommand(FieldKind kind);

// A field tool's result: the field made on the page of the view's document; the hierarchy pane
// told, the layout updated, the document modified, the tool's command and Save refreshed. Answers
// -1 (no cursor) whether or not a field was made. The history null: the one the header/footer
// manager lends.
int32_t CreateFormField(InteractionHost& host, GUIWidgetAnnotationsManager& widgets,
                        App::PDFDocument& document, int32_t pageIndex, FieldKind kind, const Rectangle& rect,
                        UndoHistory* history = nullptr);

} // namespace Zelk::Gui
