/*
 * Builds the modal dialogs that delete, insert, move, rotate and colour pages, and the one that
 * lowers an image's resolution. The controls hold little logic: their events pass what was typed
 * or chosen to a model, and where the model corrects it, the correction is written back with
 * ChangeValue or SetSelection, which send no event and so cannot start a loop. PagesDialog
 * supplies the range group and the button row to the page dialogs. Its OK handler asks the virtual
 * Ok() and ends the modal loop only for an answer that closes; callers then read the result from
 * the model.
 */
#include "app/operations/PageDialogs.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstdlib>

#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/operations/DialogTexts.h"
#include "app/operations/PDFDocument.h"
#include "app/operations/core/DocumentCore.h"
#include "app/shell/controls/RangeEdit.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"

namespace Zelk::Gui {

namespace {

// UI texts of the dialogs' controls.
constexpr uint32_t kRangeText = 4214;
constexpr uint32_t kCurrentPageText = 4209;
constexpr uint32_t kFirstPageText = 4210;
constexpr uint32_t kLastPageText = 4211;
constexpr uint32_t kPageRangeText = 40;
constexpr uint32_t kAllPagesText = 41;
constexpr uint32_t kRangeHelpText = 4213;
constexpr uint32_t kOkText = 300;
constexpr uint32_t kCancelText = 301;
constexpr uint32_t kAfterText = 209;
constexpr uint32_t kBeforeText = 210;
constexpr uint32_t kBrowseText = 211;
constexpr uint32_t kChooseDocumentText = 212;
constexpr uint32_t kPlaceAtText = 213;
constexpr uint32_t kLocationText = 214;
constexpr uint32_t kFromFileText = 216;
constexpr uint32_t kBlankPageText = 3816;
constexpr uint32_t kSourceText = 3819;
constexpr uint32_t kPageText = 45;
constexpr uint32_t kFromText = 44;
constexpr uint32_t kToText = 43;
constexpr uint32_t kBackgroundColorText = 7510;
constexpr uint32_t kImageResolutionTitle = 6100;
constexpr uint32_t kCurrentResolutionText = 6105;
constexpr uint32_t kDownsampleText = 6106;
// The rotate dialog's picture (drawn by the dialog) and its place in the client area.
constexpr int kRotatePictureX = 355;
constexpr int kRotatePictureY = 50;
constexpr int kRotatePictureSize = 40;
// Index of "Before" in the direction lists ("After" comes first).
constexpr int kBeforeIndex = 1;

wxString WithColon(uint32_t id)
{
    return UiText(id) + ":";
}

// Reads the leading decimal digits of the box. Text without any gives 0 and "12abc" gives 12, so
// the result is not yet a valid page number; callers hand it to their model and show the page the
// model settles on.
int32_t NumberOf(const wxTextCtrl& box)
{
    return static_cast<int32_t>(std::strtol(box.GetValue().utf8_string().c_str(), nullptr, 10));
}

std::u16string ToU16(const wxString& text)
{
    return App::ToU16String(text);
}

// The order of the two Append calls is what gives kBeforeIndex its meaning, so both have to change
// together. The list starts on "Before".
wxChoice* MakeDirection(wxWindow* parent, int id)
{
    auto* direction = new wxChoice(parent, id);
    direction->Append(UiText(kAfterText));
    direction->Append(UiText(kBeforeText));
    direction->SetSelection(kBeforeIndex);
    return direction;
}

// Adds a row with a fixed label and a control that takes the remaining width. The control must
// already have been created as a child of the given parent, because the label is made there and
// both share one row.
wxSizer* WithLabel(wxWindow* parent, wxSizer* sizer, int labelId, const wxString& label, wxWindow* control,
                   int border = 4)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, labelId, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    row->Add(control, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 0, wxEXPAND | wxALL, border);
    return row;
}

} // namespace

// Derived dialogs pass a model that is their own member, and members are constructed after the
// base class. Here the reference may therefore be bound but the model not yet called.
PagesDialog::PagesDialog(wxWindow* parent, int templateId, const wxString& title,
                         App::PagesDialogModel& model)
    : App::SkinDialog(parent, templateId, title, wxDefaultSize), m_model(model)
{
}

