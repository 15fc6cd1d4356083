#pragma once

// The XObject resources: XObjectImage (subtype code 0, XObjectImage.h), XObjectForm (1) and
// XObjectPS (2, a PostScript XObject, which is written back unchanged and draws nothing). Built
// with no arguments and loaded from the XObject stream by the XObject factory of the document's
// Repository; shared by every element that draws them.
#include <cstdint>

#include "engine/content/resources/StandInResource.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class GraphicsState;
struct DrawContext;

class XObject : public StandInResource
{
public:
    static constexpr int32_t kSubtypeImage = 0;
    static constexpr int32_t kSubtypeForm = 1;
    static constexpr int32_t kSubtypePS = 2;

    int32_t GetSubtype() const { return m_subtype; }

    // Draws the XObject onto the context's canvas under the canvas's current matrix (which maps
    // the XObject's own space to the device), with the graphics state of the element that draws
    // it; nothing while the context's stop flag is set.
    virtual void Draw(const DrawContext& context, const GraphicsState& state) = 0;
    // The XObject's bounding box in its own space.
    virtual Rectangle GetBBox() const = 0;

protected:
    explicit XObject(int32_t subtype) : StandInResource(ERK_XObject, 0), m_subtype(subtype) {}

private:
    int32_t m_subtype;
};

} // namespace Zelk
