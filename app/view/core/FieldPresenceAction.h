#pragma once

// FieldPresenceAction: a form field and its widgets put into, or taken out of, the document's form
// and pages as one undoable step. Present, each widget is shown and belongs to the field, and the
// field is a root of the form when it was made one; absent, the widgets are hidden (deleted, so
// neither drawn nor written) and leave the field, and the field leaves the roots. Do brings the
// state after the edit, Undo the state before. The field and the widgets are shared with the form
// and the pages; the form is borrowed and outlives the history.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/editing/undo/RollableAction.h"

namespace Zelk {
class AcroForm;
class FormField;
class WidgetAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

class FieldPresenceAction final : public RollableAction
{
public:
    // A widget and the index of the page that holds it.
    using PlacedWidget = std::pair<std::shared_ptr<WidgetAnnotation>, int32_t>;

    // root: the field is (or becomes) a root of the form, not a kid of another field. The action's
    // page is the first widget's.
    FieldPresenceAction(AcroForm& form, std::shared_ptr<FormField> field, std::vector<PlacedWidget> widgets,
                        bool root, bool presentAfter);

    void Do(Document* document) override { SetPresent(document, m_presentAfter); }
    void Undo(Document* document) override { SetPresent(document, !m_presentAfter); }
    // The centre of the first widget, on its page: where the field comes or goes.
    ActionLocation GetLocationAfterUndo() const override { return FirstWidgetCentre(); }
    ActionLocation GetLocationAfterRedo() const override { return FirstWidgetCentre(); }

    // Brings the state without recording anything (the edit itself, before it is recorded).
    void SetPresent(Document* document, bool present);

private:
    ActionLocation FirstWidgetCentre() const;

    AcroForm& m_form;
    std::shared_ptr<FormField> m_field;
    std::vector<PlacedWidget> m_widgets;
    bool m_root;
    bool m_presentAfter;
};

} // namespace Zelk::Gui
