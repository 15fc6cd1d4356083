// The content layer's resource classes as the Repository's factories build them.
#include <memory>

#include "engine/content/colour/ColorSpace.h"
#include "engine/content/graphicsstate/Graphics_State.h"
#include "engine/content/graphicsstate/Pattern.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/content/resources/Resource_Classes.h"
#include "engine/content/resources/StandInResource.h"
#include "engine/content/shading/Shading.h"
#include "engine/content/shading/ShadingCoonsPatch.h"
#include "engine/content/shading/ShadingGouraud.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/content/xobjects/XObjectForm.h"
#include "engine/content/xobjects/XObjectPS.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

// Keeps a copy of the object without interpreting it, so the resource does not depend on how long
// the caller's object lives.
void StandInResource::DoLoad(PDFObject& object, ResourceContext&)
{
    m_object = object.Clone();
}

// A resource with a reference is written as that reference, so its content is not repeated at each
// use. Otherwise the content kept by DoLoad is written directly.
std::unique_ptr<PDFObject> StandInResource::DoSave(ResourceContext&)
{
    if (std::unique_ptr<PDFObject> reference = CloneReference())
        return reference;
    // Another copy, because the caller owns the result and the resource may be saved again. Null
    // when nothing is loaded.
    return m_object ? m_object->Clone() : nullptr;
}

// After this, DoSave can still give the reference, but a resource without one saves as null until
// DoLoad runs again.
void StandInResource::DoUnload()
{
    m_object.reset();
}

namespace {

// Pairs a role with a maker that builds a new T on each call. T needs a default constructor, since
// the maker passes nothing; the content comes later through loading.
template <class T> std::pair<ResourceClass, ResourceMaker> Role(ResourceClass role)
{
    return {role, [] { return std::make_shared<T>(); }};
}

} // namespace

// Only the makers are put together here; no resource is built until one of them is called. Each
// role appears once, with its own class, so a new resource class needs a line here to be in the
// list. StandInResource is not among them.
std::vector<std::pair<ResourceClass, ResourceMaker>> ContentResourceClasses()
{
    return {
        Role<CGraphics_State>(ResourceClass::GraphicsState),
        Role<ColorSpaceDeviceGray>(ResourceClass::ColorSpaceDeviceGray),
        Role<ColorSpaceDeviceRGB>(ResourceClass::ColorSpaceDeviceRGB),
        Role<ColorSpaceDeviceCMYK>(ResourceClass::ColorSpaceDeviceCMYK),
        Role<ColorSpaceCalGray>(ResourceClass::ColorSpaceCalGray),
        Role<ColorSpaceCalRGB>(ResourceClass::ColorSpaceCalRGB),
        Role<ColorSpaceLab>(ResourceClass::ColorSpaceLab),
        Role<ColorSpaceIndexed>(ResourceClass::ColorSpaceIndexed),
        Role<ColorSpaceSeparation>(ResourceClass::ColorSpaceSeparation),
        Role<ColorSpaceICCBased>(ResourceClass::ColorSpaceICCBased),
        Role<ColorSpaceDeviceN>(ResourceClass::ColorSpaceDeviceN),
        Role<ColorSpacePattern>(ResourceClass::ColorSpacePattern),
        Role<CPattern_Tiling>(ResourceClass::PatternTiling),
        Role<CPattern_Shading>(ResourceClass::PatternShading),
        Role<ShadingFunction>(ResourceClass::ShadingFunction),
        Role<ShadingAxial>(ResourceClass::ShadingAxial),
        Role<ShadingRadial>(ResourceClass::ShadingRadial),
        Role<ShadingFreeGouraud>(ResourceClass::ShadingFreeGouraud),
        Role<ShadingLatticeGouraud>(ResourceClass::ShadingLatticeGouraud),
        Role<ShadingCoonsPatch>(ResourceClass::ShadingCoonsPatch),
        Role<ShadingTensorPatch>(ResourceClass::ShadingTensorPatch),
        Role<XObjectImage>(ResourceClass::XObjectImage),
        Role<XObjectForm>(ResourceClass::XObjectForm),
        Role<XObjectPS>(ResourceClass::XObjectPS),
    };
}

} // namespace Zelk
