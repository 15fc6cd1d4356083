#pragma once

// JPEG 2000 (JPXDecode) data, a JP2 file or a raw code stream, decoded through OpenJPEG into
// samples of one byte per colour component on the image's grid. The caller owns the samples.
#include <cstdint>
#include <memory>
#include <span>

namespace Zelk {

class ImageSamples;

// Components are brought to the image grid (subsampled ones replicated), signed ones shifted to
// unsigned and every precision scaled to 8 bits (deeper ones by dropping their low bits, as
// OpenJPEG's own tools do); YCC data becomes RGB. A palette is expanded. Alpha channels are left
// out: an image's soft mask comes from its SMask. Null when the data cannot be decoded or would
// exceed the decode bound. A code stream that ends early keeps what was decoded of it. Never
// raises but for memory exhaustion.
std::unique_ptr<ImageSamples> DecodeJpeg2000(std::span<const uint8_t> data, bool codestream);

// The first alpha channel of the data, as one-byte grey samples on the image grid (the picture's
// own soft mask, which an image's SMaskInData asks for); null when the data have none or cannot be
// decoded.
std::unique_ptr<ImageSamples> DecodeJpeg2000Alpha(std::span<const uint8_t> data, bool codestream);

} // namespace Zelk
