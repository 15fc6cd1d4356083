#pragma once

// XObjectPS: an XObject of Subtype PS. The engine does not run PostScript: the XObject reads
// nothing, draws nothing, has an empty bounding box, and is written back as the unchanged object
// it came from.
#include "engine/content/xobjects/XObject.h"

namespace Zelk {

class XObjectPS : public XObject
{
public:
    XObjectPS() : XObject(kSubtypePS) {}

    // Nothing.
    void Draw(const DrawContext& context, const GraphicsState& state) override;
    // The empty rectangle: all coordinates 0.
    Rectangle GetBBox() const override;

protected:
    // Reads nothing.
    void DoLoad(PDFObject& object, ResourceContext& context) override;
    // A copy of the reference; null without one.
    std::unique_ptr<PDFObject> DoSave(ResourceContext& context) override;
    // Nothing to free.
    void DoUnload() override;
};

} // namespace Zelk
