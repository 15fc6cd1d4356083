/*
 * Builds a font's display name on demand from its base name.
 */
#include "engine/fonts/Font_Resource.h"

#include "engine/fonts/Free_Type.h"

namespace Zelk {

CAString FontResource::GetDisplayName() const
{
    return MakeFontDisplayName(m_baseFont);
}

} // namespace Zelk
