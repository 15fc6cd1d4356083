#pragma once

// Where the small drawn controls (app/shell/controls) put their parts, in client coordinates:
// the frame of a button without a picture, its picture's corner, a colour button's swatch.
#include <array>

namespace Zelk::App {

struct ControlPoint
{
    int x = 0;
    int y = 0;

    bool operator==(const ControlPoint&) const = default;
};

struct ControlRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const ControlRect&) const = default;
};

// A one-pixel frame along the edge of the rectangle (right and bottom exclusive), as a closed line
// from the top-left corner clockwise: (left, top), (right - 1, top), (right - 1, bottom - 1),
// (left, bottom - 1), back to (left, top).
inline std::array<ControlPoint, 5> FrameOutline(const ControlRect& client)
{
    const int right = client.x + client.width - 1;
    const int bottom = client.y + client.height - 1;
    return {
        {{client.x, client.y}, {right, client.y}, {right, bottom}, {client.x, bottom}, {client.x, client.y}}};
}

// A button's picture sits at its top-left corner, one pixel further right and down while pushed.
inline ControlPoint PictureOrigin(bool pushed)
{
    return pushed ? ControlPoint{1, 1} : ControlPoint{0, 0};
}

// The swatch of a colour button: the client rectangle shrunk by 4 pixels on every side; empty
// (no width or height) when the button is too small for one.
inline ControlRect ColourSwatch(const ControlRect& client)
{
    constexpr int kInset = 4;
    ControlRect swatch{client.x + kInset, client.y + kInset, client.width - 2 * kInset,
                       client.height - 2 * kInset};
    if (swatch.width < 0)
        swatch.width = 0;
    if (swatch.height < 0)
        swatch.height = 0;
    return swatch;
}

} // namespace Zelk::App
