/*
 * Lets the user build and edit a chain of actions: a panel picks the kind of action, adds it and
 * lists the chain, while small dialogs ask for a script, a web address or a page destination. The
 * panel keeps its state in m_model; its handlers change the model and then call ShowChain, which
 * brings the tree and the buttons into line with it. The script and address dialogs are modal and
 * count only when they end with wxID_OK. Picking a destination is modeless: OnAdd hides the host
 * dialog and frees the main window, and SelectDestinationDialog::Close undoes both.
 */
#include "app/operations/ActionEditors.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/operations/core/UrlHistory.h"
#include "app/shell/NativeWindow.h"
#include "app/shell/controls/ColorStatic.h"
#include "app/shell/controls/UnborderButton.h"
#include "app/shell/core/Resources.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

// Ids of localized strings, looked up through Text.
constexpr uint32_t kOkText = 300;
constexpr uint32_t kCancelText = 301;
constexpr uint32_t kEditWebLinkText = 5521;
constexpr uint32_t kEnterUrlLabelText = 5571;
constexpr uint32_t kPickTitleText = 5528;
constexpr uint32_t kPickLabelText = 5575;
constexpr uint32_t kScriptTitleText = 7300;

// Label colour and the ground of the buttons and of the panel behind the type list (Windows
// order, red in the low byte).
constexpr uint32_t kLabelColour = 0x723708;
const wxColour kButtonGround(220, 233, 251);
const wxColour kPanelGround(220, 234, 251);
// The same colour as kPanelGround (220, 234, 251) in ARGB form for the tree; the two change
// together.
constexpr uint32_t kPanelGroundArgb = 0xFFDCEAFB;
constexpr uint32_t kWhiteArgb = 0xFFFFFFFF;
// The rounded panel behind the type list and the Add button, and the rows' place.
const wxRect kPanelRect(12, 30, 290, 116);
// Also places the column of edit buttons, which starts at this y and stands in the free strip to
// the left.
const wxRect kRowsRect(48, 196, 254, 124);

wxString Text(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

std::string Utf8(const wxString& text)
{
    // The named buffer keeps the converted bytes alive while they are copied, and its length
    // carries over any embedded zero characters.
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}

// OK and Cancel in a row at the right.
wxSizer* OkCancel(wxWindow& dialog, wxButton** ok = nullptr)
{
    // The buttons are children of the dialog, which destroys them; the sizer has no owner until
    // the caller adds it to another one.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* okButton = new wxButton(&dialog, wxID_OK, Text(kOkText));
    okButton->SetDefault();
    row->AddStretchSpacer();
    row->Add(okButton, 0, wxRIGHT, 6);
    row->Add(new wxButton(&dialog, wxID_CANCEL, Text(kCancelText)));
    if (ok)
        *ok = okButton;
    return row;
}

} // namespace

// ---- CodeEdit

CodeEdit::CodeEdit(wxWindow* parent, wxWindowID id, const wxString& text)
    : wxTextCtrl(parent, id, text, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_PROCESS_TAB)
{
    // wxTE_PROCESS_TAB above makes Tab arrive here as a key instead of moving the focus to the
    // next control.
    Bind(wxEVT_KEY_DOWN, &CodeEdit::OnKeyDown, this);
}

void CodeEdit::OnKeyDown(wxKeyEvent& event)
{
    // Only a plain Tab is replaced. Returning without Skip keeps the control from handling the key
    // as well, while Shift+Tab and the like go on to it.
    if (event.GetKeyCode() == WXK_TAB && !event.HasAnyModifiers()) {
        WriteText("    "); // replaces the selection
        return;
    }
    event.Skip();
}

// ---- JavaScriptActionDialog

