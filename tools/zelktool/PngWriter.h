#pragma once
// Writing a drawn page as a PNG file: 8-bit RGB, the image's pixels over white, deflated by zlib
// straight from the image's rows (no filter: a drawn page is mostly runs of one colour, which
// deflate takes as they are, faster than any filter would prepare them). The file is written
// beside its target and renamed into place only when it is whole.
#include <string>

namespace Zelk {
class Image;
}

namespace ZelkTool {

// False, with the reason, when the file cannot be written; the target is then left as it was.
bool WritePng(const std::string& path, const Zelk::Image& image, std::string& error);

} // namespace ZelkTool
