/*
 * Leads the user through the steps of a form template and collects the answers. The step model
 * decides which steps are visible, enabled and current; the window has one page for each step,
 * keyed by the step's id, and shows the current one beside a painted list of steps. Next, Back and
 * a click in the list change the model first, and ShowCurrent then brings page, buttons and list
 * into line with it. The places of the steps and controls on the screen are published whenever
 * they may have changed. The answers stay in the controls until they are read after the dialog
 * ends.
 */
#include "app/operations/FormTemplateWizard.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statline.h>
#include <wx/stattext.h>

#include "app/shell/core/UiReadyFile.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/DialogUnits.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

using App::WizardSteps;

constexpr uint32_t kCaptionText = 8073;
constexpr uint32_t kMissingAddressText = 8072;
constexpr uint32_t kCancelText = 301;
// Shared by the step list and the rounded frame behind it, so that the two look like one surface.
const wxColour kPanelColour(220, 234, 251);
// The page's place in the frame, in pixels.
const wxPoint kPagePlace(190, 71);
// Also the base of the labels' wrapping width, which is 10 pixels less.
const wxSize kPageSize(400, 250);
constexpr const char* kLogoFilter =
    "All supported(*.bmp;*.jpg;*.jpeg;*.png;*.gif)|*.bmp;*.jpg;*.jpeg;*.png;*.gif|"
    "Bitmap image(*.bmp)|*.bmp|JPEG image(*.jpg;*.jpeg)|*.jpg;*.jpeg|"
    "GIF image(*.gif)|*.gif|PNG image(*.png)|*.png";

wxString Text(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

wxStaticText* Label(wxWindow* parent, uint32_t id, const wxPoint& at, int width)
{
    // The text's id is also the label's window id. Being positive, it makes PublishReadyFile list
    // the labels along with the other controls of the page.
    auto* label = new wxStaticText(parent, static_cast<int>(id), Text(id), at);
    label->Wrap(width);
    return label;
}

// Edits of the address and contact pages by their control ids, with their labels' texts.
struct LabelledEdit
{
    int editId;
    uint32_t labelId;
};
// The edit ids are the keys under which GetAnswers looks the fields up, so a change here must be
// made there too.
constexpr LabelledEdit kAddressEdits[] = {
    {8018, 8041}, {8019, 8042}, {8021, 8043}, {8023, 8044}, {8025, 8045}};
constexpr LabelledEdit kContactEdits[] = {{8022, 8047}, {8024, 8048}, {8026, 8049}};

} // namespace

WizardTaskPanel::WizardTaskPanel(wxWindow* parent, const App::WizardSteps& steps, const wxRect& rect,
                                 std::function<void(int32_t index)> clicked)
    : wxPanel(parent, kId, rect.GetPosition(), rect.GetSize(), wxTAB_TRAVERSAL | wxFULL_REPAINT_ON_RESIZE),
      m_steps(steps), m_clicked(std::move(clicked))
{
    // wxAutoBufferedPaintDC needs this style, as OnPaint draws the background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &WizardTaskPanel::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &WizardTaskPanel::OnClick, this);
}

void WizardTaskPanel::Layout(wxDC& dc) const
{
    const wxFont normal = GetFont();
    const std::vector<App::WizardItem>& items = m_steps.GetItems();
    // One rectangle for each step, hidden ones included, so that a row's index stays the step's
    // index. A hidden step keeps an empty rectangle and takes no height: with step 1 hidden and
    // captions 16 pixels high, step 0 starts at 0 and step 2 at 26.
    m_rows.assign(items.size(), wxRect());
    int top = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].visible)
            continue;
        dc.SetFont(normal);
        const wxSize caption =
            dc.GetMultiLineTextExtent(App::ToWxString(App::LoadLocalizedString(items[i].caption)));
        // 5 pixels above the caption and 5 below; OnPaint places the text at row.y + 5 to match.
        const int height = caption.GetHeight() + 10;
        m_rows[i] = wxRect(0, top, GetClientSize().GetWidth(), height);
        top += height;
    }
}

wxRect WizardTaskPanel::GetItemRect(int32_t index) const
{
    // The rows are measured afresh, so the answer is right even before the first paint or after a
    // step was shown or hidden. The cast is needed because wxClientDC takes a non-const window. An
    // index out of range and a hidden step both give an empty rectangle.
    wxClientDC dc(const_cast<WizardTaskPanel*>(this));
    Layout(dc);
    return index >= 0 && index < static_cast<int32_t>(m_rows.size()) ? m_rows[index] : wxRect();
}

void WizardTaskPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(kPanelColour));
    dc.Clear();
    // Must come before the loop, which reads the rows by the index of the steps.
    Layout(dc);
    const std::vector<App::WizardItem>& items = m_steps.GetItems();
    wxFont bold = GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    for (size_t i = 0; i < items.size(); ++i) {
        const wxRect row = m_rows[i];
        if (row.IsEmpty())
            continue;
        const wxString caption = App::ToWxString(App::LoadLocalizedString(items[i].caption));
        const wxPoint text(row.x + 13, row.y + 5);
        if (static_cast<int32_t>(i) == m_steps.GetCurrent()) {
            dc.SetFont(bold);
            // Measured in bold, the font it is drawn in, so that the bar fits the text and not the
            // normal font's extent.
            const wxSize size = dc.GetMultiLineTextExtent(caption);
            dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
            dc.SetPen(*wxTRANSPARENT_PEN);
            // A wxRect made from two points includes both corners, so the bar is 151 pixels wide,
            // from 10 to 160.
            dc.DrawRectangle(wxRect(wxPoint(10, text.y - 2), wxPoint(160, text.y + size.GetHeight() + 2)));
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT));
        } else {
            dc.SetFont(GetFont());
            dc.SetTextForeground(items[i].enabled ? wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT)
                                                  : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        }
        dc.DrawText(caption, text);
    }
}

void WizardTaskPanel::OnClick(wxMouseEvent& event)
{
    // Laid out again so that the hit test uses the steps visible now, not those of the last paint.
    wxClientDC dc(this);
    Layout(dc);
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].IsEmpty() && m_rows[i].Contains(event.GetPosition())) {
            // Disabled steps are reported as well; the panel itself does not filter them.
            if (m_clicked)
                m_clicked(static_cast<int32_t>(i));
            return;
        }
}

FormTemplateWizard::FormTemplateWizard(wxWindow* parent)
    : App::SkinDialog(parent, kTemplateId, Text(kCaptionText), App::DialogRect(0, 0, 402, 254).GetSize())
{
    App::UseLayoutFont(*this);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &FormTemplateWizard::OnPaint, this);
    // Validate reports through this function and not through a message box of its own.
    m_showMessage = [this](const wxString& message) {
        wxMessageBox(message, Text(kCaptionText), wxOK | wxICON_INFORMATION, this);
    };
    const auto button = [this](int id, const wxString& caption, int x) {
        // Places are given in dialog units and turned into pixels. Cancel ends at 345 + 50 = 395,
        // just where the separating lines end, at 128 + 267.
        const wxRect rect = App::DialogRect(x, 233, 50, 14);
        return new wxButton(this, id, caption, rect.GetPosition(), rect.GetSize());
    };
    m_back = button(kBackId, "Back", 219);
    m_next = button(kNextId, "Next", 275);
    m_next->SetDefault();
    button(wxID_CANCEL, Text(kCancelText), 345);
    // One line above the buttons and one below the heading, each 2 pixels high whatever the units
    // give.
    for (const int y : {227, 40}) {
        const wxRect line = App::DialogRect(128, y, 267, 1);
        new wxStaticLine(this, wxID_ANY, line.GetPosition(), wxSize(line.width, 2));
    }
    m_back->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBack(); });
    m_next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnNext(); });
    m_panel =
        new WizardTaskPanel(this, m_steps, wxRect(wxPoint(10, 60), wxPoint(180, 360)), [this](int32_t index) {
            m_steps.Jump(index);
            ShowCurrent();
        });
    // The buttons, the step panel and the pages must all exist before ShowCurrent, which uses them
    // without a test for null. Its call of PublishReadyFile does nothing here, as the window is
    // not on the screen yet.
    AddPages();
    UpdateFonts();
    ShowCurrent();
    CentreOnParent();
    // Where things are on the screen is known once the window shows, and changes as it moves.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        // Deferred until the event has been handled, so that the places are read from the window
        // as it finally stands.
        if (event.IsShown())
            CallAfter([this] { PublishReadyFile(); });
    });
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        event.Skip();
        CallAfter([this] { PublishReadyFile(); });
    });
}

