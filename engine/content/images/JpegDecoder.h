#pragma once

// JPEG (DCTDecode) data decoded through libjpeg-turbo into samples of one byte per component:
// grey, RGB (YCbCr converted by the library) or CMYK (YCCK converted by the library), baseline,
// progressive or with restart intervals. The caller owns the samples returned.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace Zelk {

class ImageSamples;

// Null when the data cannot be decoded or its picture would exceed the decode bound. Data that
// ends early keeps the rows the library makes of it, as other readers show them. Never raises
// but for memory exhaustion.
std::unique_ptr<ImageSamples> DecodeJpeg(std::span<const uint8_t> data);
// The same picture, its headers read now and its rows decoded one at a time as the bitmap is
// built from the samples (see ImageSamples::FromRowReader), so that the decoded samples are never
// held whole. Null when the headers cannot be read or the picture would exceed the decode bound;
// an error in a later row leaves no picture, as DecodeJpeg gives none.
std::unique_ptr<ImageSamples> OpenJpegRows(std::string data);

// What the headers of JPEG data say of its picture: its size and its number of components.
struct JpegHeader
{
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t components = 0;
};
// Nothing when the headers cannot be read. Reads no rows.
std::optional<JpegHeader> ReadJpegHeader(std::span<const uint8_t> data);

} // namespace Zelk
