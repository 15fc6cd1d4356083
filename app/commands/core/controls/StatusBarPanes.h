#pragma once

// The panes of the main frame's status bar without a window: their ids, widths and texts in order,
// the tooltip each pane shows in the current language, and the width of the pane that centres the
// page navigation in the frame. The status bar's window lays its fields and child windows out from
// this list.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Zelk::App {

// Pane ids, left to right.
inline constexpr uint32_t kFindLabelPane = 1905;
inline constexpr uint32_t kFindEditPane = 1906;
inline constexpr uint32_t kFindButtonPane = 1907;
inline constexpr uint32_t kCentringPane = 1914;
inline constexpr uint32_t kFirstPagePane = 1900;
inline constexpr uint32_t kPreviousPagePane = 1901;
inline constexpr uint32_t kPageEditPane = 1902;
inline constexpr uint32_t kNextPagePane = 1903;
inline constexpr uint32_t kLastPagePane = 1904;
inline constexpr uint32_t kStretchPane = 1915;
inline constexpr uint32_t kPageViewPane = 1913;
inline constexpr uint32_t kPageLayoutPane = 1912;
inline constexpr uint32_t kZoomMenuPane = 1911;
inline constexpr uint32_t kZoomOutPane = 1910;
inline constexpr uint32_t kZoomSliderPane = 1909;
inline constexpr uint32_t kZoomInPane = 1908;

struct StatusBarPane
{
    uint32_t id = 0;
    int32_t width = 0;
    // Takes the free width of the bar (and has no border).
    bool stretch = false;
    // The pane's own displayed text (the find label); the others show their controls.
    std::u16string text;
    std::u16string tooltip;
};

class StatusBarPanes
{
public:
    // The sixteen panes at their first widths, without texts.
    StatusBarPanes();

    const std::vector<StatusBarPane>& GetPanes() const { return m_panes; }
    std::optional<size_t> IndexOf(uint32_t id) const;
    int32_t GetWidth(uint32_t id) const;
    void SetWidth(uint32_t id, int32_t width);
    void SetText(uint32_t id, std::u16string text);

    // The tooltip of the pane in the current language; empty for none.
    static std::u16string TooltipText(uint32_t id);
    // The label text and every pane's tooltip in the current language.
    void RefreshTexts();

    // The width of the centring pane for a frame of that client width, f the frame border height:
    // (width - 2f) / 2 - N / 2 - F - 40, N the navigation panes' widths and F the find panes'
    // widths, each with 2f for its field. Never below 0: a negative width would make the pane
    // stretch.
    int32_t CentringWidth(int32_t frameWidth, int32_t frameBorder) const;

private:
    std::vector<StatusBarPane> m_panes;
};

} // namespace Zelk::App
