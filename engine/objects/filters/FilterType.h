#pragma once

// The numbers of the standard stream filters: what a stream made from encoded bytes is
// labelled with, and what the decoders report having applied.
#include <cstdint>

namespace Zelk {

enum class FilterType : int32_t
{
    None = 0,
    ASCIIHexDecode = 1,
    ASCII85Decode = 2,
    LZWDecode = 3,
    FlateDecode = 4,
    RunLengthDecode = 5,
    CCITTFaxDecode = 6,
    JBIG2Decode = 7,
    DCTDecode = 8,
    JPXDecode = 9,
};

// The Filter name of the number ("FlateDecode" for 4); null for None; "FlateDecode" for any
// number outside the table.
const char* FilterTypeName(FilterType type);

} // namespace Zelk
