/*
 * Maps filter numbers to the names written as a stream's Filter, with a null pointer for None that
 * callers must check before using it as text.
 */
#include "engine/objects/filters/FilterType.h"

namespace Zelk {

const char* FilterTypeName(FilterType type)
{
    switch (type) {
    case FilterType::None: return nullptr;
    case FilterType::ASCIIHexDecode: return "ASCIIHexDecode";
    case FilterType::ASCII85Decode: return "ASCII85Decode";
    case FilterType::LZWDecode: return "LZWDecode";
    case FilterType::FlateDecode: return "FlateDecode";
    case FilterType::RunLengthDecode: return "RunLengthDecode";
    case FilterType::CCITTFaxDecode: return "CCITTFaxDecode";
    case FilterType::JBIG2Decode: return "JBIG2Decode";
    case FilterType::DCTDecode: return "DCTDecode";
    case FilterType::JPXDecode: return "JPXDecode";
    }
    // Reached only by a value cast from a number that has no enumerator.
    return "FlateDecode";
}

} // namespace Zelk
