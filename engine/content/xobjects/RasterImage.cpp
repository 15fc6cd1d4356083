#include "engine/content/xobjects/RasterImage.h"

#include <optional>

#include "engine/content/canvas/DrawContext.h"
#include "engine/content/operators/GraphicsState_Operators.h"
#include "engine/content/operators/Other_Operators.h"
#include "engine/content/resources/PageRepository.h"
#include "engine/content/text/Text_Params.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/objects/geometry/Quadrangle.h"

namespace Zelk {

RasterImage::RasterImage(const CAString& name, std::shared_ptr<XObject> xobject, const GraphicsState& state)
    : OwnStateObject(state, kElementRasterImage), m_name(name), m_xobject(std::move(xobject))
{
}

RasterImage::~RasterImage() = default;

bool RasterImage::HitTest(const Point& point, PageElement*& hit, int32_t& stamp)
{
    return !m_hidden && HitTestUnitSquare(point, hit, stamp);
}

void RasterImage::WriteContent(OperatorList& operators, PageRepository& resources, GraphicsStateStack& stack,
                               CPDF_File& file)
{
    // An XObject the engine declined is written back under the name read, bound to its entry as
    // read, so that readers that can draw it still do.
    if (m_xobject)
        m_name = resources.GetName(m_xobject);
    else
        resources.KeepAsRead(m_name, ERK_XObject);
    // A form draws its text in the text state at its Do where it sets none of its own: that state
    // is written before the Do, as the state of its colours and lines is.
    std::optional<CText_Params> textState;
    if (m_textState)
        textState.emplace(*m_textState);
    WriteUnderCtm(operators, resources, stack, file, std::make_unique<CPOP_Do>(m_name),
                  textState ? &*textState : nullptr);
}

void RasterImage::DrawHighlight(const DrawContext& context)
{
    if (m_selected)
        InvertUnitSquare(context);
}

Rectangle RasterImage::GetBoundingRect() const
{
    return MapThroughCtm(m_xobject ? m_xobject->GetBBox()
                                   : Rectangle::ConstructFromValues(0.0f, 0.0f, 0.0f, 0.0f));
}

void RasterImage::DrawInternal(const DrawContext& context)
{
    if (m_hidden)
        return;
    if (auto* form = dynamic_cast<XObjectForm*>(m_xobject.get()))
        form->DrawPlaced(context, GetState(), m_textState.get());
    else if (m_xobject)
        m_xobject->Draw(context, GetState());
}

void RasterImage::BindXObject(PageRepository& resources)
{
    m_xobject = std::dynamic_pointer_cast<XObject>(resources.GetResource(m_name, ERK_XObject));
}

void RasterImage::UnbindXObject(PageRepository& resources)
{
    resources.ReleaseXObject(m_name);
    m_xobject.reset();
}

} // namespace Zelk
