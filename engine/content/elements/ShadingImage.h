#pragma once

// ShadingImage: the page element of one "sh" operator. It holds the shading's resource name and
// the shading itself (shared with the resource cache; null when the name named none) under the
// graphics state in force, paints the shading over the clip through the canvas, and writes itself
// back as sh with the name the resource dictionary gives the shading.
#include <memory>

#include "engine/content/elements/GraphicsObject.h"
#include "engine/objects/base/AString.h"

namespace Zelk {

class Shading;

class ShadingImage : public OwnStateObject
{
public:
    // A copy of the state, the name copied, the shading shared.
    ShadingImage(const GraphicsState& state, const CAString& name, std::shared_ptr<Shading> shading);

    const CAString& GetName() const { return m_name; }
    const std::shared_ptr<Shading>& GetShading() const { return m_shading; }

    // Counts a hit test; a hit when the point, mapped through the inverse of the CTM, lies in the
    // unit square.
    bool HitTest(const Point& point, PageElement*& hit, int32_t& stamp) override;
    // The state's operators, then sh of the shading's name in the resources (entered there when
    // missing), bracketed by q, cm of the CTM and Q when the CTM is not the identity.
    void WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                      CPDF_File& file) override;
    void DrawHighlight(const DrawContext&) override {}
    // The shading's box (the all-zero rectangle without a shading) mapped through the CTM.
    Rectangle GetBoundingRect() const override;
    // Nothing without a shading; otherwise smooth interpolation and antialiasing, and the shading
    // drawn with the state's smoothness.
    void DrawInternal(const DrawContext& context) override;

private:
    CAString m_name;
    std::shared_ptr<Shading> m_shading;
};

} // namespace Zelk
