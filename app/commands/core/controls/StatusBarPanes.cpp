/*
 * Keeps the status bar's panes as a plain list and answers questions about their widths, texts and
 * tooltips by pane id. The constructor fixes the order, and the lookups go through IndexOf, so
 * callers need not know positions. RefreshTexts is to be called once the language is set, and
 * again when it changes, since the texts are stored. CentringWidth reads the stored widths, so
 * changes made with SetWidth must come before it.
 */
#include "app/commands/core/controls/StatusBarPanes.h"

#include <algorithm>
#include <utility>

#include "app/shell/core/texts/Languages.h"

namespace Zelk::App {

namespace {

constexpr int32_t kButtonWidth = 18;
constexpr int32_t kFieldWidth = 84;
// The centring pane keeps the navigation this far left of the middle, past the find group.
constexpr int32_t kCentringMargin = 40;

} // namespace

StatusBarPanes::StatusBarPanes()
{
    // The order here is the order of the bar. The find label starts at width 0, and its width
    // stays so until SetWidth is called, since RefreshTexts sets its text alone.
    const std::pair<uint32_t, int32_t> panes[] = {{kFindLabelPane, 0},
                                                  {kFindEditPane, kFieldWidth},
                                                  {kFindButtonPane, kButtonWidth},
                                                  {kCentringPane, 5},
                                                  {kFirstPagePane, kButtonWidth},
                                                  {kPreviousPagePane, kButtonWidth},
                                                  {kPageEditPane, kFieldWidth},
                                                  {kNextPagePane, kButtonWidth},
                                                  {kLastPagePane, kButtonWidth},
                                                  {kStretchPane, 5},
                                                  {kPageViewPane, kButtonWidth},
                                                  {kPageLayoutPane, kButtonWidth},
                                                  {kZoomMenuPane, 40},
                                                  {kZoomOutPane, kButtonWidth},
                                                  {kZoomSliderPane, 180},
                                                  {kZoomInPane, kButtonWidth}};
    for (const auto& [id, width] : panes) {
        StatusBarPane& pane = m_panes.emplace_back();
        pane.id = id;
        pane.width = width;
        pane.stretch = id == kStretchPane;
    }
}

std::optional<size_t> StatusBarPanes::IndexOf(uint32_t id) const
{
    const auto found =
        std::find_if(m_panes.begin(), m_panes.end(), [&](const auto& pane) { return pane.id == id; });
    if (found == m_panes.end())
        return std::nullopt;
    return static_cast<size_t>(found - m_panes.begin());
}

int32_t StatusBarPanes::GetWidth(uint32_t id) const
{
    // An unknown id counts as width 0, so it adds nothing to a sum of widths.
    const std::optional<size_t> index = IndexOf(id);
    return index ? m_panes[*index].width : 0;
}

void StatusBarPanes::SetWidth(uint32_t id, int32_t width)
{
    // An unknown id is ignored; no pane is added for it.
    if (const std::optional<size_t> index = IndexOf(id))
        m_panes[*index].width = width;
}

void StatusBarPanes::SetText(uint32_t id, std::u16string text)
{
    if (const std::optional<size_t> index = IndexOf(id))
        m_panes[*index].text = std::move(text);
}

std::u16string StatusBarPanes::TooltipText(uint32_t id)
{
    // The panes named here take their tooltip from a string with another id, either its caption or
    // its description. The rest use the string whose id is the pane's own, so a new pane needs
    // such a string or a case here.
    switch (id) {
    case kPreviousPagePane:
        return LoadLocalizedCaption(2313);
    case kNextPagePane:
        return LoadLocalizedCaption(2312);
    case kFindButtonPane:
        return LoadLocalizedCaption(57636);
    case kZoomInPane:
        return LoadLocalizedCaption(2324);
    case kZoomOutPane:
        return LoadLocalizedCaption(2325);
    case kPageEditPane:
        return LoadLocalizedDescription(2315);
    case kFindEditPane:
        return LoadLocalizedDescription(2310);
    case kFindLabelPane:
        return {};
    default:
        return LoadLocalizedString(id);
    }
}

void StatusBarPanes::RefreshTexts()
{
    for (StatusBarPane& pane : m_panes)
        pane.tooltip = TooltipText(pane.id);
    SetText(kFindLabelPane, LoadLocalizedCaption(kFindLabelPane));
}

int32_t StatusBarPanes::CentringWidth(int32_t frameWidth, int32_t frameBorder) const
{
    // With the first widths, a border of 2 and a frame 1000 wide, navigation is 156 + 4 = 160 and
    // find is 102 + 4 = 106, which gives 996 / 2 - 80 - 106 - 40 = 272. For a frame 400 wide the
    // sum is 198 - 80 - 106 - 40 = -28, so the result is 0.
    const int32_t navigation = GetWidth(kFirstPagePane) + GetWidth(kPreviousPagePane) +
                               GetWidth(kPageEditPane) + GetWidth(kNextPagePane) + GetWidth(kLastPagePane) +
                               2 * frameBorder;
    const int32_t find =
        GetWidth(kFindLabelPane) + GetWidth(kFindEditPane) + GetWidth(kFindButtonPane) + 2 * frameBorder;
    return std::max(0, (frameWidth - 2 * frameBorder) / 2 - navigation / 2 - find - kCentringMargin);
}

} // namespace Zelk::App