FormTemplateWizard::~FormTemplateWizard()
{
    // An empty section replaces the last one, or the places of a window that is gone would stay
    // published.
    App::PublishUiReadySection(App::UiReadySection::Wizard, std::string());
}

void FormTemplateWizard::PublishReadyFile()
{
    // Screen places exist once the window shows.
    if (!IsShownOnScreen())
        return;
    // A rectangle as "x y width height", in decimal numbers parted by blanks.
    const auto place = [](const wxRect& rect) {
        return std::to_string(rect.x) + " " + std::to_string(rect.y) + " " + std::to_string(rect.width) +
               " " + std::to_string(rect.height);
    };
    const std::vector<App::WizardItem>& items = m_steps.GetItems();
    const int32_t current = m_steps.GetCurrent();
    // Without a current step the negative index itself is written in place of an id.
    std::string lines = "wizard " + std::to_string(current >= 0 ? items[current].id : current) + "\n";
    for (size_t i = 0; i < items.size(); ++i) {
        // Each step gets a line, hidden ones with the place "0 0 0 0". A row at 0, 26 of 171 by 26
        // pixels, in a panel at 110, 160 on the screen, is written as "110 186 171 26", followed
        // by v or h for visible or hidden, e or d for enabled or disabled, and c for the current
        // step.
        const wxRect row = m_panel->GetItemRect(static_cast<int32_t>(i));
        const wxRect shown =
            row.IsEmpty() ? wxRect() : wxRect(m_panel->ClientToScreen(row.GetPosition()), row.GetSize());
        lines += "wstep " + std::to_string(items[i].id) + " " + place(shown) +
                 (items[i].visible ? " v" : " h") + (items[i].enabled ? " e" : " d") +
                 (static_cast<int32_t>(i) == current ? " c" : " -") + "\n";
    }
    // Only controls on the screen get a line, so a control without one cannot be clicked at
    // present.
    const auto control = [&](int id, const wxWindow* window) {
        if (window && window->IsShownOnScreen())
            lines += "wctl " + std::to_string(id) + " " + place(window->GetScreenRect()) + "\n";
    };
    control(kBackId, m_back);
    control(kNextId, m_next);
    // Cancel is published as 2, not under the toolkit's own wxID_CANCEL.
    control(2, FindWindow(wxID_CANCEL));
    // Of the pages only the current one is listed. Ids the toolkit hands out for wxID_ANY are
    // negative and are left out by the test below.
    if (const wxWindow* page = current >= 0 ? GetPage(items[current].id) : nullptr)
        for (const wxWindow* child : page->GetChildren())
            if (child->GetId() > 0)
                control(child->GetId(), child);
    App::PublishUiReadySection(App::UiReadySection::Wizard, std::move(lines));
}

wxPanel* FormTemplateWizard::NewPage(int32_t itemId)
{
    auto* page = new wxPanel(this, itemId, kPagePlace, kPageSize);
    // Pages share one place in the frame, so they start hidden and ShowCurrent shows the one that
    // is due.
    page->Hide();
    m_pages[itemId] = page;
    return page;
}

