#pragma once

// A picture the engine drew (on its cairo canvas) as the toolkit's image, straight colours and
// alpha, for a window to lay over what it has drawn.
#include <wx/image.h>

namespace Zelk {
class Image;
}

namespace Zelk::App {

// Every pixel of the picture, its alpha kept; an invalid image for a picture without pixels.
wxImage ToWxImage(const Zelk::Image& picture);

} // namespace Zelk::App
