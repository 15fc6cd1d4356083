#pragma once

// The engine's own list of picture file encoders, by MIME type, standing in for the platform's
// list of image codecs: "image/png" through libpng and "image/jpeg" through libjpeg-turbo. Each
// has a fixed identifier (a GUID as text) by which callers that keep it find it again. The
// export of pages to Word asks for "image/png".
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk {

class ImageSamples;

struct ImageEncoderInfo
{
    const char* mimeType;
    const char* identifier;
    // Encodes the samples' bitmap as a whole file of the type; false on failure.
    bool (*encode)(ImageSamples& samples, std::vector<uint8_t>& out);
};

// The encoders, in a fixed order.
std::span<const ImageEncoderInfo> GetImageEncoders();

// The index of the first encoder of the MIME type (compared exactly), its identifier into
// identifier; -1, identifier untouched, when none matches.
int32_t GetEncoderClsid(std::string_view mimeType, std::string& identifier);

// The samples' bitmap as a PNG file: 8-bit RGBA, straight alpha, rows written one at a time.
bool EncodePng(ImageSamples& samples, std::vector<uint8_t>& out);

} // namespace Zelk
