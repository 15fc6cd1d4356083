#include "engine/content/canvas/GlyphPlaces.h"

#include <cmath>

namespace Zelk {

namespace {

// A size this little off a whole number of pixels is on it: the glyph matrices are floats, and a
// run of 24 pixels to the em (24 points at 72 dpi) comes out at 23.999998.
constexpr double kSizeSlack = 1.0 / 1024;

} // namespace

GlyphPlaces GlyphPlacesFor(double glyphSize, double alongX, double alongY, bool vertical)
{
    const double whole = std::round(glyphSize);
    const double size = std::fabs(glyphSize - whole) < kSizeSlack ? whole : glyphSize;
    const int along = size < 24 ? 4 : size < 48 ? 2 : 1;
    const bool filled = size > 256;
    if (vertical)
        return {along, along, filled};
    // Keeping to an axis: the other component is nothing beside it.
    const double ax = std::fabs(alongX), ay = std::fabs(alongY);
    if (ay <= ax * 1e-6)
        return {along, 1, filled};
    if (ax <= ay * 1e-6)
        return {1, along, filled};
    return {along, along, filled};
}

} // namespace Zelk
