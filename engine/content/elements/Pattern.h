#pragma once

// The pattern resources: CPattern_Tiling (pattern type 1, a stream) and CPattern_Shading
// (pattern type 2, a dictionary), built with no arguments and loaded by the pattern factory of
// the document's Repository.
#include <cstdint>

#include "engine/content/resources/StandInResource.h"

namespace Zelk {

class CPattern : public StandInResource
{
public:
    int32_t GetPatternType() const { return m_patternType; }

protected:
    explicit CPattern(int32_t patternType) : StandInResource(ERK_Pattern, 0), m_patternType(patternType) {}

private:
    int32_t m_patternType;
};

class CPattern_Tiling : public CPattern
{
public:
    CPattern_Tiling() : CPattern(1) {}
    // PaintType: 1 coloured, 2 uncoloured (painted in the colour of the pattern colour); 0 when
    // the pattern is not loaded or has none.
    int32_t GetPaintType() const;
};

class CPattern_Shading : public CPattern
{
public:
    CPattern_Shading() : CPattern(2) {}
};

} // namespace Zelk