// Makes one radio button for each entry, in order, and puts the range box beside the Range entry.
// The model's current choice decides which button starts checked. Controls are children of the
// static box, not of the dialog, so a search by id has to descend into it.
wxSizer* PagesDialog::MakeRangeGroup(const wxString& title, const std::vector<ChoiceRadio>& radios,
                                     int rangeId, int labelId)
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, title);
    for (size_t i = 0; i < radios.size(); ++i) {
        // Copied because the click handler outlives both this loop and the caller's list.
        const ChoiceRadio radio = radios[i];
        const wxString label = radio.colon ? WithColon(radio.text) : UiText(radio.text);
        auto* button = new wxRadioButton(group->GetStaticBox(), radio.id, label, wxDefaultPosition,
                                         wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        // SetValue sends no radio event, so the handler below does not run for the initial choice;
        // the EnableRangeBox call at the end sets the matching state of the box.
        button->SetValue(radio.choice == m_model.GetChoice());
        button->Bind(wxEVT_RADIOBUTTON, [this, radio](wxCommandEvent&) {
            // The model has to know the new choice first, since EnableRangeBox reads it from
            // there. OnChoice comes last, so that a dialog's own reaction finds both up to date.
            m_model.SetChoice(radio.choice);
            EnableRangeBox();
            OnChoice(radio.choice);
        });
        if (radio.choice != App::PageChoice::Range) {
            group->Add(button, 0, wxALL, 3);
            continue;
        }
        m_rangeBox = new App::RangeEdit(group->GetStaticBox(), rangeId);
        // Runs for typing and for SetValue, but not for ChangeValue. Code that fills the box with
        // ChangeValue must make sure by itself that the model holds the same text.
        m_rangeBox->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
            m_model.SetRangeText(ToU16(m_rangeBox->GetValue()), RangeBound());
        });
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        row->Add(m_rangeBox, 1, wxALIGN_CENTER_VERTICAL);
        group->Add(row, 0, wxEXPAND | wxALL, 3);
    }
    group->Add(new wxStaticText(group->GetStaticBox(), labelId, UiText(kRangeHelpText)), 0, wxALL, 3);
    EnableRangeBox();
    return group;
}

// The handler on OK does not skip its event, so the standard dialog handling, which would close at
// once, does not run and OnOk alone decides. Cancel has no handler here and closes through the
// framework.
wxSizer* PagesDialog::MakeButtons(const wxString& okCaption)
{
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_ok = new wxButton(this, wxID_OK, okCaption);
    m_ok->SetDefault();
    m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, UiText(kCancelText)));
    return buttons;
}

// The box can be typed into only while Range is the choice. The pointer stays null until a Range
// entry has been made.
void PagesDialog::EnableRangeBox()
{
    if (m_rangeBox)
        m_rangeBox->Enable(m_model.GetChoice() == App::PageChoice::Range);
}

// There are three outcomes: a closing answer ends the dialog with wxID_OK, an answer with a
// warning text shows it and leaves the dialog open for a correction, and an answer with neither
// leaves it open silently, as when the user declines a question that Ok() asked.
void PagesDialog::OnOk()
{
    const App::OkAnswer answer = Ok();
    if (answer.Closes()) {
        EndModal(wxID_OK);
        return;
    }
    if (answer.warningText)
        wxMessageBox(UiText(answer.warningText), UiCaption(answer.captionText), wxOK | wxICON_WARNING, this);
}

// ---- Delete ----

DeletePagesDialog::DeletePagesDialog(wxWindow* parent, int32_t pageCount, int32_t currentPage)
    : PagesDialog(parent, kTemplateId, UiCaption(App::kDeleteCaptionText), m_delete),
      m_delete(pageCount, currentPage)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(MakeRangeGroup(UiText(kRangeText),
                              {{3602, App::PageChoice::Current, kCurrentPageText},
                               {3603, App::PageChoice::First, kFirstPageText},
                               {3604, App::PageChoice::Last, kLastPageText},
                               {3605, App::PageChoice::Range, kPageRangeText, true}},
                              3606, 3607),
               0, wxEXPAND | wxALL, 10);
    sizer->Add(MakeButtons(UiCaption(App::kDeleteCaptionText)), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM,
               10);
    SetSizerAndFit(sizer);
    UpdateFonts();
}

