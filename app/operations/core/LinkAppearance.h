#pragma once

// LinkAppearance: the appearance choices of the link dialog read from a link and written back:
// visible or invisible rectangle, highlight mode, line thickness, line style and colour.
#include <cstdint>

namespace Zelk {
class LinkAnnotation;
}

namespace Zelk::App {

struct LinkAppearance
{
    enum LinkStyle : int32_t
    {
        kVisible = 0,
        kInvisible = 1,
    };
    enum Thickness : int32_t
    {
        kThin = 0,
        kMedium = 1,
        kThick = 2,
    };
    enum LineStyle : int32_t
    {
        kSolid = 0,
        kDashed = 1,
        kUnderline = 2,
    };

    int32_t linkStyle = kInvisible;
    // 0 none, 1 invert, 2 outline, 3 push ("Inset").
    int32_t highlight = 0;
    int32_t thickness = kThin;
    int32_t lineStyle = kSolid;
    // Red in the low byte, then green, then blue; black when the link has no colour.
    uint32_t color = 0;

    // Visible when the border width is above 0; thin for width 1 (and any width below 2 other
    // than 1), medium for 2, thick above 2; dashed and underline from the border style's kind,
    // solid otherwise; the colour's red, green and blue bytes.
    static LinkAppearance Read(const LinkAnnotation& link);
    // Thickness, line style and colour are offered only for a visible rectangle.
    bool DetailsEnabled() const { return linkStyle == kVisible; }
    // Writes the choices: the link's border style (a new one of width 1, solid, dash [3] when it
    // has none) gets width 0 when invisible, else 1, 2 or 3, and kind 0, 1 or 4; then the
    // highlight mode and the colour. Marks the link modified.
    void Apply(LinkAnnotation& link) const;
};

} // namespace Zelk::App
