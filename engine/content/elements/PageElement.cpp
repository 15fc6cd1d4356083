/*
 * Supplies the default hit test, which leaves hit and stamp untouched.
 */
#include "engine/content/elements/PageElement.h"

namespace Zelk {

bool PageElement::HitTest(const Point&, PageElement*&, int32_t&)
{
    return false;
}

} // namespace Zelk