// Finish is called only after the dialog was confirmed. A cancelled dialog and a Finish that fails
// both give an empty list, so the caller needs just one test for nothing to delete.
std::vector<App::PageRange> DeletePagesDialog::RunForRanges()
{
    if (!Run() || !m_delete.Finish())
        return {};
    return m_delete.GetPageRanges();
}

// ---- Insert ----

InsertPagesDialog::InsertPagesDialog(wxWindow* parent, int32_t pageCount, int32_t currentPage)
    : PagesDialog(parent, kTemplateId, UiCaption(App::kInsertCaptionText), m_insert),
      m_insert(pageCount, currentPage)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);

    auto* source = new wxStaticBoxSizer(wxVERTICAL, this, UiText(kSourceText));
    source->GetStaticBox()->SetId(3819);
    wxWindow* sourceBox = source->GetStaticBox();
    m_blank = new wxRadioButton(sourceBox, 3816, UiCaption(kBlankPageText), wxDefaultPosition, wxDefaultSize,
                                wxRB_GROUP);
    m_blank->SetValue(true);
    m_count = new wxTextCtrl(sourceBox, 3818, "1");
    auto* blankRow = new wxBoxSizer(wxHORIZONTAL);
    blankRow->Add(m_blank, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    blankRow->Add(m_count, 0, wxALIGN_CENTER_VERTICAL);
    source->Add(blankRow, 0, wxALL, 3);
    m_fromFile = new wxRadioButton(sourceBox, 3817, WithColon(kFromFileText));
    // The prompt is a hint: a path typed or browsed to is the box's whole text.
    m_path = new wxTextCtrl(sourceBox, 3801, wxString(), wxDefaultPosition, wxSize(260, -1));
    m_path->SetHint(UiText(kChooseDocumentText));
    m_browse = new wxButton(sourceBox, 3802, UiText(kBrowseText));
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    fileRow->Add(m_fromFile, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    fileRow->Add(m_path, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    fileRow->Add(m_browse, 0, wxALIGN_CENTER_VERTICAL);
    source->Add(fileRow, 0, wxEXPAND | wxALL, 3);
    sizer->Add(source, 0, wxEXPAND | wxALL, 10);

    sizer->Add(MakeRangeGroup(UiText(kRangeText),
                              {{3803, App::PageChoice::All, kAllPagesText},
                               {3804, App::PageChoice::Range, kPageRangeText, true}},
                              3805, 3812),
               0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    // MakeRangeGroup does not return its buttons, so they are looked up by id. The casts are
    // unchecked: 3803 and 3804 must remain the ids of the two radio buttons made just above.
    m_allPages = static_cast<wxRadioButton*>(FindWindow(3803));
    m_rangeRadio = static_cast<wxRadioButton*>(FindWindow(3804));

    auto* place = new wxStaticBoxSizer(wxVERTICAL, this, UiText(kPlaceAtText));
    place->GetStaticBox()->SetId(3814);
    wxWindow* placeBox = place->GetStaticBox();
    m_direction = MakeDirection(placeBox, 3806);
    WithLabel(placeBox, place, 3815, WithColon(kLocationText), m_direction);
    // The order of these entries is repeated in OnPositionChanged, which translates a button's
    // index into a PositionChoice. A new entry has to be added at the same place in both.
    const struct
    {
        int id;
        uint32_t text;
    } positions[] = {
        {3807, kCurrentPageText}, {3808, kFirstPageText}, {3809, kLastPageText}, {3810, kPageText}};
    for (const auto& position : positions) {
        auto* radio = new wxRadioButton(
            placeBox, position.id, position.id == 3810 ? WithColon(position.text) : UiText(position.text),
            wxDefaultPosition, wxDefaultSize, position.id == 3807 ? wxRB_GROUP : 0);
        radio->SetValue(position.id == 3807);
        radio->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnPositionChanged(); });
        m_positionRadios.push_back(radio);
        // Only the last entry, 3810, has a page box beside it; the others are added as plain rows.
        if (position.id != 3810) {
            place->Add(radio, 0, wxALL, 3);
            continue;
        }
        m_typedPage = new wxTextCtrl(placeBox, 3811, "1");
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(radio, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        row->Add(m_typedPage, 0, wxALIGN_CENTER_VERTICAL);
        place->Add(row, 0, wxALL, 3);
    }
    sizer->Add(place, 0, wxEXPAND | wxALL, 10);
    sizer->Add(MakeButtons(UiCaption(App::kInsertCaptionText)), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM,
               10);

    // The handlers reach controls from all three groups and the OK button, all of which exist by
    // this point.
    m_blank->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateSourceControls(); });
    m_fromFile->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { UpdateSourceControls(); });
    // The count is limited while it is typed. The text is replaced only when the model's version
    // differs, so ordinary typing is left undisturbed, and ChangeValue keeps this handler from
    // calling itself.
    m_count->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        const std::u16string shown = m_insert.ClampBlankCount(ToU16(m_count->GetValue()));
        if (ToU16(m_count->GetValue()) != shown)
            m_count->ChangeValue(App::ToWxString(shown));
    });
    m_path->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnPathChanged(); });
    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    m_direction->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnPositionChanged(); });
    m_typedPage->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnPositionChanged(); });

    SetSizerAndFit(sizer);
    // The initial values raised no handler, so both updates are run once by hand. They give the
    // model the blank source and the position shown, and set which controls are enabled.
    UpdateSourceControls();
    OnPositionChanged();
    UpdateFonts();
}

