#pragma once

// SignatureData: the values of one signature dictionary (Contents, ByteRange, Name, Reason, M).
// A stand-in with the members the validator reads, until the signature field brings its own.
#include <cstdint>
#include <vector>

#include "engine/objects/base/AString.h"

namespace Zelk {

struct SignatureData
{
    CAString Contents;
    std::vector<int64_t> ByteRange;
    CAString Name;
    CAString Reason;
    CAString M;
};

} // namespace Zelk
