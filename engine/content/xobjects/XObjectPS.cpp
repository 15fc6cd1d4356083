/*
 * Stubs that carry an XObject from load to save by its reference alone.
 */
#include "engine/content/xobjects/XObjectPS.h"

namespace Zelk {

void XObjectPS::Draw(const DrawContext&, const GraphicsState&) {}

Rectangle XObjectPS::GetBBox() const
{
    return Rectangle();
}

void XObjectPS::DoLoad(PDFObject&, ResourceContext&) {}

std::unique_ptr<PDFObject> XObjectPS::DoSave(ResourceContext&)
{
    // Relies on nothing from DoLoad, which ignores its arguments.
    return CloneReference();
}

void XObjectPS::DoUnload() {}

} // namespace Zelk
