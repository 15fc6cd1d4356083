#include "app/interactive/annotations/core/MarkupPopupLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/interactive/annotations/MarkupAnnotation.h"
#include "engine/objects/syntax/PDFDate.h"

namespace Zelk::Gui {

namespace {

int32_t Truncated(float value)
{
    return std::isfinite(value) ? static_cast<int32_t>(value) : 0;
}

} // namespace

WindowRect PopupRectInView(const Matrix& pageToView, const Rectangle& rect)
{
    Point a{std::min(rect.x1, rect.x2), std::max(rect.y1, rect.y2)};
    Point b{std::max(rect.x1, rect.x2), std::min(rect.y1, rect.y2)};
    pageToView.TransformPoint(a);
    pageToView.TransformPoint(b);
    return {Truncated(std::min(a.x, b.x)), Truncated(std::min(a.y, b.y)), Truncated(std::max(a.x, b.x)),
            Truncated(std::max(a.y, b.y))};
}

PopupScreenRect ComputePopupRect(const WindowRect& popup, const WindowRect& client, const ClientPoint& origin,
                                 int32_t margin, bool keepInside)
{
    WindowRect s{popup.left + origin.x, popup.top + origin.y, popup.right + origin.x,
                 popup.bottom + origin.y};
    const WindowRect v{client.left + origin.x, client.top + origin.y, client.right + origin.x,
                       client.bottom + origin.y};
    const int32_t w = s.right - s.left;
    const int32_t h = s.bottom - s.top;
    bool inside = true;
    if (popup.left < client.left) {
        inside = false;
        if (keepInside) {
            s.left = v.left + margin;
            s.right = s.left + w + margin > v.right ? v.right - margin : s.left + w;
        }
    }
    if (popup.top < client.top) {
        inside = false;
        if (keepInside) {
            s.top = v.top + margin;
            s.bottom = s.top + h + margin > v.bottom ? v.bottom - margin : s.top + h;
        }
    }
    if (popup.right > client.right) {
        inside = false;
        if (keepInside) {
            s.right = v.right - margin;
            s.left = s.right - w - margin < v.left ? v.left + margin : s.right - w;
        }
    }
    if (popup.bottom > client.bottom) {
        inside = false;
        if (keepInside) {
            s.bottom = v.bottom - margin;
            s.top = s.bottom - h - margin < v.top ? v.top + margin : s.bottom - h;
        }
    }
    return {s, keepInside || inside};
}

Rectangle PopupRectOnPage(const Matrix& pageToView, const WindowRect& screen, const ClientPoint& origin)
{
    Matrix toPage(pageToView);
    toPage.Invert();
    Point bottomLeft{static_cast<float>(screen.left - origin.x),
                     static_cast<float>(screen.bottom - origin.y)};
    Point topRight{static_cast<float>(screen.right - origin.x), static_cast<float>(screen.top - origin.y)};
    toPage.TransformPoint(bottomLeft);
    toPage.TransformPoint(topRight);
    Rectangle rect;
    rect.x1 = std::min(bottomLeft.x, topRight.x);
    rect.x2 = std::max(bottomLeft.x, topRight.x);
    rect.y1 = std::min(bottomLeft.y, topRight.y);
    rect.y2 = std::max(bottomLeft.y, topRight.y);
    return rect;
}

CaptionLayout LayoutCaption(int32_t titleWidth, int32_t dateWidth, int32_t clientWidth, int32_t margin)
{
    if (titleWidth + dateWidth < clientWidth - 2 * margin - 20)
        return {true, clientWidth - 108};
    return {false, 0};
}

PopupCaption CaptionOf(const MarkupAnnotation& markup)
{
    PopupCaption caption;
    caption.title = markup.GetTitle();
    if (const std::shared_ptr<PDFDate> date = markup.GetModificationDate())
        caption.date = date->ToDisplayString().Str();
    return caption;
}

bool StorePopupText(MarkupAnnotation& markup, const CUString& text, const CUString& user)
{
    if (text.Str() == markup.GetContents().Str())
        return false;
    markup.SetContents(text);
    PDFDate now;
    now.SetNow();
    markup.SetModificationDate(now);
    markup.SetTitle(user);
    return true;
}

uint32_t PopupColorOfArgb(uint32_t argb)
{
    return ((argb >> 16) & 0xFFu) | (argb & 0xFF00u) | ((argb & 0xFFu) << 16);
}

} // namespace Zelk::Gui
