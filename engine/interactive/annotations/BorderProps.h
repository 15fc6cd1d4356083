#pragma once

// BorderProps: what an annotation's Border array says of its outline: the width and the dash
// lengths (the corner radii are not kept). Shared by the annotation that owns it and whoever
// edits the outline. Plain value.
#include <vector>

namespace Zelk {

struct BorderProps
{
    float width = 1.0f;
    std::vector<float> dash;
};

} // namespace Zelk
