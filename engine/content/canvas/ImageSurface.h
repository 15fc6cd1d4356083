#pragma once

// CreateImageSurface: a cairo image surface of fresh, zeroed pixels, as cairo_image_surface_create
// makes. A large one (a page, a form's cache bitmap) gets its pixels mapped on their own and
// backed by huge pages where the kernel offers them: fresh memory faults in a 4 KiB page at a
// time otherwise, and faulting in a page-sized surface costs more than drawing a text page.
// The surface owns its pixels; they go when its last reference does.
#include <cstdint>

#include "engine/content/canvas/CairoHandles.h"

namespace Zelk {

// Surfaces of at least this many bytes of pixels are mapped on their own.
inline constexpr size_t kMappedSurfaceBytes = size_t{2} << 20;

// An error surface (cairo_surface_status not success) when the size is invalid or no memory is
// left, as cairo's own.
CairoSurface CreateImageSurface(cairo_format_t format, int32_t width, int32_t height);

} // namespace Zelk
