#pragma once

// Picture files (PNG, JPEG, GIF, TIFF, BMP and ICO, told apart by their first bytes, not by their
// names) decoded into the engine's Image: 32-bit ARGB when the file holds transparency (an alpha
// channel, a transparent palette entry, an icon's mask), 32-bit RGB otherwise, so that the
// image's format says whether the picture needs a soft mask. Locks of either hand out straight
// ARGB. A file that cannot be read or decoded, or holds no pixels, gives no image and the reason.
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Zelk {

class CUString;
class Image;

struct PictureLoad
{
    // The picture; null when it could not be made.
    std::shared_ptr<Image> image;
    // Why not, in words for the user ("The picture file cannot be opened: ...").
    std::string error;

    explicit operator bool() const { return image != nullptr; }
};

// The picture of the file at the path (UTF-8 on disk). Files larger than the engine's decode bound
// are refused before they are read.
PictureLoad LoadPictureFile(const CUString& path);
// The picture held in the bytes.
PictureLoad DecodePicture(std::span<const uint8_t> bytes);

} // namespace Zelk
