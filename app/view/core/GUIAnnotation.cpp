#include "app/view/core/GUIAnnotation.h"

#include <cmath>

#include "app/interactive/annotations/core/GUIAnnotationsManager.h"
#include "app/interactive/annotations/core/GUILinkAnnotation.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"

namespace Zelk::Gui {

GUIWidgetAnnotation::GUIWidgetAnnotation(std::shared_ptr<WidgetAnnotation> widget, BasePage* page,
                                         WrapperHost* view)
    : GUIAnnotation(widget, page, PagePlacement{}, view), m_widget(std::move(widget)),
      m_builtSize(m_widget->GetRect().GetSize())
{
}

void GUIWidgetAnnotation::SetPlacement(const PagePlacement& placement)
{
    if (BasePage* page = PageOfPlacement(GetView(), placement))
        StorePlacement(page, placement);
}

bool GUIWidgetAnnotation::Remove()
{
    BasePage* page = GetPage();
    return page && page->GetAnnotationsManager().DeleteWidgetAnnotation(m_widget.get());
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

std::unique_ptr<GUIAnnotation> WrapAnnotation(const std::shared_ptr<Annotation>& annotation, BasePage* page,
                                              WrapperHost* view, const PagePlacement& placement)
{
    if (!annotation)
        return nullptr;
    if (annotation->GetType() == Annotation::kLink)
        return std::make_unique<GUILinkAnnotation>(std::static_pointer_cast<LinkAnnotation>(annotation), page,
                                                   placement, view);
    if (annotation->GetType() == Annotation::kWidget)
        return std::make_unique<GUIWidgetAnnotation>(std::static_pointer_cast<WidgetAnnotation>(annotation),
                                                     page, view);
    if (auto markup = std::dynamic_pointer_cast<MarkupAnnotation>(annotation))
        return MakeMarkupWrapper(std::move(markup), page, placement, view);
    return nullptr;
}

} // namespace Zelk::Gui
