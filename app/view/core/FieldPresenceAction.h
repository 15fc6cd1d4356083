#pragma once

// FieldPresenceAction: a form field and its widgets put into, or taken out of, the document's form
// and pages as one undoable step. Present, each widget is shown and belongs to the field, and the
// field is where it was in the form; absent, the widgets are hidden (deleted, so neither drawn nor
// written) and leave the field, and the field leaves the roots or its parent's Kids, as its place
// says. Do brings the state after the edit, Undo the state before. The field and the widgets are
// shared with the form and the pages; the form is borrowed and outlives the history.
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

    // Where the field comes and goes.
    enum class Place
    {
        // A root of the form: it joins and leaves the roots.
        Root,
        // A kid of its parent: absent, it leaves the parent's Kids, and so does each field above
        // it that is left holding nothing; such a root leaves the roots.
        Kid,
        // It stays in the form; only its widgets come and go.
        Kept,
    };

    // Where a field that leaves with its widgets goes from: the roots, its parent's Kids, or (a
    // field of neither) nowhere.
    static Place PlaceOf(const AcroForm& form, const std::shared_ptr<FormField>& field);

    // The action's page is the first widget's.
    FieldPresenceAction(AcroForm& form, std::shared_ptr<FormField> field, std::vector<PlacedWidget> widgets,
                        Place place, bool presentAfter);

    void Do(Document* document) override { SetPresent(document, m_presentAfter); }
    void Undo(Document* document) override { SetPresent(document, !m_presentAfter); }
    // The centre of the first widget, on its page: where the field comes or goes.
    ActionLocation GetLocationAfterUndo() const override { return FirstWidgetCentre(); }
    ActionLocation GetLocationAfterRedo() const override { return FirstWidgetCentre(); }

    // Brings the state without recording anything (the edit itself, before it is recorded).
    void SetPresent(Document* document, bool present);

private:
    // A field taken out of its parent's Kids, and where it was.
    struct Detached
    {
        FormField* parent;
        std::shared_ptr<FormField> kid;
        size_t index;
    };

    ActionLocation FirstWidgetCentre() const;
    // The kid field out of its parent, and each parent left empty out of its own, or of the roots.
    void Detach();
    // What Detach took out, back where it was.
    void Reattach();

    AcroForm& m_form;
    std::shared_ptr<FormField> m_field;
    std::vector<PlacedWidget> m_widgets;
    Place m_place;
    bool m_presentAfter;
    // Filled by Detach, from the field up; the root it took out of the form.
    std::vector<Detached> m_detached;
    std::shared_ptr<FormField> m_emptiedRoot;
};

} // namespace Zelk::Gui
