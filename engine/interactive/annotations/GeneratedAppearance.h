#pragma once

// The appearance other readers draw for an annotation whose file gives it none, made from the
// annotation's own entries: text markup from QuadPoints and C (a highlight multiplied), squares,
// circles, lines, polygons, polylines and ink from their geometry, C, IC, the border width (BS W,
// else Border) and its dash, and CA; free text from DA, Contents, Q, C and the border. It is only
// drawn: nothing of it goes into the file.
#include <memory>

namespace Zelk {

class Document;
class PDFObjectDictionary;
class RasterImage;

// The element placing the appearance's form, its box the annotation's Rect in page space; null
// for another subtype, or when the entries give nothing to draw.
std::shared_ptr<RasterImage> GeneratedAppearance(const PDFObjectDictionary& annotation, Document& document);

} // namespace Zelk
