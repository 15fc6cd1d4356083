#include "app/view/core/GUIAnnotation.h"

#include <cmath>

#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"

namespace Zelk::Gui {

GUIAnnotation::GUIAnnotation(std::shared_ptr<Annotation> annotation, BasePage* page, App::DocumentView* view)
    : m_annotation(std::move(annotation)), m_page(page), m_view(view)
{
}

GUIAnnotation::~GUIAnnotation() = default;

App::PDFDocument* GUIAnnotation::GetLoadedDocument() const
{
    App::PDFDocument* document = m_view ? m_view->GetDocument() : nullptr;
    return document && document->IsLoaded() ? document : nullptr;
}

GUIWidgetAnnotation::GUIWidgetAnnotation(std::shared_ptr<WidgetAnnotation> widget, BasePage* page,
                                         App::DocumentView* view)
    : GUIAnnotation(widget, page, view), m_widget(std::move(widget)),
      m_builtSize(m_widget->GetRect().GetSize())
{
}

void GUIWidgetAnnotation::SetRect(const Rectangle& rect)
{
    m_widget->SetRect(rect);
    const bool resized = std::fabs(rect.Width() - m_builtSize.width) >= kRebuildStep ||
                         std::fabs(rect.Height() - m_builtSize.height) >= kRebuildStep;
    if (!resized)
        return;
    m_builtSize = rect.GetSize();
    m_widget->BuildAppearance();
    m_widget->SetModified(true);
}

} // namespace Zelk::Gui
