#pragma once

// The view's wrappers of engine annotations, made by kind. The wrappers themselves live with their
// managers: markup and links with the annotation managers, form widgets with the widget manager.
#include <memory>

#include "app/interactive/annotations/core/GUIAnnotation.h"
#include "app/interactive/widgets/core/GUIWidgetAnnotation.h"

namespace Zelk::Gui {

// The wrapper of the annotation's kind: a link, a form widget or a markup annotation; null for
// any other kind. The page and the view may be null; a link or a markup wrapper starts at the
// placement (none: page index -1 until placed).
std::unique_ptr<GUIAnnotation> WrapAnnotation(const std::shared_ptr<Annotation>& annotation, BasePage* page,
                                              WrapperHost* view, const PagePlacement& placement = {});

} // namespace Zelk::Gui
