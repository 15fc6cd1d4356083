#pragma once

// A picture's bitmap encoded as JPEG 2000 (JPXDecode data, a JP2 file) through OpenJPEG: always
// three 8-bit components (RGB, with the colour transform), filled into OpenJPEG's planes in one
// pass over the locked bitmap and written into a buffer that grows. The caller owns the bytes.
#include <cstdint>
#include <vector>

namespace Zelk {

class ImageSamples;

// What an optimisation level and tile size ask of the encoder: the irreversible 9/7 wavelet
// always ("mode=real"); levels 0 to 4 the rates 0.024, 0.04, 0.06, 0.09 and 0.107 of the raw
// size, any other level no rate (0: no limit); a tile size from 128 to 2048 square tiles of
// that size, any other value one tile (0).
struct Jpeg2000Options
{
    bool irreversible = true;
    float rate = 0.0f;
    int32_t tileSize = 0;
};
Jpeg2000Options Jpeg2000OptionsOf(int32_t level, int32_t tileSize);

// The samples' bitmap as a JP2 file (alpha left out: an image's transparency is its soft mask).
// False, with out empty, without a bitmap or when the library fails.
bool EncodeJpeg2000(ImageSamples& samples, int32_t level, int32_t tileSize, std::vector<uint8_t>& out);

} // namespace Zelk