// Tells the model which source is chosen and enables what fits it. Blank: the count and OK. File
// without a loaded document: only the path and the browse button, so OK cannot be pressed. File
// with one: the range choices and OK as well. The range box also needs its own radio button to be
// checked.
void InsertPagesDialog::UpdateSourceControls()
{
    const bool blank = m_blank->GetValue();
    m_insert.SetBlankSource(blank);
    m_count->Enable(blank);
    m_path->Enable(!blank);
    m_browse->Enable(!blank);
    const bool haveFile = !blank && m_insert.GetSource() != nullptr;
    m_allPages->Enable(haveFile);
    m_rangeRadio->Enable(haveFile);
    m_rangeBox->Enable(haveFile && m_rangeRadio->GetValue());
    m_ok->Enable(blank || haveFile);
}

// Runs on every change of the path text, so a half-typed path is tried too. The model answers with
// the range text that belongs to the new source, and the enabled state is then worked out from
// whether there is a source.
void InsertPagesDialog::OnPathChanged()
{
    const std::u16string rangeText = m_insert.SetSourcePath(m_path->GetValue().utf8_string());
    m_rangeBox->ChangeValue(App::ToWxString(rangeText));
    UpdateSourceControls();
}

void InsertPagesDialog::OnBrowse()
{
    // When m_askPath is set it takes the place of the file dialog. An empty path means the user
    // cancelled, and the present source is kept.
    const wxString path = m_askPath ? m_askPath(*this) : AskSourcePath(*this);
    if (!path.empty())
        BrowseTo(path);
}

