#pragma once

// RibbonBarCreator: builds the main frame's command bars. Until the ribbon comes it builds the two
// classic toolbars, "View" along the top and "Tools" (Open first) down the left, as panes of the frame's AUI
// manager, and holds the frame's command-bar manager with its menu tracker and colour dialog. The
// toolbars belong to the frame; the command-bar manager lives until the frame goes.
#include <wx/frame.h>

#include <memory>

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
    App::CommandBars* GetCommandBars() const { return m_commandBars.get(); }

private:
    void ForgetFrame();

    std::unique_ptr<App::CommandBars> m_commandBars;
    WxPopupTracker m_tracker;
    WxColorChooser m_chooser;
    wxFrame* m_frame = nullptr;
    CommandToolBar* m_viewBar = nullptr;
    CommandToolBar* m_toolsBar = nullptr;
};

} // namespace Zelk::Gui
