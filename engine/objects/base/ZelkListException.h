#pragma once

// ZelkListException: what ZelkList's checked accessors raise on an index outside the list. One
// of the engine's exceptions (code 2, "Index outside the list"), so that every site that catches
// those catches a bad index met in a damaged file too; like them it logs itself. Each list type
// names it as its own ZelkListException.
#include <cstdint>

#include "engine/objects/base/Exceptions.h"

namespace Zelk {

class ZelkListException : public CZelk_Exception
{
public:
    static constexpr int32_t kCode = 2;

    // The value says which index failed where the thrower knows it; 0 otherwise.
    ZelkListException() : ZelkListException(0) {}
    explicit ZelkListException(int32_t index);

    int32_t value = 0;
};

} // namespace Zelk
