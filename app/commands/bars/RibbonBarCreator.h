#pragma once

// RibbonBarCreator: builds the main frame's command bars: the ribbon with its application menu,
// quick access bar and Custom tab, or in hide mode the two classic toolbars, "View" along the top
// and "Tools" (Open first) down the left, as panes of the frame's AUI manager; it holds the
// frame's command-bar manager with its menu tracker and colour dialog, and keeps the ribbon's texts
// and font in the current language. The windows belong to the frame; the ribbon's model and the
// command-bar manager live until the frame goes.
#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/commands/bars/PopupBars.h"
#include "app/commands/bars/RibbonWindow.h"
#include "app/commands/core/Singleton.h"
#include "app/commands/core/controls/CommandBar.h"
#include "app/commands/core/ribbon/RibbonLayout.h"

namespace Zelk::Gui {

class CommandToolBar;

class RibbonBarCreator : public App::Singleton<RibbonBarCreator>
{
public:
    RibbonBarCreator();
    ~RibbonBarCreator() override;

    // The ribbon on the frame, at the top of its AUI manager (nothing without one): the
    // application menu, the tabs and the quick access bar's reset state. The hooks are the
    // window's (see RibbonWindow). The frame lays out its panes afterwards.
    void CreateRibbon(wxFrame& frame, RibbonWindow::Hooks hooks);
    // The classic toolbars on the frame, when the frame has an AUI manager (its command-bar
    // manager); without one nothing is built. The frame lays out its panes afterwards.
    void CreateToolbars(wxFrame& frame);
    // The quick access bar's default buttons; nothing without a ribbon.
    void ResetQuickAccessControls();
    // The ribbon's fonts ask for the current language's face.
    void UpdateRibbonFont();

    // The ribbon and its window; null in hide mode and before the ribbon is built.
    App::RibbonBar* GetRibbon() const { return m_ribbon; }
    RibbonWindow* GetRibbonWindow() const { return m_ribbonWindow; }

    // The toolbars of the frame built last; null before, and after the frame went.
    CommandToolBar* GetViewToolBar() const { return m_viewBar; }
    CommandToolBar* GetToolsToolBar() const { return m_toolsBar; }
    App::CommandBars* GetCommandBars() const { return m_commandBars.get(); }

    // The commands of the Custom tab's command group in order; none without a ribbon.
    std::vector<uint32_t> GetCustomTabCommandIds() const;
    // Rebuilds the Custom tab's command group from the ids (the settings are the caller's to
    // write); nothing without a ribbon.
    void FillCustomGroup(std::span<const uint32_t> ids);

private:
    void ForgetFrame();
    // The command-bar manager for the frame, which forgets it when it goes.
    void TakeFrame(wxFrame& frame);

    // Shared with the ribbon's window, which may outlive the creator's hold on its frame.
    std::shared_ptr<App::CommandBars> m_commandBars;
    App::RibbonBar* m_ribbon = nullptr;
    std::unique_ptr<App::RibbonLayout> m_layout;
    RibbonWindow* m_ribbonWindow = nullptr;
    WxPopupTracker m_tracker;
    WxColorChooser m_chooser;
    wxFrame* m_frame = nullptr;
    CommandToolBar* m_viewBar = nullptr;
    CommandToolBar* m_toolsBar = nullptr;
};

// Every text of the ribbon in the current language, and its font: a language-change handler,
// registered when the creator is made, and run once when the main frame is complete.
void OnRibbonLanguageChanged();

} // namespace Zelk::Gui
