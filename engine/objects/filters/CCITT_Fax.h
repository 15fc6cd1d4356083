#pragma once

// The CCITTFax filter's decoder: Group 3 one-dimensional (K = 0), Group 3 two-dimensional
// mixed with one-dimensional rows (K > 0) and Group 4 (K < 0). Rows come out one bit per pixel,
// first pixel in the most significant bit, each row padded to whole bytes.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "engine/objects/filters/DecodeLimit.h"

namespace Zelk {

// The filter's parameters with the defaults of a missing DecodeParms entry.
struct FaxParameters
{
    int32_t k = 0;
    bool endOfLine = false;
    bool encodedByteAlign = false;
    int32_t columns = 1728;
    int32_t rows = 0; // 0: as many as the data holds
    bool endOfBlock = true;
    bool blackIs1 = false;
};

// Decodes the whole input, replacing `out`. Running out of data is no error: the bits still held
// are decoded and a started row is emitted. A coding error (an invalid code, the uncompressed-mode
// extension, a run or a vertical-mode target beyond the row or before the coding position),
// Columns of 0 or less, or output that would pass maxOutput fails with no output.
bool DecodeCCITTFax(std::span<const uint8_t> data, const FaxParameters& parameters, std::string& out,
                    size_t maxOutput = GetMaxDecodedSize());

// Receives each decoded row (valid during the call); false stops the decode as failed.
using FaxRowSink = std::function<bool(std::span<const uint8_t>)>;

// Decodes as DecodeCCITTFax does, but hands each row, as the output would hold it, to the sink
// instead of keeping it, so that the rows are never held together. A first pass that keeps
// nothing fails damaged data before any row is handed on; maxHeld bounds the decoder's own rows.
bool DecodeCCITTFaxRows(std::span<const uint8_t> data, const FaxParameters& parameters,
                        const FaxRowSink& sink, size_t maxHeld = GetMaxDecodedSize());

} // namespace Zelk