JavaScriptActionDialog::JavaScriptActionDialog(const std::string& script, wxWindow* parent)
    : App::SkinDialog(parent, kTemplateId, Text(kScriptTitleText), wxSize(420, 240),
                      wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_script(script)
{
    // The editor works on its own copy of the text; m_script changes only in the OK handler, so
    // after a cancel GetScript is not an edited text.
    m_edit = new CodeEdit(this, kEditId, wxString::FromUTF8(script.data(), script.size()));
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(this, wxID_OK, Text(kOkText)), 0, wxBOTTOM, 6);
    buttons->Add(new wxButton(this, wxID_CANCEL, Text(kCancelText)));
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 1 gives the editor the extra width when the dialog is resized; the button column
    // keeps its own.
    top->Add(m_edit, 1, wxEXPAND | wxALL, 8);
    top->Add(buttons, 0, wxTOP | wxRIGHT, 8);
    SetSizer(top);
    SetMinSize(wxSize(kMinWidth, kMinHeight));
    UpdateFonts();
    // The script in the system's monospace face, after the UI font went on the children.
    m_edit->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE)));
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // The text is taken over before the loop ends. As the event is not skipped, this
            // handler alone closes the dialog on OK.
            m_script = Utf8(m_edit->GetValue());
            EndModal(wxID_OK);
        },
        wxID_OK);
    CentreOnParent();
}

// ---- EditURIDialog

EditURIDialog::EditURIDialog(std::string& uri, wxWindow* parent)
    : App::SkinDialog(parent, kTemplateId, Text(kEditWebLinkText), wxDefaultSize), m_uri(uri)
{
    App::UrlHistory& history = App::UrlHistory::Instance();
    // Opened with the caller's address before the entries are read into the list below.
    history.Open(uri);
    m_combo = new wxComboBox(this, kComboId, wxString(), wxDefaultPosition, wxSize(320, -1), 0, nullptr,
                             wxCB_DROPDOWN | wxCB_SORT);
    for (const std::string& entry : history.GetEntries())
        m_combo->Append(wxString::FromUTF8(entry.data(), entry.size()));
    // With wxCB_SORT, index 0 is the first entry in sort order, whatever order the history gave.
    // An empty history leaves the field blank.
    if (m_combo->GetCount())
        m_combo->SetSelection(0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, kLabelId, Text(kEnterUrlLabelText)), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    top->Add(m_combo, 0, wxEXPAND | wxALL, 10);
    top->Add(OkCancel(*this), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
    UpdateFonts();
    CentreOnParent();
}

void EditURIDialog::OnOk()
{
    const std::string text = Utf8(m_combo->GetValue());
    // m_uri refers to the caller's string, which receives the text even when it is refused below.
    // Callers therefore use it only after wxID_OK, as OnAdd does.
    m_uri = text;
    if (!App::UrlHistory::Instance().Accept(text)) {
        wxMessageBox(Text(App::kTextEnterUrl), "Zelk PDF", wxOK | wxICON_EXCLAMATION, this);
        // A refused address leaves the dialog open for another try.
        return;
    }
    EndModal(wxID_OK);
}

// ---- SelectDestinationDialog

SelectDestinationDialog& SelectDestinationDialog::GetInstance()
{
    // The toolkit destroys it with its parent, the main window, at exit.
    static wxWeakRef<SelectDestinationDialog> instance;
    // The weak reference turns null when the window is destroyed, so a later call makes a new
    // dialog instead of returning a dead one.
    if (!instance)
        instance = new SelectDestinationDialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    return *instance;
}

SelectDestinationDialog::SelectDestinationDialog(wxWindow* parent)
    : App::SkinDialog(parent, kTemplateId, Text(kPickTitleText), wxDefaultSize,
                      wxCAPTION | wxSTAY_ON_TOP | wxFRAME_FLOAT_ON_PARENT)
{
    m_label = new wxStaticText(this, kLabelId, Text(kPickLabelText), wxDefaultPosition, wxSize(300, -1));
    m_cancel = new wxButton(this, wxID_CANCEL, Text(kCancelText));
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_label, 0, wxEXPAND | wxALL, 10);
    top->Add(m_cancel, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizer(top);
    // Comes after SetSizer and the creation of the controls, as SetTexts fills the label and the
    // button and then fits the window to the sizer.
    SetTexts();
    m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { OnCancel(); });
    // The registered handler may be called after the dialog is gone; the weak reference then makes
    // it do nothing.
    wxWeakRef<SelectDestinationDialog> self(this);
    App::RegisterLanguageChangeHandler([self] {
        if (self)
            self->SetTexts();
    });
}

