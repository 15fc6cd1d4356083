#pragma once

// RibbonWindow: the ribbon on the screen, beside what the toolkit's ribbon lacks. A panel at the
// top of the main frame holds the quick access bar (above or below), the application button and
// PDFRibbonBar, whose pages are the tabs, whose panels the groups and whose button bars and
// fields the controls of the ribbon model. What it shows comes from the model alone: it listens
// to the model's bars and builds its pages again when tabs, groups or controls come and go. The
// frame owns the window; the window owns the model and shares the command bars it was made on.
#include <wx/bmpbuttn.h>
#include <wx/panel.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/buttonbar.h>
#include <wx/ribbon/page.h>
#include <wx/sizer.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/commands/core/ribbon/RibbonModel.h"

class wxAuiToolBar;

namespace Zelk::Gui {

// The toolkit's ribbon with what the program asks of it: where its tabs are, a page given its
// panels after the others were laid out, and the theme's colours and font asked for once.
class PDFRibbonBar final : public wxRibbonBar
{
public:
    PDFRibbonBar(wxWindow* parent, long style);
    // The tab's rectangle in the bar's client pixels; empty for an index outside the tabs.
    wxRect GetTabRect(size_t index) const;
    // Lays out a page whose panels came after the bar was realised, where the bar's pages go, and
    // measures the bar again.
    void RealizePage(wxRibbonPage& page);

    // The toolkit asks the theme for a window's default colours and font every time a drawing
    // context is made on it, which the ribbon's sizing does thousands of times: the bar and its
    // parts answer from the one answer kept here, asked again after ForgetAttributes.
    wxVisualAttributes GetDefaultAttributes() const override;
    void ForgetAttributes() { m_attributes.reset(); }

private:
    mutable std::optional<wxVisualAttributes> m_attributes;
};

// The application menu's entry of a recent file (index 0 the newest): "&1 " and the file's name
// without its folders, an "&" of the name doubled so that the name shows whole and only the number
// marks a key.
wxString RecentFileEntryLabel(size_t index, const std::string& utf8Path);

class RibbonWindow final : public wxPanel, private App::CommandBarView
{
public:
    // What the window asks its owner for: the recent files for the application menu (UTF-8
    // paths, newest first), their opening, the frame's exit, the commands of the context menu
    // that the frame carries out (9607), a drop-down for a control whose popup holds a gallery
    // (false when none could be shown), and news that the window's height changed.
    struct Hooks
    {
        std::function<std::vector<std::string>()> recentFiles;
        std::function<void(const std::string&)> openRecent;
        std::function<void()> exit;
        std::function<void(int32_t)> frameCommand;
        std::function<bool(App::BarControl&, const wxRect&)> galleryDropDown;
        std::function<void()> heightChanged;
    };

    RibbonWindow(wxWindow* parent, std::shared_ptr<App::CommandBars> commandBars,
                 std::unique_ptr<App::RibbonBar> ribbon, Hooks hooks);
    ~RibbonWindow() override;

    PDFRibbonBar& GetRibbonBar() const { return *m_bar; }
    App::RibbonBar& GetModel() const { return m_ribbon; }
    // The height the window needs now: the ribbon with or without its panels, the quick access
    // bar and the application button.
    int GetNeededHeight();
    // The tab shown; -1 for none.
    int32_t GetCurrentTabId() const;
    bool SelectTab(int32_t tabId);
    // Shows the tab of the 0-based index; false for an index past the tabs.
    bool SelectTabAt(size_t index);
    // The face the ribbon's fonts ask for.
    void SetFontFace(const wxString& face);
    const wxString& GetFontFace() const { return m_fontFace; }

