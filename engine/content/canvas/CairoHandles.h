#pragma once

// Owning handles of cairo objects: a unique_ptr whose deleter drops the one reference it holds.
// Adopt* takes over a reference the caller already owns (what cairo's create functions return);
// Share* takes a new reference of an object someone else keeps too.
#include <cairo.h>

#include <memory>

namespace Zelk {

struct CairoSurfaceDeleter
{
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoPatternDeleter
{
    void operator()(cairo_pattern_t* pattern) const { cairo_pattern_destroy(pattern); }
};
struct CairoContextDeleter
{
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct CairoFontFaceDeleter
{
    void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};

struct CairoPathDeleter
{
    void operator()(cairo_path_t* path) const { cairo_path_destroy(path); }
};

using CairoSurface = std::unique_ptr<cairo_surface_t, CairoSurfaceDeleter>;
using CairoPattern = std::unique_ptr<cairo_pattern_t, CairoPatternDeleter>;
using CairoContext = std::unique_ptr<cairo_t, CairoContextDeleter>;
using CairoFontFace = std::unique_ptr<cairo_font_face_t, CairoFontFaceDeleter>;
using CairoPath = std::unique_ptr<cairo_path_t, CairoPathDeleter>;

inline CairoSurface ShareSurface(cairo_surface_t* surface)
{
    return CairoSurface(surface ? cairo_surface_reference(surface) : nullptr);
}
inline CairoPattern SharePattern(cairo_pattern_t* pattern)
{
    return CairoPattern(pattern ? cairo_pattern_reference(pattern) : nullptr);
}

} // namespace Zelk
