// Arbitrary bytes decoded as a picture file (PNG, JPEG, GIF, TIFF, BMP or ICO by their first
// bytes): a picture or a reason, never a crash, a leak or a read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/content/images/pictures/PictureFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const Zelk::PictureLoad picture = Zelk::DecodePicture(std::span<const uint8_t>(data, size));
    if (!picture && picture.error.empty())
        __builtin_trap(); // a refusal always says why
    return 0;
}
