#pragma once

// The pencil's strokes made into an ink annotation on their page, until the annotation commands
// make it with its on-page wrapper: the engine's ink annotation, recorded undoably, the page
// marked modified. The caller marks its document modified.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/objects/geometry/Point.h"

namespace Zelk {
class Document;
class InkAnnotation;
class UndoHistory;
} // namespace Zelk

namespace Zelk::Gui {

// colour is 0x00BBGGRR; the strokes are page-space points. Null (and nothing recorded) for a page
// that does not exist or strokes without a point.
std::shared_ptr<InkAnnotation>
AddInkAnnotation(Document& document, UndoHistory& history, int32_t pageIndex,
                 const std::vector<std::shared_ptr<std::vector<Point>>>& strokes, uint32_t colour,
                 float width);

} // namespace Zelk::Gui
