/*
 * Switches a field and its widgets between present and absent, with Do, Undo and a direct edit all
 * going through SetPresent. The widgets change first, then the field's place in the form. For a
 * kid, Detach records what it takes out and Reattach plays the record backwards, so a Reattach
 * restores only what the last Detach removed.
 */
#include "app/view/core/FieldPresenceAction.h"

#include <algorithm>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"

namespace Zelk::Gui {

// The base class is initialised first, so it reads the page index from the parameter before the
// list is moved into the member. An empty list gives page 0.
FieldPresenceAction::FieldPresenceAction(AcroForm& form, std::shared_ptr<FormField> field,
                                         std::vector<PlacedWidget> widgets, Place place, bool presentAfter)
    : RollableAction(true, widgets.empty() ? 0 : widgets.front().second), m_form(form),
      m_field(std::move(field)), m_widgets(std::move(widgets)), m_place(place), m_presentAfter(presentAfter)
{
}

FieldPresenceAction::Place FieldPresenceAction::PlaceOf(const AcroForm& form,
                                                        const std::shared_ptr<FormField>& field)
{
    const bool root = std::find(form.GetRootFields().begin(), form.GetRootFields().end(), field) !=
                      form.GetRootFields().end();
    return root ? Place::Root : field->GetParent() ? Place::Kid : Place::Kept;
}

ActionLocation FieldPresenceAction::FirstWidgetCentre() const
{
    if (m_widgets.empty())
        return {pageIndex, ActionLocation::UnsetPoint};
    Rectangle rect = m_widgets.front().first->GetRect();
    rect.Normalize();
    return {m_widgets.front().second, Point{(rect.x1 + rect.x2) * 0.5f, (rect.y1 + rect.y2) * 0.5f}};
}

void FieldPresenceAction::SetPresent(Document* document, bool present)
{
    for (const auto& [widget, pageIndex] : m_widgets) {
        widget->SetDeleted(!present);
        if (present)
            m_field->AddWidget(widget);
        else
            m_field->RemoveWidget(widget.get());
        // The page index here is the widget's own, hiding the action's. Without a document or with
        // an index out of range only the page marking is skipped; the widget and field have
        // already changed.
        Page* page = document && pageIndex >= 0 && pageIndex < document->GetPageCount()
                         ? document->GetPage(pageIndex)
                         : nullptr;
        if (page) {
            page->SetModified(true);
            page->GetAnnotationsManager().SetModified(true);
            page->Invalidate();
        }
    }
    m_field->SetModified(true);
    switch (m_place) {
    case Place::Root:
        if (present)
            m_form.RestoreRootField(m_field);
        else
            m_form.RemoveRootField(m_field);
        break;
    case Place::Kid:
        if (present)
            Reattach();
        else
            Detach();
        break;
    case Place::Kept:
        break;
    }
}

void FieldPresenceAction::Detach()
{
    m_detached.clear();
    m_emptiedRoot.reset();
    std::shared_ptr<FormField> kid = m_field;
    // Climbs while parents are left empty. If C is the only kid of B, and B of root A, then C
    // leaves B, B leaves A, and A ends the loop as the root to remove. A parent that still holds
    // something stops the climb.
    while (FormField* parent = kid->GetParent()) {
        const int32_t index = parent->RemoveKid(kid.get());
        if (index < 0)
            return;
        // The parent is a plain pointer. One that is removed as well stays alive through the next
        // entry's kid or through m_emptiedRoot.
        m_detached.push_back({parent, kid, static_cast<size_t>(index)});
        if (!parent->IsEmpty())
            return;
        // The emptied parent goes next, from the field above it or from the roots.
        const std::vector<std::shared_ptr<FormField>>& holders =
            parent->GetParent() ? parent->GetParent()->GetKids() : m_form.GetRootFields();
        const auto held = std::find_if(holders.begin(), holders.end(),
                                       [parent](const auto& field) { return field.get() == parent; });
        if (held == holders.end())
            return;
        kid = *held;
    }
    if (kid != m_field && m_form.RemoveRootField(kid))
        m_emptiedRoot = kid;
}

void FieldPresenceAction::Reattach()
{
    if (m_emptiedRoot)
        m_form.RestoreRootField(m_emptiedRoot);
    // Runs from the topmost entry down, so each parent is back in place before its kid rejoins it
    // at the old index.
    for (auto it = m_detached.rbegin(); it != m_detached.rend(); ++it)
        it->parent->InsertKid(it->index, it->kid);
    m_detached.clear();
    m_emptiedRoot.reset();
}

} // namespace Zelk::Gui