void FormTemplateWizard::AddPages()
{
    const int width = kPageSize.GetWidth() - 10;
    // Getting Started.
    wxPanel* page = NewPage(WizardSteps::kGettingStarted);
    Label(page, 8034, wxPoint(0, 0), width);
    m_blank = new wxRadioButton(page, 8010, Text(8010), wxPoint(10, 30), wxDefaultSize, wxRB_GROUP);
    m_fromTemplate = new wxRadioButton(page, 8011, Text(8011), wxPoint(10, 56));
    // Setting the value sends no event, so the step model is not told; its starting state has to
    // agree with this choice.
    m_fromTemplate->SetValue(true);
    const auto choose = [this](bool blank) {
        // The choice can change which step is the last, so the button's label and the step list
        // are brought up to date at once.
        m_steps.ChooseBlank(blank);
        m_next->SetLabel(m_steps.IsFinishShown() ? "Finish" : "Next");
        m_panel->Refresh();
        PublishReadyFile();
    };
    m_blank->Bind(wxEVT_RADIOBUTTON, [choose](wxCommandEvent&) { choose(true); });
    m_fromTemplate->Bind(wxEVT_RADIOBUTTON, [choose](wxCommandEvent&) { choose(false); });

    // Document Setup.
    page = NewPage(WizardSteps::kDocumentSetup);
    Label(page, 8035, wxPoint(0, 0), width);
    m_template = new wxChoice(page, 8012, wxPoint(0, 24), wxSize(260, -1));
    // The order counts: the position in this list is what TemplateChosen and
    // GetTemplateCommandOfListPosition receive.
    for (const uint32_t text : {8055u, 8057u, 8059u, 8060u})
        m_template->Append(Text(text));
    m_template->SetSelection(0);
    m_template->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        m_steps.TemplateChosen(m_template->GetSelection());
        m_panel->Refresh();
        PublishReadyFile();
    });

    // The company's name and logo.
    page = NewPage(WizardSteps::kCompanyName);
    Label(page, 8051, wxPoint(0, 0), width);
    m_companyName = new wxTextCtrl(page, 8016, wxString(), wxPoint(0, 24), wxSize(300, -1));
    page = NewPage(WizardSteps::kCompanyLogo);
    Label(page, 8050, wxPoint(0, 0), width);
    m_logoPath = new wxTextCtrl(page, 8017, wxString(), wxPoint(0, 24), wxSize(300, -1), wxTE_READONLY);
    auto* browse = new wxButton(page, 8020, Text(8020), wxPoint(0, 56));
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxFileDialog dialog(this, wxString(), wxString(), wxString(), kLogoFilter,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        dialog.SetFilterIndex(0);
        if (dialog.ShowModal() == wxID_OK)
            m_logoPath->SetValue(dialog.GetPath());
    });

    // Address and contact: labels beside their edits.
    const auto labelled = [this, width](int32_t itemId, uint32_t heading, auto& edits) {
        wxPanel* panel = NewPage(itemId);
        Label(panel, heading, wxPoint(0, 0), width);
        int y = 26;
        for (const LabelledEdit& edit : edits) {
            Label(panel, edit.labelId, wxPoint(0, y + 4), 110);
            m_edits[edit.editId] =
                new wxTextCtrl(panel, edit.editId, wxString(), wxPoint(115, y), wxSize(240, -1));
            y += 30;
        }
    };
    labelled(WizardSteps::kAddress, 8040, kAddressEdits);
    labelled(WizardSteps::kContact, 8046, kContactEdits);

    // The conference steps exist but no choice shows them.
    const struct
    {
        int32_t item;
        uint32_t label;
        int edit;
    } conference[] = {{WizardSteps::kConferenceName, 8052, 8032},
                      {WizardSteps::kConferenceDate, 8054, 8030},
                      {WizardSteps::kConferenceLocation, 8053, 8028}};
    // Their edits are entered in the map like the others, so GetAnswers reads them in the same
    // way.
    for (const auto& step : conference) {
        page = NewPage(step.item);
        Label(page, step.label, wxPoint(0, 0), width);
        m_edits[step.edit] = new wxTextCtrl(page, step.edit, wxString(), wxPoint(0, 24), wxSize(300, -1));
    }

    // Form Return Setup.
    page = NewPage(WizardSteps::kReturnSetup);
    Label(page, 8036, wxPoint(0, 0), width);
    m_email = new wxCheckBox(page, 8013, Text(8013), wxPoint(0, 50));
    // Starts checked, which agrees with an address field that is enabled from the start.
    m_email->SetValue(true);
    Label(page, 8037, wxPoint(20, 74), width - 20);
    Label(page, 8038, wxPoint(20, 106), 150);
    m_returnEmail = new wxTextCtrl(page, 8015, wxString(), wxPoint(170, 102), wxSize(200, -1));
    m_print = new wxCheckBox(page, 8014, Text(8014), wxPoint(0, 140));
    m_print->SetValue(true);
    Label(page, 8039, wxPoint(20, 164), width - 20);
    m_email->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateEmailEdit(); });
}

void FormTemplateWizard::UpdateEmailEdit()
{
    // Disabling keeps the typed address, so it is back when the box is checked again.
    m_returnEmail->Enable(m_email->GetValue());
}

wxWindow* FormTemplateWizard::GetPage(int32_t itemId) const
{
    const auto found = m_pages.find(itemId);
    return found == m_pages.end() ? nullptr : found->second;
}