// Runs from the constructor and again on a language change. The label is set anew before Wrap,
// which would otherwise work on text already broken into lines, and Fit comes last because the new
// texts may need another size.
void SelectDestinationDialog::SetTexts()
{
    SetTitle(Text(kPickTitleText));
    m_cancel->SetLabel(Text(kCancelText));
    m_label->SetLabel(Text(kPickLabelText));
    m_label->Wrap(300);
    UpdateFonts();
    Fit();
}

void SelectDestinationDialog::Show(std::shared_ptr<PDFActionTree> tree, App::DocumentView* view,
                                   wxWindow* host)
{
    // Sharing the tree keeps the chain alive while the pick goes on, whatever the hidden host
    // does.
    m_tree = std::move(tree);
    m_view = view;
    m_host = host;
    m_cancelled = false;
    // A modal loop begun after this dialog was made has disabled it with the other windows.
    Enable();
    // This class's own Show hides the base one, so the base is named to put the window on screen.
    wxDialog::Show(true);
    Raise();
}

// Null when no pick is under way, since Close clears the view.
App::PDFDocument* SelectDestinationDialog::GetDocument() const
{
    return m_view ? m_view->GetDocument() : nullptr;
}

void SelectDestinationDialog::OnCancel()
{
    // The view is taken out of picking mode first, because Close forgets it.
    if (m_view) {
        s_picking = false;
        m_view->SetMode(0);
    }
    m_cancelled = true;
    // This is the class's own Close, not wxWindow's: it sends no close event, so the close handler
    // that calls OnCancel is not entered again.
    Close();
}

void SelectDestinationDialog::Close()
{
    if (m_host) {
        // OnAdd enabled the main window for the pick; it is disabled again before the host
        // returns, so that the host is modal once more.
        if (wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr; main && main != m_host)
            main->Enable(false);
        ShowKeepingModalLoop(*m_host);
        // The host's list shows the chain as the pick left it.
        if (auto* control =
                dynamic_cast<PDFActionControl*>(m_host->FindWindow(PDFActionControl::kTemplateId)))
            control->ShowChain();
        m_host->Enable();
        m_host->Raise();
        // Cleared so that a second Close does not show the host or disable the main window again.
        m_host = nullptr;
    }
    m_view = nullptr;
    Hide();
}

// ---- PDFActionControl

