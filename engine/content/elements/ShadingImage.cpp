/*
 * Draws, measures and writes back one sh operator, with or without a shading behind it. Writing
 * can replace m_name with the name the target resources give the shading, so GetName may answer
 * differently afterwards.
 */
#include "engine/content/elements/ShadingImage.h"

#include <array>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/operators/GraphicsState_Operators.h"
#include "engine/content/operators/Other_Operators.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/shading/Shading.h"
#include "engine/objects/geometry/Quadrangle.h"

namespace Zelk {

ShadingImage::ShadingImage(const GraphicsState& state, const CAString& name, std::shared_ptr<Shading> shading)
    : OwnStateObject(state, kElementShadingImage), m_name(name), m_shading(std::move(shading))
{
}

bool ShadingImage::HitTest(const Point& point, PageElement*& hit, int32_t& stamp)
{
    // The shading and its box play no part here, so a point can hit although GetBoundingRect does
    // not contain it.
    return HitTestUnitSquare(point, hit, stamp);
}

void ShadingImage::WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                                CPDF_File& file)
{
    // Without a shading the name read is written back with its entry as read, so that neither
    // the operator nor what it names is lost.
    if (m_shading)
        m_name = resources.GetName(m_shading);
    else
        resources.KeepAsRead(m_name, ERK_Shading);
    // The operator is built from m_name, so the name must be settled before this call.
    WriteUnderCtm(operators, resources, stack, file, std::make_unique<CPOP_sh>(m_name));
}

Rectangle ShadingImage::GetBoundingRect() const
{
    // Without a shading the mapped box shrinks to where the CTM puts the origin: a translation by
    // (10, 20) gives (10, 20).
    const Rectangle box =
        m_shading ? m_shading->GetBBox() : Rectangle::ConstructFromValues(0.0f, 0.0f, 0.0f, 0.0f);
    return MapThroughCtm(box);
}

void ShadingImage::DrawInternal(const DrawContext& context)
{
    if (!m_shading || !context.canvas)
        return;
    context.canvas->SetHighQualityInterpolation(true);
    context.canvas->SetAntialias(true);
    m_shading->Draw(context, GetState().smoothness);
}

} // namespace Zelk
