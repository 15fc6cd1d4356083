#pragma once

// The picture of a form XObject placed on a page (a figure drawn as vector content, as LaTeX
// figures are), for exports that take pictures only: the form drawn as it shows on the page, on
// white, at a given resolution.
#include <memory>

#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class Image;
class PageElement;
} // namespace Zelk

namespace Zelk::App {

// Whether the element places a form XObject.
bool IsFormElement(const PageElement& element);

// The form element drawn at dpi over its box on the page (user space, points), which box
// receives; null for an element that is no form, an empty box, or a picture that cannot be made.
// A side is kept within kMaxFormPictureSide pixels by lowering the resolution.
std::shared_ptr<Image> DrawFormPicture(PageElement& element, float dpi, Rectangle& box);

inline constexpr int kMaxFormPictureSide = 6000;

} // namespace Zelk::App
