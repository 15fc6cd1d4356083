#pragma once

// A picture (a decoded picture file or a pasted bitmap) made an image XObject of the document:
// its samples over the bitmap, colour, DeviceRGB of the document's resource cache at 8 bits, and,
// when the bitmap has an alpha channel, a soft mask of its alpha (DeviceGray, 8 bits). The image
// is new (no reference): a save writes it as a new image stream. The bitmap is shared with the
// image; the repository is borrowed.
#include <memory>

namespace Zelk {

class Image;
class Repository;
class XObjectImage;

// Null without a bitmap (none, or one whose creation failed).
std::shared_ptr<XObjectImage> MakePictureImage(std::shared_ptr<Image> bitmap, Repository& repository);

} // namespace Zelk
