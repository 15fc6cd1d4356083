#pragma once

// RibbonBarCreator: builds the main frame's command bars. Until the ribbon comes it builds the two
// classic toolbars, "View" along the top and "Tools" (Open first) down the left, and, while the
// user's Custom tab holds commands, a "Custom" toolbar under "View", as panes of the frame's AUI
// manager, and holds the frame's command-bar manager with its menu tracker and colour dialog. The
// toolbars belong to the frame; the command-bar manager lives until the frame goes.
#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/commands/bars/PopupBars.h"
#include "app/commands/core/Singleton.h"
#include "app/commands/core/controls/CommandBar.h"

namespace Zelk::Gui {

class CommandToolBar;

class RibbonBarCreator : public App::Singleton<RibbonBarCreator>
{
public:
    RibbonBarCreator();
    ~RibbonBarCreator() override;

    // The classic toolbars on the frame, when the frame has an AUI manager (its command-bar
    // manager); without one nothing is built. The frame lays out its panes afterwards.
    void CreateToolbars(wxFrame& frame);

    // The toolbars of the frame built last; null before, and after the frame went.
    CommandToolBar* GetViewToolBar() const { return m_viewBar; }
    CommandToolBar* GetToolsToolBar() const { return m_toolsBar; }
    // The Custom tab's toolbar; null while the tab holds no commands.
    CommandToolBar* GetCustomToolBar() const { return m_customBar; }
    App::CommandBars* GetCommandBars() const { return m_commandBars.get(); }

    // The commands of the Custom tab in tab order: those stored in the user's settings until
    // SetCustomTabCommands replaces them.
    std::vector<uint32_t> GetCustomTabCommands();
    // Makes the ids the Custom tab's commands and rebuilds its bar at once (the settings are the
    // caller's to write).
    void SetCustomTabCommands(std::span<const uint32_t> ids);

private:
    void ForgetFrame();
    // The Custom tab's toolbar made anew from its commands (none without commands).
    void BuildCustomBar(wxAuiManager& manager);

    std::unique_ptr<App::CommandBars> m_commandBars;
    WxPopupTracker m_tracker;
    WxColorChooser m_chooser;
    wxFrame* m_frame = nullptr;
    CommandToolBar* m_viewBar = nullptr;
    CommandToolBar* m_toolsBar = nullptr;
    CommandToolBar* m_customBar = nullptr;
    // Read from the settings on first use.
    std::optional<std::vector<uint32_t>> m_customTab;
};

} // namespace Zelk::Gui