void FormTemplateWizard::ShowCurrent()
{
    const int32_t previous = m_steps.GetPrevious();
    const int32_t current = m_steps.GetCurrent();
    const std::vector<App::WizardItem>& items = m_steps.GetItems();
    // Both indices can be negative, when there is no such step, and must be tested before they
    // index the items.
    if (previous >= 0 && previous != current)
        if (wxWindow* page = GetPage(items[previous].id))
            page->Hide();
    if (current >= 0) {
        // Told before the state of the buttons is read, so that any change it makes is already
        // seen there.
        if (items[current].id == WizardSteps::kDocumentSetup)
            m_steps.DocumentSetupShown();
        m_back->Enable(m_steps.IsBackEnabled());
        m_next->SetLabel(m_steps.IsFinishShown() ? "Finish" : "Next");
        if (wxWindow* page = GetPage(items[current].id)) {
            page->Move(kPagePlace);
            page->Show();
        }
    }
    m_panel->Refresh();
    Refresh();
    PublishReadyFile();
}

bool FormTemplateWizard::Validate(int32_t itemId)
{
    if (itemId != WizardSteps::kReturnSetup)
        return true;
    // Blanks alone count as no address. Trimming works on a copy, so the field and the answer keep
    // the text as typed.
    if (m_email->GetValue() && m_returnEmail->GetValue().Trim().Trim(false).empty()) {
        m_showMessage(Text(kMissingAddressText));
        return false;
    }
    return true;
}

void FormTemplateWizard::OnNext()
{
    // Validate is handed to the model, which can thus refuse to leave a step. A refused step is
    // shown again in the same way as a new one.
    switch (m_steps.Next([this](int32_t id) { return Validate(id); })) {
    case WizardSteps::NextResult::Finished:
        EndModal(wxID_OK);
        return;
    case WizardSteps::NextResult::Refused:
    case WizardSteps::NextResult::Moved:
        ShowCurrent();
        return;
    }
}

void FormTemplateWizard::OnBack()
{
    m_steps.Back();
    ShowCurrent();
}

void FormTemplateWizard::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(kPanelColour));
    // Drawn on the dialog itself, 172 by 363 pixels; the step panel lies inside it as a child
    // window and leaves room for the heading above.
    dc.DrawRoundedRectangle(wxRect(wxPoint(10, 10), wxPoint(181, 372)), 2.5);
    wxFont heading = GetFont();
    heading.SetPixelSize(wxSize(0, 18));
    dc.SetFont(heading);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
    dc.DrawText("Steps", wxPoint(30, 25));
    const int32_t current = m_steps.GetCurrent();
    // The id of a step is at the same time the id of its heading's text; the step list uses the
    // separate caption field.
    if (current >= 0)
        dc.DrawText(
            App::ToWxString(App::LoadLocalizedString(static_cast<uint32_t>(m_steps.GetItems()[current].id))),
            wxPoint(193, 25));
}

int32_t FormTemplateWizard::GetTemplateCommand() const
{
    // Follows the list alone, whatever the choice between a blank form and a template is.
    return App::GetTemplateCommandOfListPosition(m_template->GetSelection());
}

App::FormTemplateAnswers FormTemplateWizard::GetAnswers() const
{
    // An id without an edit gives an empty text and no error, so a wrong id here would go
    // unnoticed.
    const auto text = [this](int id) {
        const auto found = m_edits.find(id);
        return found == m_edits.end() ? std::u16string() : App::ToU16String(found->second->GetValue());
    };
    App::FormTemplateAnswers answers;
    answers.companyName = App::ToU16String(m_companyName->GetValue());
    answers.logoPath = App::ToU16String(m_logoPath->GetValue());
    answers.address = text(8018);
    answers.city = text(8019);
    answers.state = text(8021);
    answers.zip = text(8023);
    answers.country = text(8025);
    answers.phone = text(8022);
    answers.fax = text(8024);
    answers.website = text(8026);
    answers.conferenceName = text(8032);
    answers.conferenceDate = text(8030);
    answers.conferenceLocation = text(8028);
    answers.addEmailButton = m_email->GetValue();
    // Filled even when the e-mail box is unchecked; addEmailButton tells whether the address
    // counts.
    answers.returnEmail = App::ToU16String(m_returnEmail->GetValue());
    answers.addPrintButton = m_print->GetValue();
    return answers;
}

} // namespace Zelk::Gui
