#pragma once

// The shading resources, one class per ShadingType 1 to 7: function-based, axial and radial
// shadings come from dictionaries, the mesh shadings from streams. Built with no arguments and
// loaded by the shading factory of the document's Repository.
#include <cstdint>

#include "engine/content/resources/StandInResource.h"

namespace Zelk {

class Shading : public StandInResource
{
public:
    int32_t GetShadingType() const { return m_shadingType; }

protected:
    explicit Shading(int32_t shadingType) : StandInResource(ERK_Shading, 0), m_shadingType(shadingType) {}

private:
    int32_t m_shadingType;
};

#define ZELK_SHADING_CLASS(Name, Type)                                                                       \
    class Name : public Shading                                                                              \
    {                                                                                                        \
    public:                                                                                                  \
        Name() : Shading(Type) {}                                                                            \
    }

ZELK_SHADING_CLASS(ShadingFunction, 1);
ZELK_SHADING_CLASS(ShadingAxial, 2);
ZELK_SHADING_CLASS(ShadingRadial, 3);
ZELK_SHADING_CLASS(ShadingFreeGouraud, 4);
ZELK_SHADING_CLASS(ShadingLatticeGouraud, 5);
ZELK_SHADING_CLASS(ShadingCoonsPatch, 6);
ZELK_SHADING_CLASS(ShadingTensorPatch, 7);

#undef ZELK_SHADING_CLASS

} // namespace Zelk