    // Screen rectangles: every tab, and every control of the current tab that is shown.
    std::vector<std::pair<int32_t, wxRect>> GetTabRects() const;
    std::vector<std::pair<int32_t, wxRect>> GetControlRects() const;
    // The control of the current tab with the id; null when none shows.
    App::BarControl* FindShownControl(int32_t id) const;
    // The window of a field or combo of the current tab; null for the others.
    wxWindow* GetFieldWindow(const App::BarControl& control) const;
    wxWindow* GetApplicationButton() const { return m_appButton; }
    wxAuiToolBar* GetQuickAccessBar() const { return m_quickAccess; }

    // Builds the pages at once when a change asked for them (rather than from the event loop), so
    // that the frame lays itself out with the ribbon's final height.
    void BuildNow();
    // Shows the application menu under its button.
    void ShowSystemMenu();
    // Shows the context menu for the control (null for none) at the screen point.
    void ShowContextMenu(const App::BarControl* selected, const wxPoint& screen);

private:
    // A control as it shows: in a button bar under a button id, or as a field window.
    struct Placed
    {
        App::BarControl* control = nullptr;
        wxRibbonButtonBar* buttons = nullptr;
        int buttonId = wxID_NONE;
        wxWindow* window = nullptr;
        int32_t tabId = 0;
        // A colour button's colour its picture shows; kNoColour until its picture is coloured.
        mutable uint64_t shownColour = kNoColour;
    };
    static constexpr uint64_t kNoColour = ~uint64_t{0};
    class BarListener;

    void Build();
    void BuildQuickAccess();
    // A page for the tab with its tab row entry; its panels come with FillPage.
    void MakePage(App::RibbonTab& tab);
    void FillPage(size_t index);
    // Gives the page of the index its panels when it has none yet.
    void EnsurePage(size_t index);
    // The pages not shown get their panels one by one from the event loop.
    void FillPagesLater();
    void AddControls(wxWindow* panel, wxSizer& sizer, App::RibbonGroup& group, int32_t tabId);
    void PlaceField(wxWindow* panel, wxSizer& sizer, App::BarControl& control, int32_t tabId);
    void ShowState(const Placed& placed);
    const Placed* FindPlaced(const App::BarControl& control) const;
    const Placed* FindPlaced(const wxRibbonButtonBar* buttons, int buttonId) const;
    void ScheduleBuild();
    // Takes the window's listeners off the model's group bars (and the quick access bar).
    void ForgetBars(bool quickAccessToo);
    // The shown controls may be gone (taken off the model, or going with it): the field windows
    // that hold them hear no more events, and no click or tool finds them, until the pages are
    // built again.
    void LetGoOfControls();
    void PublishGeometry();
    void ApplyFont();
    void OpenPopup(App::BarControl& control, const wxRect& screen);
    void RunContextEntry(int32_t id);

    void OnTopLevelMove(wxMoveEvent& event);
    void OnButton(wxRibbonButtonBarEvent& event);
    void OnDropDown(wxRibbonButtonBarEvent& event);
    void OnControlChanged(App::BarControl& control) override;
    void OnBarRedraw() override;
    void OnBarLayout() override;

    std::shared_ptr<App::CommandBars> m_commandBars;
    std::unique_ptr<App::RibbonBar> m_ownedRibbon;
    App::RibbonBar& m_ribbon;
    Hooks m_hooks;
    wxBoxSizer* m_sizer = nullptr;
    wxBitmapButton* m_appButton = nullptr;
    wxAuiToolBar* m_quickAccess = nullptr;
    PDFRibbonBar* m_bar = nullptr;
    wxWindow* m_topLevel = nullptr;
    std::vector<Placed> m_placed;
    // Per page of the bar: whether it has its panels.
    std::vector<bool> m_filled;
    bool m_fillPending = false;
    std::vector<std::pair<int, App::BarControl*>> m_quickTools;
    std::vector<std::unique_ptr<BarListener>> m_listeners;
    wxString m_fontFace;
    bool m_buildPending = false;
    bool m_publishPending = false;
    bool m_quickAccessBelow = false;
    bool m_minimized = false;
};

} // namespace Zelk::Gui
