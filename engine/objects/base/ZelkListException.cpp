/*
 * Stores the failing index in value; the throw used by ZelkList passes none, leaving 0.
 */
#include "engine/objects/base/ZelkListException.h"

#include "engine/objects/base/ZelkList.h"

namespace Zelk {

ZelkListException::ZelkListException(int32_t index)
    : CZelk_Exception(kCode, CAString("Index outside the list")), value(index)
{
}

void RaiseZelkListException()
{
    throw ZelkListException();
}

} // namespace Zelk
