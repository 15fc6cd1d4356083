/*
 * Translates between a link annotation's border, highlight mode and colour and the small set of
 * choices a dialog can show. Read sorts free values into those choices and Apply writes fixed
 * values back, so a round trip can change a link: a width of 2.5 reads as kThick and is written as
 * 3.
 */
#include "app/operations/core/LinkAppearance.h"

#include <memory>

#include "engine/content/colour/Color.h"
#include "engine/interactive/annotations/BorderStyle.h"
#include "engine/interactive/annotations/LinkAnnotation.h"

namespace Zelk::App {

LinkAppearance LinkAppearance::Read(const LinkAnnotation& link)
{
    LinkAppearance appearance;
    const float width = link.GetBorderWidth();
    appearance.linkStyle = width > 0.0f ? kVisible : kInvisible;
    const int32_t mode = link.GetHighlightMode();
    appearance.highlight = mode >= 0 && mode <= 3 ? mode : 0;
    appearance.thickness = width == 2.0f ? kMedium : width > 2.0f ? kThick : kThin;
    if (const auto style = link.GetBorderStyle()) {
        if (style->GetStyle() == BorderStyle::kDashed)
            appearance.lineStyle = kDashed;
        else if (style->GetStyle() == BorderStyle::kUnderline)
            appearance.lineStyle = kUnderline;
    }
    if (const auto color = link.GetColor()) {
        const uint32_t argb = color->ToARGB(1.0f);
        // Swaps red and blue and drops the alpha: 0xFF112233 becomes 0x332211.
        appearance.color = ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
    }
    return appearance;
}

void LinkAppearance::Apply(LinkAnnotation& link) const
{
    // Starting from the link's own style carries over whatever is not set below.
    std::shared_ptr<BorderStyle> style = link.GetBorderStyle();
    if (!style)
        style = std::make_shared<BorderStyle>();
    constexpr float kWidths[] = {1.0f, 2.0f, 3.0f};
    // A thickness outside 0 to 2 is written as width 1.
    style->SetWidth(linkStyle == kInvisible ? 0.0f
                                            : kWidths[thickness >= 0 && thickness <= 2 ? thickness : 0]);
    constexpr int32_t kKinds[] = {BorderStyle::kSolid, BorderStyle::kDashed, BorderStyle::kUnderline};
    style->SetStyle(kKinds[lineStyle >= 0 && lineStyle <= 2 ? lineStyle : 0]);
    link.SetBorderStyle(style);
    link.SetHighlightMode(highlight);
    link.SetColor(color);
}

} // namespace Zelk::App
