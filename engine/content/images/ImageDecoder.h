#pragma once

// The decoder of JPEG (DCTDecode) and JPEG 2000 (JPXDecode) data that the stream filters reach
// through DecodeImageData: it tells the format by the data's first bytes and hands the data to
// libjpeg-turbo or OpenJPEG. The samples come back as one byte per component, interleaved, with
// their component count and the colour space the data names.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/objects/filters/ImageSamples.h"

namespace Zelk {

enum class CodedImageFormat
{
    Unknown,
    Jpeg,      // FF D8
    Jp2,       // the JP2 signature box
    Codestream // a raw JPEG 2000 code stream: SOC then SIZ
};

CodedImageFormat DetectCodedImageFormat(std::span<const uint8_t> data);

// Decodes the data by its format; null for an unknown format or data that cannot be decoded.
// Never raises.
std::unique_ptr<ImageSamples> DecodeCodedImage(std::span<const uint8_t> data);

// The alpha channel of JPEG 2000 data as one-byte grey samples; null for other data, data
// without alpha, or data that cannot be decoded. Never raises.
std::unique_ptr<ImageSamples> DecodeCodedImageAlpha(std::span<const uint8_t> data);

// Whether a decoded picture, or a decoder's own working buffers of that many bytes, stays within
// the bound on the decoded size of one stream (DecodeLimit). Checked from the headers, before
// any buffer is made.
bool FitsDecodeLimit(uint64_t width, uint64_t height, uint64_t bytesPerPixel);

// Notes in the execution log why coded image data was not decoded.
void LogImageDecodeFailure(const char* codec, const char* message);

} // namespace Zelk
