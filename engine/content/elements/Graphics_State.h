#pragma once

// CGraphics_State: a graphics state parameter dictionary (an ExtGState resource). Built with no
// arguments (not loaded, no reference, id 0) and loaded from its dictionary by the graphics-state
// factory of the document's Repository.
#include "engine/content/resources/StandInResource.h"

namespace Zelk {

class CGraphics_State : public StandInResource
{
public:
    CGraphics_State() : StandInResource(ERK_GraphicsState, 0) {}
};

} // namespace Zelk
