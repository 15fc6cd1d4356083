/*
 * Builds the find controls and links them to a search model: the buttons and Return start, cancel
 * or clear through the model, and the model answers through the host methods at the end, which
 * look up views and carets and refresh the progress. Whether the model is searching decides which
 * controls are shown and enabled, and m_searchingLayout remembers the state last laid out. The
 * destructor has to end the search and unhook the tree before the members go.
 */
#include "app/panes/SearchDialog.h"

#include <wx/msgdlg.h>

#include "app/panes/PanesReadyFile.h"
#include "app/panes/core/TreeMarkup.h"
#include "app/shell/Application.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/MainFrameWindow.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/TextProgressCtrl.h"
#include "app/shell/dialogs/WxText.h"
#include "app/shell/images/SmartBitmap.h"
#include "app/view/DocumentView.h"
#include "engine/editing/caret/Caret.h"

namespace Zelk::Gui {

namespace {

wxString UIText(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

wxBitmap StopBitmap()
{
    App::SmartBitmap picture(SearchDialog::kStopIcon, "ICON_RES");
    if (auto image = picture.GetImage())
        return wxBitmap(*image);
    // A picture that fails to load still leaves the button with a bitmap of a fixed size.
    return wxBitmap(20, 20);
}

// Gives null for a null view and for a view of another class, so callers test the result before
// using it.
DocumentView* ViewOf(App::DocumentView* view)
{
    return dynamic_cast<DocumentView*>(view);
}

} // namespace

SearchDialog::SearchDialog(wxWindow* parent) : wxPanel(parent, wxID_ANY), m_model(*this)
{
    m_text = new wxTextCtrl(this, kText, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
    m_case = new wxCheckBox(this, kCaseSensitive, wxString());
    m_newSearch = new wxButton(this, kNewSearch, wxString());
    m_clearAll = new wxButton(this, kClearAll, wxString());
    m_progress = new App::CTextProgressCtrl(this, kProgress, wxDefaultPosition, wxSize(100, 18));
    m_progress->SetShowPercent(false);
    m_progress->SetPos(0);
    m_progress->SetTextBkColour(0x000000);
    m_stop = new wxBitmapButton(this, kStop, StopBitmap(), wxDefaultPosition, wxSize(26, 26));
    m_resultsLabel = new wxStaticText(this, kResultsLabel, wxString());
    m_tree =
        new TreeView(this, kResultsTree, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN | wxTAB_TRAVERSAL);
    m_tree->GetCore().SetMarkup(true);
    // The link runs both ways: the model gets the tree's core to work on, and the tree gets the
    // model as its controller.
    m_model.Attach(&m_tree->GetCore());
    m_tree->SetController(&m_model);
    // The labels come before the first layout, which takes its sizes from them.
    SetTexts();

    m_text->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdateButtons(); });
    // The text is selected once the toolkit has moved the focus, which places the cursor itself
    // (again when the window becomes the active one), until the user types or clicks there.
    m_text->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        m_selectOnFocus = false;
        event.Skip();
    });
    m_text->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        m_selectOnFocus = false;
        event.Skip();
    });
    m_text->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        if (!m_selectOnFocus)
            return;
        // The flag is tested again inside the queued call, because a key or a click may clear it
        // between the focus event and the call.
        CallAfter([this] {
            if (!m_selectOnFocus)
                return;
            m_text->SetSelection(0, m_text->GetLastPosition());
            m_text->ShowPosition(0);
        });
    });
    m_newSearch->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartSearch(); });
    m_clearAll->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ClearAll(); });
    m_stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CancelSearch(); });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        LayoutControls();
        event.Skip();
    });
    // Return starts a search from the edit and goes to the selected hit from the tree; other keys
    // travel on to the frame's shortcuts.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        // Return with a modifier, such as Ctrl+Return, is not taken here and travels on.
        if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && event.GetModifiers() == wxMOD_NONE) {
            wxWindow* focus = wxWindow::FindFocus();
            if (focus == m_text) {
                StartSearch();
                return;
            }
            if (focus == m_tree && !m_tree->GetCore().IsEditing()) {
                GoToResult();
                return;
            }
        }
        event.Skip();
    });
    // The destructor removes the lines without asking whether they were added; removing an absent
    // entry does nothing.
    if (IsPanesReadyFileWanted()) {
        AddReadyLines(this, [this] {
            std::string lines = m_model.IsSearching()
                                    ? "search searching " + m_progress->GetLabel().utf8_string() + "\n"
                                    : std::string("search idle\n");
            for (wxWindow* button : {static_cast<wxWindow*>(m_newSearch), static_cast<wxWindow*>(m_clearAll),
                                     static_cast<wxWindow*>(m_stop)})
                lines += DescribeReadyButton(button);
            return lines;
        });
    }
    LayoutControls();
}

