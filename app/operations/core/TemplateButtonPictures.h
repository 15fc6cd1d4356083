#pragma once

// The pictures of the Email and Print buttons a new form from a template gets: each a
// zlib-compressed content stream (made by tools/make_form_templates.py) drawing a small symbol
// and the caption in blue, clipped to its box, whose lower-left corner is the origin.
#include <cstdint>
#include <span>

namespace Zelk::App {

struct ButtonPicture
{
    std::span<const uint8_t> compressed;
    float width = 0.0f;
    float height = 0.0f;
};

ButtonPicture GetEmailButtonPicture();
ButtonPicture GetPrintButtonPicture();

} // namespace Zelk::App