PDFActionControl::PDFActionControl(wxWindow* parent)
    : wxPanel(parent, kTemplateId, wxDefaultPosition, wxSize(314, 330)), m_viewSource(&App::GetActiveView)
{
    // wxAutoBufferedPaintDC in OnPaint needs this style; the background is then not erased by the
    // system, and OnPaint clears it.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    new App::ColorStatic(this, kChooseLabelId, kLabelColour, Text(7251), wxPoint(12, 10));
    m_types = new wxListBox(this, kTypeListId, wxPoint(20, 38), wxSize(150, 100));
    // The row index is cast to App::ActionKind when a row is selected, so kActionKindTexts has to
    // follow the order of that enum.
    for (uint32_t id : App::kActionKindTexts)
        m_types->Append(Text(id));
    auto* add = new wxButton(this, kAddId, App::ToWxString(App::LoadLocalizedCaption(7253)), wxPoint(178, 38),
                             wxSize(116, 100));
    App::SmartBitmap addPicture(7262, "PNG");
    if (!addPicture.IsEmpty())
        add->SetBitmap(wxBitmap(*addPicture.GetImage()), wxTOP);
    add->SetBackgroundColour(kButtonGround);
    auto* arrange =
        new App::ColorStatic(this, kArrangeLabelId, kLabelColour, Text(7252).Trim(), wxPoint(12, 156));
    arrange->Wrap(290);
    m_rows = new TreeView(this, kRowsId, kRowsRect.GetPosition(), kRowsRect.GetSize(), wxBORDER_SUNKEN);
    m_rows->GetCore().SetColours(kWhiteArgb, App::ActionTreeController::kTextColor,
                                 App::ActionTreeController::kSelectedTextColor, kPanelGroundArgb);

    const int ids[] = {kUpId, kDownId, kDeleteId, kDeleteAllId};
    const uint16_t images[] = {6265, 6267, 6269, 6271};
    // Rows 26 apart from y 196 put the 22-high buttons at 196, 222, 248 and 274, and the last ends
    // at 296, within the rows' 320.
    for (int i = 0; i < 4; ++i) {
        auto* button = new App::UnborderButton(this, ids[i], wxString(), wxPoint(16, kRowsRect.y + 26 * i),
                                               wxSize(22, 22));
        if (const auto bytes = App::FindResource(nullptr, App::ResourceName::FromId(images[i]), "PNG"))
            button->SetImage(*bytes);
        button->SetBackgroundColour(kButtonGround);
        // The buttons take slots 1 to 4: up, down, delete, delete all. The edits table below and
        // ShowChain use the same numbers.
        m_buttons[i + 1] = button;
    }

    m_types->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        const int kind = m_types->GetSelection();
        m_model.SelectKind(kind == wxNOT_FOUND ? App::ActionKind::kNone : static_cast<App::ActionKind>(kind));
        ShowChain();
    });
    add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    const std::pair<int, void (App::ActionListModel::*)()> edits[] = {{1, &App::ActionListModel::MoveUp},
                                                                      {2, &App::ActionListModel::MoveDown},
                                                                      {3, &App::ActionListModel::Delete},
                                                                      {4, &App::ActionListModel::DeleteAll}};
    for (const auto& [index, edit] : edits) {
        // The member pointer is copied into the handler, which outlives this loop and its table.
        m_buttons[index]->Bind(wxEVT_BUTTON, [this, edit = edit](wxCommandEvent&) {
            // The focus leaves the button before the edit, since ShowChain may disable that very
            // button, for instance when the last action is deleted.
            m_rows->SetFocus();
            (m_model.*edit)();
            ShowChain();
        });
    }
    Bind(
        wxEVT_LISTBOX, [this](wxCommandEvent&) { ShowChain(); }, kTemplateId);
    Bind(wxEVT_PAINT, &PDFActionControl::OnPaint, this);
    if (auto* owner = dynamic_cast<App::DialogFontUpdater*>(wxGetTopLevelParent(parent));
        owner && owner->GetBoldFont())
        add->SetFont(*owner->GetBoldFont());
    else
        add->SetFont(add->GetFont().Bold());
    // Needs the tree and all four buttons in place, and gives them their first enabled states.
    ShowChain();
}

void PDFActionControl::SetActions(std::shared_ptr<PDFActionTree> tree)
{
    m_model.SetActions(std::move(tree));
    ShowChain();
}

// Brings the tree and the buttons into line with the model, and runs after each change of it. A
// different controller is attached with its listeners; the same one only has its selection, top
// row and picture renewed.
void PDFActionControl::ShowChain()
{
    // The model makes a new controller for every chain: the tree takes it over, then shows the
    // model's selection and top row.
    App::ActionTreeController* controller = m_model.GetController();
    if (controller != m_rows->GetController()) {
        if (controller) {
            // Read before the tree takes the controller and set again after it, so that attaching
            // cannot lose them.
            App::ActionTreeController::Node* selected = controller->GetSelected();
            App::ActionTreeController::Node* top = controller->GetTop();
            controller->SetView(&m_rows->GetCore());
            m_rows->SetController(controller);
            controller->Select(selected);
            controller->SetTop(top);
            // Set after the Select above, so that restoring the selection does not come back into
            // ShowChain through this listener.
            controller->SetSelectionListener([this] { ShowChain(); });
            controller->SetDoubleClickListener(
                [this](App::ActionTreeController::Node* node) { EditScript(node); });
        } else {
            m_rows->SetController(nullptr);
        }
    }
    // Also runs for a controller already attached, as moving or deleting an action can change the
    // selection without replacing it.
    if (controller) {
        m_rows->Select(App::ToTreeNode(controller->GetSelected()));
        if (controller->GetTop())
            m_rows->SetFirstVisible(App::ToTreeNode(controller->GetTop()));
        m_rows->InvalidateTree();
    }
    const App::ActionButtons buttons = m_model.GetButtons();
    FindWindow(kAddId)->Enable(buttons.add);
    m_buttons[1]->Enable(buttons.up);
    m_buttons[2]->Enable(buttons.down);
    m_buttons[3]->Enable(buttons.remove);
    m_buttons[4]->Enable(buttons.removeAll);
    Refresh();
}