SearchDialog::~SearchDialog()
{
    RemoveReadyLines(this);
    // No search thread posts into the model once it is joined.
    m_model.StopSearch();
    // The model is a member and dies before the base class destroys the child windows, so the tree
    // would otherwise outlive its controller.
    m_tree->SetController(nullptr);
}

void SearchDialog::SetTexts()
{
    m_resultsLabel->SetLabel(UIText(242));
    m_newSearch->SetLabel(UIText(240));
    m_clearAll->SetLabel(UIText(241));
    m_case->SetLabel(UIText(4503));
}

void SearchDialog::UpdateFonts()
{
    // Texts and fonts both change the best sizes of the controls, so the layout comes last.
    SetTexts();
    ApplyFonts(*this);
    m_tree->UpdateFont();
    LayoutControls();
}

void SearchDialog::SetFocus()
{
    // Set before the focus moves, so that the focus handler already finds it and repeats the
    // selection made below.
    m_selectOnFocus = true;
    m_text->SetFocus();
    m_text->SetSelection(0, m_text->GetLastPosition());
}

void SearchDialog::UpdateButtons()
{
    const bool idle = !m_model.IsSearching();
    // A new search needs an idle model and some text; clearing and the case switch need only the
    // idle model.
    m_newSearch->Enable(idle && !m_text->GetValue().empty());
    m_clearAll->Enable(idle);
    m_case->Enable(idle);
    // Only a change: setting the same state again drops the text's selection.
    if (m_text->IsEditable() != idle)
        m_text->SetEditable(idle);
}

void SearchDialog::LayoutControls()
{
    // Recorded so that OnSearchStateChanged can tell a change of state from mere progress and lays
    // out again only for the former.
    const bool searching = m_model.IsSearching();
    m_searchingLayout = searching;
    const wxSize client = GetClientSize();
    const int left = kMargin;
    // A client width of 300 gives 300 - 22 = 278. While searching, a stop button 26 wide leaves
    // the bar 278 - 8 - 26 = 244, and the button starts at 11 + 244 + 8 = 263 and ends at 289, the
    // right margin. Narrow panes stop at 0, never at a negative width.
    const int width = std::max(0, client.x - 2 * kMargin);
    const int bottom = client.y - kMargin;
    int y = kMargin;
    const int textHeight = m_text->GetBestSize().y;
    m_text->SetSize(left, y, width, textHeight);
    y += textHeight + kGap;
    const int caseHeight = m_case->GetBestSize().y;
    m_case->SetSize(left, y, width, caseHeight);
    y += caseHeight + kGap;
    const wxSize newSize = m_newSearch->GetBestSize();
    const wxSize clearSize = m_clearAll->GetBestSize();
    m_newSearch->SetSize(left, y, newSize.x, newSize.y);
    m_clearAll->SetSize(left + newSize.x + kGap, y, clearSize.x, clearSize.y);
    y += std::max(newSize.y, clearSize.y) + kGap;
    m_stop->Show(searching);
    m_progress->Show(searching);
    if (searching) {
        const wxSize stop = m_stop->GetSize();
        const int barWidth = std::max(0, width - kGap - stop.x);
        const int barHeight = m_progress->GetSize().y;
        m_stop->SetSize(left + barWidth + kGap, y, stop.x, stop.y);
        // The bar is centred on the stop button: heights of 18 and 26 put it 13 - 9 = 4 pixels
        // lower.
        m_progress->SetSize(left, y + stop.y / 2 - barHeight / 2, barWidth, barHeight);
        y += stop.y + kGap;
    }
    const int labelHeight = m_resultsLabel->GetBestSize().y;
    m_resultsLabel->SetSize(left, y, width, labelHeight);
    y += labelHeight;
    // The tree takes the height that is left, or none when the controls above already fill the
    // pane.
    m_tree->SetSize(left, y, width, std::max(0, bottom - y));
    m_tree->Refresh();
    UpdateButtons();
}

