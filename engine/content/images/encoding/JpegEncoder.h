#pragma once

// A picture's bitmap encoded as JPEG (DCTDecode data) through libjpeg-turbo: always 8-bit RGB
// (the library stores it as YCbCr), written a scanline at a time from the locked bitmap into a
// buffer that grows as the library fills it. The caller owns the bytes.
#include <cstdint>
#include <vector>

namespace Zelk {

class ImageSamples;

// The JPEG quality of an optimisation level: 0 to 4 give 10, 20, 30, 60 and 90; any other level
// gives 0, the library's default quality.
int32_t JpegQualityOfLevel(int32_t level);

// The samples' bitmap as JPEG at the level's quality (alpha left out: an image's transparency
// is its soft mask). False, with out empty, without a bitmap or when the library fails.
bool EncodeJpeg(ImageSamples& samples, int32_t level, std::vector<uint8_t>& out);

} // namespace Zelk
