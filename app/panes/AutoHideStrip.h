#pragma once

// AutoHideStrip: the narrow strip at the frame's right edge that holds a tab for each auto-hidden
// pane, in the order the panes were hidden: the pane's icon above its caption written top to
// bottom. A click on a tab tells the owner which pane it names. The frame owns the window; the
// owner (the panes manager) keeps the list of tabs.
#include <wx/bitmap.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Zelk::Gui {

class AutoHideStrip final : public wxWindow
{
public:
    static constexpr int kWidth = 24; // device-independent pixels

    struct Tab
    {
        uint32_t id;
        wxString caption;
        wxBitmap icon;
    };

    AutoHideStrip(wxWindow* parent, std::function<void(uint32_t)> onTabClicked);

    void SetTabs(std::vector<Tab> tabs);
    const std::vector<Tab>& GetTabs() const { return m_tabs; }
    // The tab's rectangle in client coordinates; empty for a pane without a tab.
    wxRect GetTabRect(uint32_t id);

private:
    void OnPaint(wxPaintEvent& event);
    std::vector<wxRect> TabRects();

    std::vector<Tab> m_tabs;
    std::function<void(uint32_t)> m_onTabClicked;
};

} // namespace Zelk::Gui
