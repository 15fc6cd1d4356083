#pragma once

// The row predictors of the Flate and LZW filters: PNG (Predictor 10 to 15, one tag byte per
// row choosing None, Sub, Up, Average or Paeth) and TIFF (Predictor 2, horizontal differencing
// of samples of any width). The state is built from the filter's parameters; parameters it
// does not accept mean no predictor, and the data passes unchanged.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/objects/filters/DecodeLimit.h"

namespace Zelk {

struct PredictorParameters
{
    int32_t predictor = 1;
    int32_t colors = 1;
    int32_t bitsPerComponent = 8;
    int32_t columns = 1;
};

class PredictorState
{
public:
    explicit PredictorState(const PredictorParameters& parameters);

    // True when there is a predictor to undo: Predictor is not 1 and the row geometry is sound
    // (positive sizes whose row fits in 32 bits; TIFF samples wider than 32 bits only in whole
    // bytes).
    bool IsActive() const { return m_active; }

    // Undoes the prediction over the whole input, replacing `out`; without a predictor `out` is
    // a copy. A row cut short by the end of the data is delivered whole, its tail keeping the
    // previous row's bytes; a row with no data byte ends the output. False when the output
    // would pass maxOutput.
    bool Apply(std::span<const uint8_t> in, std::string& out, size_t maxOutput = GetMaxDecodedSize()) const;

    int32_t GetRowBytes() const { return m_rowBytes; }
    int32_t GetPixelBytes() const { return m_pixelBytes; }

private:
    void UndoHorizontalDifferencing(uint8_t* row) const;

    int32_t m_predictor;
    int32_t m_colors;
    int32_t m_bits;
    int32_t m_valuesPerRow = 0;
    int32_t m_pixelBytes = 0; // bytes of one pixel, rounded up: the "left" distance
    int32_t m_rowBytes = 0;   // a pixel of zeros to the left of the row, then the row's bytes
    bool m_active = false;
};

} // namespace Zelk
