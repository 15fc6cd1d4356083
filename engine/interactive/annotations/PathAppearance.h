#pragma once

// The appearance of the annotations that draw themselves as one path (highlights, ink): the
// graphics state of the path in the annotation's colour, and the form of the annotation's box
// that holds the path, placed by an element as annotations place their appearances. Free
// functions; the results are new objects the caller owns (the element by shared pointer).
#include <memory>

#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class Color;
class Document;
class RasterImage;
class Repository;
class VectorImage;

// A default state of the document whose stroking and filling colour space is DeviceRGB and whose
// colours are the given colour in it (black when there is none; a gray or CMYK colour as the RGB
// it shows as).
GraphicsState PathAppearanceState(Repository& repository, const std::shared_ptr<Color>& color);

// A new form of the box (0, 0, width, height) of the rectangle, over new resources of the
// document, holding the path; placed by a new element without a name in the state given.
std::shared_ptr<RasterImage> PathAppearanceForm(Repository& repository, std::unique_ptr<VectorImage> path,
                                                const Rectangle& rect, const GraphicsState& placement);

} // namespace Zelk