wxString InsertPagesDialog::AskSourcePath(wxWindow& parent)
{
    wxFileDialog open(&parent, UiText(kChooseDocumentText), wxString(), wxString(),
                      "Portable Document Format (*.pdf)|*.pdf|All Files (*.*)|*.*",
                      wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    return open.ShowModal() == wxID_OK ? open.GetPath() : wxString();
}

void InsertPagesDialog::BrowseTo(const wxString& path)
{
    // The application document asks for the open password when the file has one; it stays alive
    // as long as its engine document is the source.
    auto owner = std::make_shared<PDFDocument>();
    // Both are required: the open must succeed and there must be an engine document to point at.
    const bool loaded =
        owner->OpenFile(path.utf8_string(), DocumentInfoDefaults{}) && owner->GetEngineDocument();
    if (!loaded) {
        // SetValue, unlike ChangeValue, sends the text event, so OnPathChanged runs with this
        // message as the path and the controls follow.
        m_path->SetValue(UiText(App::kUnrecognizedFileFormatText));
        return;
    }
    // This pointer addresses the engine document but shares ownership of the application document.
    // Whoever holds the source thereby keeps the owner alive, and the owner goes when the last
    // such pointer is dropped.
    m_insert.SetSource(std::shared_ptr<Document>(owner, owner->GetEngineDocument()));
    // The path box loads the file once more as a plain document and takes it when that works; a
    // file with a password keeps the one loaded here. Either way the range box names all its pages.
    m_path->SetValue(path);
    // SetValue has already run OnPathChanged, so GetSource gives whichever document was kept
    // there. It is set once more before its range text is read for the box.
    m_insert.SetSource(m_insert.GetSource());
    m_rangeBox->ChangeValue(App::ToWxString(m_insert.GetRangeText()));
    UpdateSourceControls();
}

// Passes the checked position, the direction and the typed page to the model together, then shows
// what the model made of them. It serves the radio buttons, the direction list and the page box
// alike.
void InsertPagesDialog::OnPositionChanged()
{
    App::PositionChoice choice = App::PositionChoice::Current;
    const App::PositionChoice order[] = {App::PositionChoice::Current, App::PositionChoice::First,
                                         App::PositionChoice::Last, App::PositionChoice::Typed};
    for (size_t i = 0; i < m_positionRadios.size(); ++i)
        if (m_positionRadios[i]->GetValue())
            choice = order[i];
    m_insert.SetPosition(choice, m_direction->GetSelection() == kBeforeIndex, NumberOf(*m_typedPage));
    const App::InsertionPlace& place = m_insert.GetPlace();
    // The model may settle on another direction than the one chosen, so the list is set from its
    // answer.
    m_direction->SetSelection(place.before ? kBeforeIndex : 0);
    m_typedPage->Enable(choice == App::PositionChoice::Typed);
    // Numbers are compared, not texts: "007" reads as 7 and stays as typed when the model also
    // says 7. An empty box reads as 0 and is filled in as soon as the model answers with another
    // page. For the other positions the text is left alone.
    if (choice == App::PositionChoice::Typed && NumberOf(*m_typedPage) != place.typedPage)
        m_typedPage->ChangeValue(wxString::Format("%d", place.typedPage));
}

App::OkAnswer InsertPagesDialog::Ok()
{
    return m_insert.Ok(App::GetEmptyTemplatePath());
}

// ---- Move ----

RelocatePagesDialog::RelocatePagesDialog(wxWindow* parent, int32_t pageCount, int32_t currentPage)
    : PagesDialog(parent, kTemplateId, UiCaption(App::kMoveCaptionText), m_move),
      m_move(pageCount, currentPage)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(MakeRangeGroup(UiText(kFromText),
                              {{4001, App::PageChoice::Current, kCurrentPageText},
                               {4002, App::PageChoice::First, kFirstPageText},
                               {4003, App::PageChoice::Last, kLastPageText},
                               {4004, App::PageChoice::Range, kPageRangeText, true}},
                              4005, 4009),
               0, wxEXPAND | wxALL, 10);
    auto* target = new wxStaticBoxSizer(wxVERTICAL, this, UiText(kToText));
    target->GetStaticBox()->SetId(4010);
    wxWindow* targetBox = target->GetStaticBox();
    m_direction = MakeDirection(targetBox, 4006);
    WithLabel(targetBox, target, 4011, WithColon(kLocationText), m_direction);
    m_typedPage = new wxTextCtrl(targetBox, 4007, "1");
    WithLabel(targetBox, target, 4012, UiCaption(kPageText), m_typedPage);
    sizer->Add(target, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    sizer->Add(MakeButtons(UiCaption(App::kMoveCaptionText)), 0, wxEXPAND | wxALL, 10);
    m_direction->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnTargetChanged(); });
    m_typedPage->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnTargetChanged(); });
    SetSizerAndFit(sizer);
    // Puts the starting direction and page "1" into the model, which has received neither from the
    // controls so far.
    OnTargetChanged();
    UpdateFonts();
}

// Works like the insert dialog's position update, but the target is always a typed page, so the
// page box is corrected without first checking a choice.
void RelocatePagesDialog::OnTargetChanged()
{
    m_move.SetTarget(m_direction->GetSelection() == kBeforeIndex, NumberOf(*m_typedPage));
    const App::InsertionPlace& place = m_move.GetPlace();
    m_direction->SetSelection(place.before ? kBeforeIndex : 0);
    if (NumberOf(*m_typedPage) != place.typedPage)
        m_typedPage->ChangeValue(wxString::Format("%d", place.typedPage));
}

// ---- Rotate ----

