/*
 * Picks the wrapper for an engine annotation: links are built here, while widgets and markup go to
 * their own makers.
 */
#include "app/view/core/GUIAnnotation.h"

#include "app/interactive/annotations/core/GUIAnnotationsManager.h"
#include "app/interactive/annotations/core/GUILinkAnnotation.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotationsManager.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/annotations/LinkAnnotation.h"
#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"

namespace Zelk::Gui {

std::unique_ptr<GUIAnnotation> WrapAnnotation(const std::shared_ptr<Annotation>& annotation, BasePage* page,
                                              WrapperHost* view, const PagePlacement& placement)
{
    if (!annotation)
        return nullptr;
    // The static casts rely on the type code: an annotation answering kLink or kWidget must really
    // be of that class.
    if (annotation->GetType() == Annotation::kLink)
        return std::make_unique<GUILinkAnnotation>(std::static_pointer_cast<LinkAnnotation>(annotation), page,
                                                   placement, view);
    // The widget wrapper is made without the placement.
    if (annotation->GetType() == Annotation::kWidget)
        return GUIWidgetAnnotationsManager::MakeWrapper(
            std::static_pointer_cast<WidgetAnnotation>(annotation), page, view);
    // Markup covers several type codes, so the class is asked at run time; a failed cast falls
    // through to null.
    if (auto markup = std::dynamic_pointer_cast<MarkupAnnotation>(annotation))
        return MakeMarkupWrapper(std::move(markup), page, placement, view);
    return nullptr;
}

} // namespace Zelk::Gui
