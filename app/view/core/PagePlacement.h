#pragma once

// One laid-out page of a pages view: its 0-based index (-1 for none), the part of it inside the
// client area (what hit tests use and what is copied from its image) and its whole rectangle in
// client pixels (what the frame is drawn around; it may reach beyond the client area).
#include <cstdint>

#include "engine/objects/geometry/Rectangle.h"

namespace Zelk::Gui {

struct PagePlacement
{
    int32_t pageIndex = -1;
    WindowRect visibleRect;
    WindowRect pageRect;

    bool HasPageRect() const
    {
        return pageRect.left != 0 || pageRect.top != 0 || pageRect.right != 0 || pageRect.bottom != 0;
    }
};

} // namespace Zelk::Gui