RotatePagesDialog::RotatePagesDialog(wxWindow* parent, int32_t pageCount, int32_t currentPage,
                                     int32_t presetRotation)
    : PagesDialog(parent, kTemplateId, UiCaption(App::kRotateCaptionText), m_rotate),
      m_rotate(pageCount, currentPage, presetRotation)
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(MakeRangeGroup(UiText(kRangeText),
                             {{4202, App::PageChoice::Current, kCurrentPageText},
                              {4203, App::PageChoice::First, kFirstPageText},
                              {4204, App::PageChoice::Last, kLastPageText},
                              {4205, App::PageChoice::Range, kPageRangeText, true}},
                             4207, 4206),
              0, wxEXPAND | wxALL, 10);
    left->Add(MakeButtons(UiCaption(App::kRotateCaptionText)), 0, wxEXPAND | wxALL, 10);
    sizer->Add(left, 0, wxEXPAND);

    // The sizer is fitted before the angle buttons are made. They and the picture stand at fixed
    // coordinates outside the sizer, which is why the client area is enlarged separately below.
    SetSizerAndFit(sizer);

    // The angles around the picture: 0 left, 90 above, 180 right, 270 below.
    const struct
    {
        int id;
        int degrees;
        wxPoint place;
    } buttons[] = {
        {4221, 90, {kRotatePictureX, kRotatePictureY - 28}},
        {4220, 0, {kRotatePictureX - 56, kRotatePictureY + kRotatePictureSize / 2 - 10}},
        {4222,
         180,
         {kRotatePictureX + kRotatePictureSize + 8, kRotatePictureY + kRotatePictureSize / 2 - 10}},
        {4223, 270, {kRotatePictureX, kRotatePictureY + kRotatePictureSize + 8}}};
    // The places work out to (355, 22) for 90, (299, 60) for 0, (403, 60) for 180 and (355, 98)
    // for 270. The entry 4221 carries wxRB_GROUP and must stay first, so that the other three join
    // its group.
    for (const auto& button : buttons) {
        auto* radio = new wxRadioButton(this, button.id, wxString::Format("%d", button.degrees), button.place,
                                        wxDefaultSize, button.id == 4221 ? wxRB_GROUP : 0);
        radio->SetValue(button.degrees == m_rotate.GetRotation());
        // Captured by value, because the table is gone once the constructor returns.
        const int degrees = button.degrees;
        radio->Bind(wxEVT_RADIOBUTTON, [this, degrees](wxCommandEvent&) { m_rotate.SetRotation(degrees); });
    }
    const wxSize client = GetClientSize();
    // Leaves room for the picture and the angle on its right: at least 355 + 40 + 80 = 475 wide
    // and 50 + 40 + 50 = 140 high. A larger size from the sizer is kept.
    SetClientSize(std::max(client.x, kRotatePictureX + kRotatePictureSize + 80),
                  std::max(client.y, kRotatePictureY + kRotatePictureSize + 50));
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaint(); });
    UpdateFonts();
}

// Leaving the Range choice discards the typed range. ChangeValue sends no text event, so the model
// has to be cleared explicitly, or it would keep a range the box no longer shows.
void RotatePagesDialog::OnChoice(App::PageChoice choice)
{
    if (choice != App::PageChoice::Range) {
        m_rangeBox->ChangeValue(wxString());
        m_model.SetRangeText(u"", RangeBound());
    }
}

void RotatePagesDialog::OnPaint()
{
    // The picture: a page with a turning arrow over its corner.
    wxPaintDC dc(this);
    const int x = kRotatePictureX;
    const int y = kRotatePictureY;
    dc.SetPen(wxPen(wxColour(64, 64, 64)));
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(x + 8, y + 4, kRotatePictureSize - 16, kRotatePictureSize - 8);
    dc.SetPen(wxPen(wxColour(40, 90, 200), 2));
    // With the white brush still selected, the arc would be filled and cover part of the page.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const int centre = kRotatePictureSize / 2;
    // Arcs run counter-clockwise from the first point to the second: here from (395, 70) to (375,
    // 50) around (375, 70), the upper right quarter of a circle of radius 20. The two lines after
    // it form the arrowhead at its upper end.
    dc.DrawArc(x + kRotatePictureSize, y + centre, x + centre, y, x + centre, y + centre);
    dc.DrawLine(x + centre, y, x + centre + 6, y - 5);
    dc.DrawLine(x + centre, y, x + centre + 6, y + 5);
}

