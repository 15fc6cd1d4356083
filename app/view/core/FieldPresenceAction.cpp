#include "app/view/core/FieldPresenceAction.h"

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"

namespace Zelk::Gui {

FieldPresenceAction::FieldPresenceAction(AcroForm& form, std::shared_ptr<FormField> field,
                                         std::vector<PlacedWidget> widgets, bool root, bool presentAfter)
    : RollableAction(true, widgets.empty() ? 0 : widgets.front().second), m_form(form),
      m_field(std::move(field)), m_widgets(std::move(widgets)), m_root(root), m_presentAfter(presentAfter)
{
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
    if (m_root) {
        if (present)
            m_form.RestoreRootField(m_field);
        else
            m_form.RemoveRootField(m_field);
    }
}

} // namespace Zelk::Gui