// Runs on a double click in the tree. A node for which GetScript fails is ignored, and the dialog
// edits a copy that goes back only on OK.
void PDFActionControl::EditScript(App::ActionTreeController::Node* node)
{
    App::ActionTreeController* controller = m_model.GetController();
    std::string script;
    if (!controller || !controller->GetScript(node, script))
        return;
    JavaScriptActionDialog dialog(script, this);
    if (dialog.ShowModal() == wxID_OK) {
        controller->ReplaceScript(node, dialog.GetScript());
        ShowChain();
    }
}

// Adds an action of the kind selected in the type list, and does nothing until SetActions has
// given a tree. The modal cases add theirs before the closing ShowChain. The page case returns
// with the pick still open, and the list is renewed when SelectDestinationDialog closes.
void PDFActionControl::OnAdd()
{
    if (!m_model.GetActions())
        return;
    switch (m_model.GetKind()) {
    case App::ActionKind::kWebPage: {
        std::string uri;
        EditURIDialog dialog(uri, this);
        if (dialog.ShowModal() == wxID_OK)
            m_model.AddUri(uri);
        break;
    }
    case App::ActionKind::kFile: {
        wxFileDialog dialog(this, wxFileSelectorPromptStr, wxString(), wxString(), "All Files (*.*)|*",
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK)
            m_model.AddLaunch(Utf8(dialog.GetPath()));
        break;
    }
    case App::ActionKind::kPage: {
        App::DocumentView* view = m_viewSource ? m_viewSource() : nullptr;
        if (!view)
            break;
        wxWindow* host = wxGetTopLevelParent(this);
        // The plain Hide would end the loop of a dialog shown modally, and this panel's host has
        // to come back after the pick.
        if (host)
            HideKeepingModalLoop(*host);
        // A modal host keeps the main window disabled, but the destination is picked in it.
        // SelectDestinationDialog::Close disables it again.
        if (wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr; main && main != host)
            main->Enable();
        // The dialog gets the tree, the view and the host before picking mode starts, so that a
        // cancel can already put everything back.
        SelectDestinationDialog::GetInstance().Show(m_model.GetActions(), view, host);
        view->SetMode(SelectDestinationDialog::kPickingMode);
        SelectDestinationDialog::SetPicking(true);
        // Showing the dialog raised it, so the keyboard focus is handed to the view, provided the
        // view is a window.
        if (auto* window = dynamic_cast<wxWindow*>(view))
            window->SetFocus();
        break;
    }
    case App::ActionKind::kJavaScript: {
        JavaScriptActionDialog dialog(std::string(), this);
        if (dialog.ShowModal() == wxID_OK)
            m_model.AddJavaScript(dialog.GetScript());
        break;
    }
    case App::ActionKind::kNone:
        break;
    }
    ShowChain();
}

void PDFActionControl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    // The whole area is cleared each time, because the buffer does not start with the panel's
    // background.
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(wxPen(kPanelGround));
    dc.SetBrush(wxBrush(kPanelGround));
    // The panel spans x 12 to 302 and y 30 to 146, leaving a margin of 8 around the type list and
    // the Add button, which lie between 20 and 294 across and 38 and 138 down. Moving either
    // control means changing kPanelRect as well.
    dc.DrawRoundedRectangle(kPanelRect, 5);
}

} // namespace Zelk::Gui
