#include "engine/content/canvas/GlyphPlaces.h"

#include <cmath>

namespace Zelk {

GlyphPlaces GlyphPlacesFor(double glyphSize, double alongX, double alongY, bool vertical)
{
    const int along = glyphSize < 24 ? 4 : glyphSize < 48 ? 2 : 1;
    if (vertical)
        return {along, along};
    // Keeping to an axis: the other component is nothing beside it.
    const double ax = std::fabs(alongX), ay = std::fabs(alongY);
    if (ay <= ax * 1e-6)
        return {along, 1};
    if (ax <= ay * 1e-6)
        return {1, along};
    return {along, along};
}

} // namespace Zelk