void SearchDialog::StartSearch()
{
    const wxString text = m_text->GetValue();
    // Return in the edit calls this directly, whatever the state of the New Search button, so the
    // conditions are checked here too.
    if (text.empty() || m_model.IsSearching())
        return;
    App::DocumentView* view = GetActiveView();
    if (!view || !view->GetDocument() || !view->GetDocument()->IsLoaded())
        return;
    // The old progress is cleared before the model starts, so that nothing the new search reports
    // is overwritten here.
    m_progress->SetPos(0);
    m_progress->SetLabel(wxString());
    m_model.StartSearch(view, App::ToU16String(text), m_case->GetValue());
}

void SearchDialog::CancelSearch()
{
    m_model.CancelSearch();
}

void SearchDialog::ClearAll()
{
    m_model.ClearResults();
    m_tree->Refresh();
}

void SearchDialog::StopSearch()
{
    m_model.StopSearch();
}

void SearchDialog::OnViewDestroyed(App::DocumentView* view)
{
    m_model.OnViewDestroyed(view);
}

void SearchDialog::GoToResult()
{
    m_model.GoToResult(m_tree->GetSelected());
}

std::vector<std::string> SearchDialog::GetRowTexts()
{
    std::vector<std::string> rows;
    // The walk follows the visible nodes only; a row at depth 2 is indented by four spaces, and
    // its markup is stripped.
    for (App::TreeNode node = m_model.GetFirst(); node; node = m_model.GetNextVisible(node))
        rows.push_back(std::string(2 * static_cast<size_t>(m_model.GetDepth(node)), ' ') +
                       App::ToWxString(App::StripTreeMarkup(m_model.GetText(node))).utf8_string());
    return rows;
}

// ---- SearchPaneHost

void SearchDialog::WakeUp()
{
    // Any thread: the drain runs on the UI thread's queue.
    CallAfter([this] { m_model.DrainInbox(); });
}

Zelk::CCaret* SearchDialog::GetSearchCaret(App::DocumentView* view)
{
    App::PDFDocument* document = view ? view->GetDocument() : nullptr;
    // Null stands for no view, no document or a document not loaded yet.
    return document && document->IsLoaded() ? view->GetTextCaret() : nullptr;
}

int32_t SearchDialog::GetPageCount(App::DocumentView* view)
{
    // The view must not be null here, unlike in GetSearchCaret.
    return view->GetPageCount();
}

std::string SearchDialog::GetPathName(App::DocumentView* view)
{
    return view->GetDocument() ? view->GetDocument()->GetPathName() : std::string();
}

App::DocumentView* SearchDialog::GetActiveView()
{
    // Null before the application or its main frame exists.
    MainFrameWindow* frame = GetGuiApplication() ? GetGuiApplication()->GetMainFrame() : nullptr;
    return frame ? frame->GetActiveDocumentView() : nullptr;
}

void SearchDialog::ActivateView(App::DocumentView* view)
{
    // Climbs from the view's window to the nearest enclosing child frame and activates that one; a
    // view with no window of this kind leaves everything as it is.
    for (wxWindow* window = ViewOf(view); window; window = window->GetParent()) {
        if (auto* child = dynamic_cast<ChildFrame*>(window)) {
            child->Activate();
            return;
        }
    }
}

void SearchDialog::ShowCaret(App::DocumentView* view)
{
    if (DocumentView* shown = ViewOf(view))
        shown->ShowFoundText(true);
}

void SearchDialog::TellStaleResult()
{
    wxMessageBox(UIText(kStaleText), "Zelk PDF", wxOK | wxICON_INFORMATION, this);
}

void SearchDialog::FocusTree()
{
    m_tree->SetFocus();
}

void SearchDialog::OnSearchStateChanged()
{
    if (m_model.IsSearching()) {
        m_progress->SetLabel(App::ToWxString(m_model.GetProgressText()));
        m_progress->SetPos(m_model.GetProgressPosition());
    }
    // When the search ends, the layout hides the bar with its last text, and StartSearch clears it
    // the next time.
    if (m_model.IsSearching() != m_searchingLayout)
        LayoutControls();
    // Published after the layout, so that the button positions and states are the new ones.
    if (IsPanesReadyFileWanted())
        PublishPanesReadySection();
}

} // namespace Zelk::Gui
