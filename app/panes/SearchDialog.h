#pragma once

// SearchDialog: the panel of the find bar: the text and its case switch, New Search and Clear
// All, while searching a progress bar with a stop button, and the results tree (id 4401) whose
// controller is the pane's SearchResultsModel. The caret's search runs on its own thread and
// posts into the model's inbox; the panel drains it on the UI thread. The main frame owns it (as
// a child window of the bar).
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

#include "app/commands/core/services/SidePanes.h"
#include "app/panes/TreeView.h"
#include "app/panes/core/SearchResultsModel.h"
#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::App {
class CTextProgressCtrl;
}

namespace Zelk::Gui {

class SearchDialog final : public wxPanel,
                           public App::DialogFontUpdater,
                           public App::SearchDialog,
                           private App::SearchPaneHost
{
public:
    enum ControlId : int
    {
        kResultsTree = 4401,
        kNewSearch = 4402,
        kText = 4403,
        kClearAll = 4405,
        kStop = 4407,
        kProgress = 4408,
        kResultsLabel = 4410,
        kCaseSensitive = 4411,
    };
    static constexpr uint16_t kStopIcon = 4501;
    static constexpr uint32_t kStaleText = 4502;
    static constexpr int kMargin = 11;
    static constexpr int kGap = 8;

    explicit SearchDialog(wxWindow* parent);
    ~SearchDialog() override;

    // Stops the current search and waits for every search still running.
    void StopSearch() override;
    // The view is going: its search stops and its rows go.
    void OnViewDestroyed(App::DocumentView* view);
    void ForgetView(App::DocumentView* view) override { OnViewDestroyed(view); }
    void UpdateFonts() override;
    // The focus arriving at the pane goes to the edit with its text selected.
    void SetFocus() override;

    // New Search: a search of the active view for the edit's text.
    void StartSearch();
    // The stop button: the search is asked to stop and the pane turns idle at once.
    void CancelSearch();
    // Clear All.
    void ClearAll();
    void GoToResult();
    // Places the controls for the state (searching or idle).
    void LayoutControls();

    App::SearchResultsModel& GetModel() { return m_model; }
    TreeView* GetTreeView() const { return m_tree; }
    wxTextCtrl* GetTextField() const { return m_text; }
    wxCheckBox* GetCaseSensitive() const { return m_case; }
    wxButton* GetNewSearchButton() const { return m_newSearch; }
    wxButton* GetClearAllButton() const { return m_clearAll; }
    wxBitmapButton* GetStopButton() const { return m_stop; }
    App::CTextProgressCtrl* GetProgressBar() const { return m_progress; }
    // The plain texts of the rows shown, in order (UTF-8), each indented by two spaces a level.
    std::vector<std::string> GetRowTexts();

private:
    // SearchPaneHost
    void WakeUp() override;
    Zelk::CCaret* GetSearchCaret(App::DocumentView* view) override;
    int32_t GetPageCount(App::DocumentView* view) override;
    std::string GetPathName(App::DocumentView* view) override;
    App::DocumentView* GetActiveView() override;
    void ActivateView(App::DocumentView* view) override;
    void ShowCaret(App::DocumentView* view) override;
    void TellStaleResult() override;
    void FocusTree() override;
    void OnSearchStateChanged() override;

    void SetTexts();
    void UpdateButtons();

    App::SearchResultsModel m_model;
    wxTextCtrl* m_text;
    wxCheckBox* m_case;
    wxButton* m_newSearch;
    wxButton* m_clearAll;
    wxBitmapButton* m_stop;
    App::CTextProgressCtrl* m_progress;
    wxStaticText* m_resultsLabel;
    TreeView* m_tree;
    bool m_searchingLayout = false;
    bool m_selectOnFocus = false;
};

} // namespace Zelk::Gui
