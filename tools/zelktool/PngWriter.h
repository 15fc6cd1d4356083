#pragma once
// Writing a drawn page as a PNG file (libpng): 8-bit RGB, the image's pixels over white. The file
// is written beside its target and renamed into place only when it is whole.
#include <string>

namespace Zelk {
class Image;
}

namespace ZelkTool {

// False, with the reason, when the file cannot be written; the target is then left as it was.
bool WritePng(const std::string& path, Zelk::Image& image, std::string& error);

} // namespace ZelkTool
