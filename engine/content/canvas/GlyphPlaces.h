#pragma once

// How finely the canvas places the glyphs of a run: the subpixel places per device pixel their
// masks are made for, by the glyphs' size on the device and the way the run goes on it.
#include <cmath>
#include <cstdint>

#include "engine/content/canvas/GlyphMaskCache.h"

namespace Zelk {

// Places per device pixel, horizontally and vertically: 1, 2 or 4, each dividing
// GlyphMaskCache::kSubpixelSteps (the unit a mask's offset is given in).
struct GlyphPlaces
{
    int x = 1;
    int y = 1;
    bool filled = false; // no masks: each glyph is filled as an outline at its exact origin
    bool operator==(const GlyphPlaces&) const = default;
};

// The places for a run of glyphs glyphSize device pixels to the em (the square root of the glyph
// space to device matrix's determinant) that advances along (alongX, alongY) on the device;
// vertical says its glyphs go down a column.
// Along the run: 4 places for glyphs under 24 pixels, 2 under 48, whole pixels beyond, where an
// error of a quarter pixel shows little beside the glyph and its masks cost the most. Across a
// horizontal run that keeps to an axis: whole pixels, as its glyphs share one baseline (the line
// moves by at most half a pixel as a whole, its glyphs' spacing kept). A run turned by other than
// a quarter turn, or a vertical one (whose glyphs each sit across the column by their own width),
// takes the along places on both axes. Glyphs over 256 pixels to the em are filled as outlines:
// few, and each a large mask. A glyph of a run thus has at most 16 masks at one size and most
// text 4, and a page's glyphs stand where a peer's drawing puts them.
GlyphPlaces GlyphPlacesFor(double glyphSize, double alongX, double alongY, bool vertical);

// A device coordinate at the nearest of the places per pixel: the whole pixel it falls in and the
// place within it, in steps of 1 / GlyphMaskCache::kSubpixelSteps pixel. For coordinates of
// magnitude below 1e7 pixels (the canvas leaves glyphs farther out unplaced); inline, as it is
// worked out twice for every glyph drawn.
struct GlyphPlace
{
    int64_t pixel = 0;
    int step = 0;
};
inline GlyphPlace PlaceGlyphOrigin(double coordinate, int places)
{
    const double quantised = std::floor(coordinate * places + 0.5);
    const double pixel = std::floor(quantised / places); // exact: places is a power of two
    return {static_cast<int64_t>(pixel),
            static_cast<int>(quantised - pixel * places) * (GlyphMaskCache::kSubpixelSteps / places)};
}

} // namespace Zelk
