#pragma once

// The main frame's status bar: the quick find, the page navigation with its page field, the menus
// of the page view and layout, and the zoom menu, buttons and slider, every one bound to its
// command. StatusBar is the bar window, which lays its panes' windows out in its fields on every
// size change and shows the tooltips of the panes without a window of their own.
// StatusBarCreator, a member of the frame, builds the bar, owns the bound controls, follows the
// language and re-centres the navigation when the frame's width changes. The frame owns the bar's
// window; the creator owns the command bars that make and show the menus' popup bars.
#include <wx/frame.h>
#include <wx/statusbr.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/commands/core/controls/StatusBarPanes.h"

namespace Zelk::App {
class ActionControl;
class BarControl;
class CommandBars;
class PopupTracker;
} // namespace Zelk::App

namespace Zelk::Gui {

class StatusBar final : public wxStatusBar
{
public:
    static constexpr int kMinimumHeight = 24;

    explicit StatusBar(wxFrame& frame);

    App::StatusBarPanes& GetPanes() { return m_panes; }
    const App::StatusBarPanes& GetPanes() const { return m_panes; }
    // Puts the window into the pane; the pane shows and lays it out from now on.
    void SetPaneWindow(uint32_t id, wxWindow* window);
    wxWindow* GetPaneWindow(uint32_t id) const;
    // The pane's rectangle in the bar's client pixels; nullopt for an unknown pane.
    std::optional<wxRect> GetPaneRect(uint32_t id) const;
    // Gives the fields their widths and texts, puts each window into its field, and lists the
    // visible panes in the ready file.
    void LayoutPanes();
    // The visible panes in the ready file, at their screen places now.
    void PublishPanes() const;
    // The id of the pane under the point (client pixels); nullopt between and outside the panes.
    std::optional<uint32_t> PaneAt(wxPoint point) const;

    const wxString& GetTooltipFaceName() const { return m_tooltipFace; }
    void SetTooltipFaceName(const wxString& face) { m_tooltipFace = face; }

private:
    void OnSize(wxSizeEvent& event);
    void OnMotion(wxMouseEvent& event);

    App::StatusBarPanes m_panes;
    std::map<uint32_t, wxWindow*> m_windows;
    wxString m_tooltipFace;
    bool m_laying = false;
    bool m_painted = false;
};

class StatusBarCreator
{
public:
    StatusBarCreator();
    StatusBarCreator(const StatusBarCreator&) = delete;
    StatusBarCreator& operator=(const StatusBarCreator&) = delete;
    // The controls leave their commands and windows; the frame keeps the bar's window.
    ~StatusBarCreator();

    // Builds the bar at the bottom of the frame with its controls, once.
    void Create(wxFrame& frame, bool visible);
    // The panes' tooltips and label, the menu entries' captions, the centring and the fonts in
    // the current language. Nothing without a bar.
    void RefreshTexts();
    // Re-centres the navigation for the frame's client width. Nothing without a bar.
    void OnFrameSize(int width);
    // The frame moved: the ready file follows the panes.
    void OnFrameMove();

    // The bar; null before Create and in hide mode.
    StatusBar* GetStatusBar() const { return m_bar; }
    // The entries of the page-view and layout menus, in order.
    const std::vector<App::BarControl*>& GetViewEntries() const { return m_viewEntries; }
    // The font the bound controls were given last.
    const wxFont& GetControlFont() const { return m_font; }

private:
    template <class Control, class... Arguments> Control& AddControl(Arguments&&... arguments);
    void AddViewMenu(uint32_t paneId, uint32_t commandId, std::initializer_list<uint32_t> entries);
    void AddZoomMenu();
    void AddButton(uint32_t paneId, uint32_t commandId, App::ActionControl* delegate = nullptr);
    void ApplyFonts();

    wxFrame* m_frame = nullptr;
    StatusBar* m_bar = nullptr;
    // The menus' popup bars are made and tracked here, so that they live as long as the controls.
    std::unique_ptr<App::CommandBars> m_commandBars;
    std::unique_ptr<App::PopupTracker> m_tracker;
    std::vector<std::unique_ptr<App::ActionControl>> m_controls;
    std::vector<App::BarControl*> m_viewEntries;
    wxFont m_font;
    wxBitmap m_background;
};

} // namespace Zelk::Gui
