#pragma once

// The arithmetic of a markup annotation's popup window, without a window: where the popup's
// Rect puts the window on the screen and how it is kept inside the view, how a screen rectangle
// goes back into the Rect, how the caption strip is laid out, and the rule a text change follows.
#include <cstdint>

#include "app/view/core/PagesWindow.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class MarkupAnnotation;
} // namespace Zelk

namespace Zelk::Gui {

// The popup's frame width in pixels, kept clear of the view's edges too.
inline constexpr int32_t kPopupMargin = 2;
// The caption strip above the text box, and the close button's side.
inline constexpr int32_t kPopupCaptionHeight = 18;
inline constexpr int32_t kPopupButtonSize = 16;
// The colour of a popup whose annotation has none (0x00BBGGRR: red 255, green 199, blue 104).
inline constexpr uint32_t kDefaultPopupColor = 0x0068C7FFu;

struct PopupScreenRect
{
    WindowRect screen;
    // The popup's rectangle lies wholly inside the view's client area (always true once kept
    // inside).
    bool inside = true;
};

// The popup Rect in view pixels: mapped by the page-to-view matrix, each coordinate truncated.
WindowRect PopupRectInView(const Matrix& pageToView, const Rectangle& rect);
// The screen rectangle of a popup whose view rectangle is popup, over a client area client (view
// pixels) whose origin lies at origin on the screen. Each edge past the client area makes it not
// inside; keepInside pushes such an edge margin pixels inside, keeping the size unless the popup
// does not fit, when the far edge is clamped margin pixels inside as well.
PopupScreenRect ComputePopupRect(const WindowRect& popup, const WindowRect& client, const ClientPoint& origin,
                                 int32_t margin, bool keepInside);
// The page rectangle of a screen rectangle: back into view pixels, then through the inverse of
// the page-to-view matrix.
Rectangle PopupRectOnPage(const Matrix& pageToView, const WindowRect& screen, const ClientPoint& origin);

// Where the caption's texts go: the title at (0, 0), the date at (dateX, 0) when it fits.
struct CaptionLayout
{
    bool showDate = false;
    int32_t dateX = 0;
};
// Both texts when title and date together are narrower than the client width less the margins
// and 20 pixels (the date then 108 pixels from the right edge); the title alone otherwise.
CaptionLayout LayoutCaption(int32_t titleWidth, int32_t dateWidth, int32_t clientWidth, int32_t margin);

// The popup's texts: the author and the modification date as shown.
struct PopupCaption
{
    CUString title;
    std::string date;
};
PopupCaption CaptionOf(const MarkupAnnotation& markup);

// A text typed into the popup: stored when it differs from Contents, with M now and T the user;
// whether it was.
bool StorePopupText(MarkupAnnotation& markup, const CUString& text, const CUString& user);

// The popup colour for an annotation colour given as ARGB: its red, green and blue as 0x00BBGGRR.
uint32_t PopupColorOfArgb(uint32_t argb);

} // namespace Zelk::Gui