// ---- Background ----

PageBackgroundDialog::PageBackgroundDialog(wxWindow* parent, int32_t pageCount, int32_t currentPage,
                                           App::DocumentView& view)
    : PagesDialog(parent, kTemplateId, UiCaption(App::kBackgroundCaptionText), m_background),
      m_background(pageCount, currentPage), m_view(view)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(MakeRangeGroup("Range",
                              {{7509, App::PageChoice::All, kAllPagesText},
                               {7502, App::PageChoice::Current, kCurrentPageText},
                               {7503, App::PageChoice::First, kFirstPageText},
                               {7504, App::PageChoice::Last, kLastPageText},
                               {7505, App::PageChoice::Range, kPageRangeText, true}},
                              7506, 7507),
               0, wxEXPAND | wxALL, 10);
    m_picker = new wxColourPickerCtrl(this, 7508, *wxWHITE);
    WithLabel(this, sizer, 7510, UiText(kBackgroundColorText), m_picker, 10);
    sizer->Add(MakeButtons(UiCaption(kOkText)), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    UpdateFonts();
}

// Gives the model two callbacks, one telling whether a page already has a background and one
// asking whether to replace it, so the model decides when to ask. Without an engine document, or
// for a page that cannot be had, the first answers false.
App::OkAnswer PageBackgroundDialog::Ok()
{
    Document* engine = m_view.GetDocument() ? m_view.GetDocument()->GetEngineDocument() : nullptr;
    // The view is known only through its interface. If it is not a window the cast gives null and
    // the question is shown without an owner.
    auto* owner = dynamic_cast<wxWindow*>(&m_view);
    const App::OkAnswer answer = m_background.Ok(
        ToU16(m_rangeBox->GetValue()),
        [engine](int32_t index) {
            Page* page = engine ? engine->GetPage(index) : nullptr;
            return page && page->HasBackground();
        },
        [owner] {
            return wxMessageBox(UiText(App::kReplaceBackgroundText), UiCaption(App::kBackgroundCaptionText),
                                wxOK | wxCANCEL | wxICON_WARNING, owner) == wxOK;
        });
    if (answer.Closes()) {
        const wxColour colour = m_picker->GetColour();
        // Packs the colour with red in the lowest byte: red 255, green 128, blue 0 becomes 255 +
        // 128 * 256 = 33023. It is stored only for an answer that closes the dialog.
        m_background.SetColor(colour.Red() | (colour.Green() << 8) | (colour.Blue() << 16));
    }
    return answer;
}

// ---- Image resolution ----

ImageResolutionDlg::ImageResolutionDlg(wxWindow* parent, const App::ImageResolutionModel& model,
                                       std::function<void(int32_t)> change)
    : App::SkinDialog(parent, kTemplateId, UiText(kImageResolutionTitle), wxDefaultSize), m_model(model),
      m_change(std::move(change))
{
    const wxString pattern = UiText(kCurrentResolutionText);
    const int32_t resolution = m_model.GetResolution();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(
        new wxStaticText(this, 6105,
                         m_model.HasImage() ? App::ToWxString(m_model.FormatLabel(ToU16(pattern))) : pattern),
        0, wxALL, 10);
    // The present resolution is both the upper limit and the starting value, so the control can
    // only lower it: 300 allows 1 to 300. A resolution of 0 is raised to 1, because the range
    // would otherwise end below its start.
    m_value = new wxSpinCtrl(this, 6109, wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                             std::max(resolution, 1), std::max(resolution, 1));
    WithLabel(this, sizer, 6106, UiText(kDownsampleText), m_value, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, UiText(kOkText));
    ok->SetDefault();
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_CANCEL, UiText(kCancelText)));
    sizer->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(sizer);
    UpdateFonts();
}

// A value the model does not accept closes the dialog as if it had been cancelled, with no message
// and no change. An accepted one is passed on while the dialog is still open, so the change is
// done before the caller sees wxID_OK. The function given to the constructor must not be empty, as
// it is called without a test.
void ImageResolutionDlg::OnOk()
{
    const int32_t value = m_value->GetValue();
    if (!m_model.Accepts(value)) {
        EndModal(wxID_CANCEL);
        return;
    }
    m_change(value);
    EndModal(wxID_OK);
}

} // namespace Zelk::Gui
