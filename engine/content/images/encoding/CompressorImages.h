#pragma once

// The encoders of pictures: they read the samples' bitmap and reach the JPEG and JPEG 2000
// encoders, so they live with the images; CCompressor (the stream filters) encodes sample bytes
// only.
#include <cstdint>
#include <memory>

#include "engine/objects/filters/FilterType.h"

namespace Zelk {

class ImageSamples;
class PDFObjectStream;

// The picture of the samples (its bitmap) encoded with the filter: ASCIIHex, ASCII85 and
// RunLength as in CCompressor::Encode, DCT as JPEG and JPX as JPEG 2000 at the quality level (0
// to 4; other levels take the encoder's default) with JPEG 2000 tiles of tileSize (128 to 2048;
// other values no tiles), every other filter as Flate. JPEG and JPEG 2000 data are always 8-bit
// RGB; the other filters encode the samples the colour kind makes. Null for null samples, a
// number outside 1 to 9 or a failed encoder.
std::unique_ptr<PDFObjectStream> EncodeImage(ImageSamples* image, int32_t level, FilterType filter,
                                             int32_t tileSize);

// How a new or edited picture is written: an indexed bitmap as Flate grey levels when every
// palette entry is grey, else as Flate RGB; a bitmap wider and higher than 256 pixels as JPEG
// 2000 (level 3, no tiles); any other as Flate of the samples its colour kind makes. The stream
// carries the ColorSpace and BitsPerComponent its data need. Null without a bitmap or when the
// encoder fails.
std::unique_ptr<PDFObjectStream> EncodeDefault(ImageSamples* image);

} // namespace Zelk
