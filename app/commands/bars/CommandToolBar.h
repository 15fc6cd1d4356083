#pragma once

// CommandToolBar: a toolbar of the main frame (AUI) that shows a command bar and hands the user's
// clicks, Enter presses, choices and focus changes to its controls. Its tools show only what the
// controls hold: the toolkit's update pass never reaches them, and a check tool's own toggling is
// put back to the control's state after the click. The toolbar owns its command bar.
#include <wx/aui/auibar.h>

#include <memory>
#include <vector>

#include "app/commands/core/controls/CommandBar.h"

namespace Zelk::Gui {

class CommandToolBar final : public wxAuiToolBar, private App::CommandBarView
{
public:
    CommandToolBar(wxWindow* parent, std::unique_ptr<App::CommandBar> bar, long style);
    ~CommandToolBar() override;

    App::CommandBar& GetBar() const { return *m_bar; }
    // The tool id of the control, wxID_NONE while it is hidden or not of this bar.
    int GetToolIdOf(const App::BarControl& control) const;
    // The window of an edit field or combo; null for the others.
    wxWindow* GetWindowOf(const App::BarControl& control) const;

private:
    struct Tool
    {
        App::BarControl* control = nullptr;
        int toolId = wxID_NONE;
        wxWindow* window = nullptr;
    };

    void Build();
    void ReleaseTools();
    void AddControlTool(App::BarControl& control);
    void ShowState(const Tool& tool);
    const Tool* FindTool(int toolId) const;
    const Tool* FindTool(const App::BarControl& control) const;

    void OnControlChanged(App::BarControl& control) override;
    void OnBarRedraw() override;
    void OnBarLayout() override;

    void OnTool(wxCommandEvent& event);
    void OnDropDown(wxAuiToolBarEvent& event);
    void ShowPopupOf(App::BarControl& control, int toolId);

    std::unique_ptr<App::CommandBar> m_bar;
    std::vector<Tool> m_tools;
    bool m_layoutPending = false;
};

} // namespace Zelk::Gui
