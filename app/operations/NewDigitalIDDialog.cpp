/*
 * Shows a modal dialog that adds a digital ID through a certificate manager, in one of three ways:
 * importing a PKCS#12 file, creating an ID in the system store, or creating one in a new PKCS#12
 * file. The constructor builds the controls for all three at once, and two pairs of radio buttons
 * decide which sizers are visible. The ways are numbered 0, 1 and 2, and ShowPage and
 * GetChosenPage must agree on that numbering. Next checks the visible fields, calls the manager
 * and ends the dialog with OK only when an ID was added; otherwise a message appears and the
 * dialog stays open with its entries.
 */
#include "app/operations/NewDigitalIDDialog.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/valtext.h>

#include "app/operations/DialogTexts.h"
#include "app/operations/core/CertificateStore.h"
#include "app/shell/dialogs/ReplaceQuestion.h"

namespace Zelk::Gui {

namespace {

// The window's first size; its sizers then fit it to its controls.
const wxSize kStartSize(320, 200);
constexpr uint32_t kTitleText = 6032;
constexpr uint32_t kFilterText = 6043;
constexpr uint32_t kChoosePathText = 6046;
constexpr uint32_t kEnterNameText = 6048;
constexpr uint32_t kEnterDurationText = 6049;
constexpr uint32_t kCreationErrorText = 6050;
constexpr int kPasswordLimit = 64;
constexpr int kIdentityLimit = 25;
// Six digits allow at most 999999, which fits the int32_t that OnNext stores the days in.
constexpr int kDurationLimit = 6;
constexpr int kGap = 6;

// The file dialogs' filter: the UI text's pairs without the empty pair that ends them.
wxString FileFilter()
{
    wxString filter = UiText(kFilterText);
    // A wxWidgets filter is a list of description and pattern pairs split by bars, so bars left at
    // the end would not form a pair: "A|*.a||" becomes "A|*.a". An empty text ends the loop at
    // once.
    while (filter.EndsWith("|"))
        filter.RemoveLast();
    return filter;
}

} // namespace

// The order matters: the three Build methods create the controls that the handlers, limits and
// defaults below them use, and ShowPage needs the sizers they store. Centring comes last because
// ShowPage changes the size but keeps the position.
NewDigitalIDDialog::NewDigitalIDDialog(App::CertsManager& manager, wxWindow* parent)
    : App::SkinDialog(parent, kTemplateId, UiCaption(kTitleText), kStartSize), m_manager(manager)
{
    m_column = new wxBoxSizer(wxVERTICAL);
    m_column->Add(new wxStaticText(this, 5992, UiCaption(6010)), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    // wxRB_GROUP starts a group that runs on to the next radio button with that flag. The two
    // choices here are therefore independent of the storage pair, whose first button carries the
    // flag again.
    m_fromFile =
        new wxRadioButton(this, kFromFileId, UiCaption(6011), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_create = new wxRadioButton(this, kCreateId, UiCaption(6012));
    m_column->Add(m_fromFile, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_column->Add(m_create, 0, wxLEFT | wxRIGHT | wxTOP | wxBOTTOM, 10);
    BuildFilePage(*m_column);
    BuildIdentityPage(*m_column);
    BuildSavePage(*m_column);
    SetSizer(m_column);

    m_fromFile->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ShowPage(0); });
    // Choosing to create always starts with storage in a file. Setting a radio button from code
    // sends no event, so the page has to be shown here explicitly.
    m_create->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        m_pkcs12Storage->SetValue(true);
        m_systemStorage->SetValue(false);
        ShowPage(2);
    });
    m_systemStorage->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ShowPage(1); });
    m_pkcs12Storage->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ShowPage(2); });
    // Button events travel up from the button to the dialog, so binding by id here is enough. The
    // three Next buttons share one handler, which goes by the radio buttons and not by the button
    // pressed.
    for (int next : {kFileNextId, kStoreNextId, kSaveNextId})
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { OnNext(); }, next);
    for (int cancel : {kFileCancelId, kStoreCancelId, kSaveCancelId})
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, cancel);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(false); }, kFileBrowseId);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(true); }, kSaveBrowseId);

    // The validity starts at 365 days. ChangeValue sets the text without sending a text event.
    m_duration->ChangeValue("365");
    FillCountries();
    m_keyAlgorithm->Append(UiCaption(6044));
    m_keyAlgorithm->Append(UiCaption(6045));
    m_keyAlgorithm->SetSelection(0);
    m_filePassword->SetMaxLength(kPasswordLimit);
    for (wxTextCtrl* field : {m_name, m_email, m_unit, m_organisation})
        field->SetMaxLength(kIdentityLimit);
    m_duration->SetMaxLength(kDurationLimit);
    m_fromFile->SetValue(true);
    UpdateFonts();
    // SetValue on the radio button above sends no event, so the first page is shown by hand.
    ShowPage(0);
    CentreOnParent();
}

// Builds page 0: path and password of an existing file, with its own Next and Cancel. The sizer is
// kept in m_filePage so that ShowPage can hide the whole page in one call.
void NewDigitalIDDialog::BuildFilePage(wxSizer& column)
{
    auto* group = new wxStaticBoxSizer(new wxStaticBox(this, 5993, UiCaption(6013)), wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, wxSize(kGap, kGap));
    // The middle column takes the spare width, so the fields stretch while labels and buttons keep
    // theirs.
    grid->AddGrowableCol(1, 1);
    m_filePath = new wxTextCtrl(this, kFilePathId, "", wxDefaultPosition, wxSize(GetCharWidth() * 36, -1));
    grid->Add(new wxStaticText(this, 5986, UiCaption(6014)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_filePath, 1, wxEXPAND);
    grid->Add(new wxButton(this, kFileBrowseId, UiCaption(6015)));
    m_filePassword =
        new wxTextCtrl(this, kFilePasswordId, "", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    grid->Add(new wxStaticText(this, 5987, UiCaption(6016)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_filePassword, 1, wxEXPAND);
    // The password row has no browse button; an empty item fills its third cell.
    grid->AddSpacer(0);
    group->Add(grid, 1, wxEXPAND | wxALL, kGap);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* next = new wxButton(this, kFileNextId, UiCaption(6017));
    buttons->Add(next);
    buttons->Add(new wxButton(this, kFileCancelId, UiCaption(6018)), 0, wxLEFT, kGap);

    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    page->Add(buttons, 0, wxEXPAND | wxALL, 10);
    column.Add(page, 0, wxEXPAND);
    m_filePage = page;
}

// Builds the part that pages 1 and 2 share: the choice of storage and the identity fields. Its
// buttons go into a sizer of their own, as page 2 shows these fields but brings other buttons.
void NewDigitalIDDialog::BuildIdentityPage(wxSizer& column)
{
    auto* storage = new wxStaticBoxSizer(new wxStaticBox(this, 5901, UiCaption(6019)), wxVERTICAL);
    m_pkcs12Storage = new wxRadioButton(this, kPkcs12StorageId, UiCaption(6020), wxDefaultPosition,
                                        wxDefaultSize, wxRB_GROUP);
    m_systemStorage = new wxRadioButton(this, kSystemStorageId, UiCaption(6021));
    storage->Add(m_pkcs12Storage, 0, wxALL, kGap);
    storage->Add(m_systemStorage, 0, wxLEFT | wxRIGHT | wxBOTTOM, kGap);

    auto* identity = new wxStaticBoxSizer(new wxStaticBox(this, 5937, UiCaption(6022)), wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, wxSize(kGap, kGap));
    grid->AddGrowableCol(1, 1);
    const wxSize fieldSize(GetCharWidth() * 30, -1);
    // Adds one row, label first. The grid has two columns, so the two items must be added together
    // and in this order.
    auto addField = [&](int labelId, uint32_t caption, wxWindow* field) {
        grid->Add(new wxStaticText(this, labelId, UiCaption(caption)), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(field, 1, wxEXPAND);
    };
    // The fields are created in the order of their rows, since Tab follows the order of creation.
    // Only the name asks for a width; the others expand to the column that it widens.
    m_name = new wxTextCtrl(this, kNameId, "", wxDefaultPosition, fieldSize);
    m_email = new wxTextCtrl(this, kEmailId, "");
    m_unit = new wxTextCtrl(this, kUnitId, "");
    m_organisation = new wxTextCtrl(this, kOrganisationId, "");
    // The validator refuses characters other than digits as they are typed; an empty field is
    // caught in OnNext.
    m_duration = new wxTextCtrl(this, kDurationId, "", wxDefaultPosition, wxDefaultSize, 0,
                                wxTextValidator(wxFILTER_DIGITS));
    m_country = new wxComboBox(this, kCountryId, "", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_SORT);
    m_keyAlgorithm =
        new wxComboBox(this, kKeyAlgorithmId, "", wxDefaultPosition, wxDefaultSize, 0, nullptr, wxCB_SORT);
    addField(5903, 6023, m_name);
    addField(5904, 6024, m_email);
    addField(5938, 6025, m_unit);
    addField(5939, 6026, m_organisation);
    addField(5913, 6027, m_duration);
    addField(5941, 6028, m_country);
    addField(5942, 6029, m_keyAlgorithm);
    identity->Add(grid, 1, wxEXPAND | wxALL, kGap);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, kStoreNextId, UiCaption(6017)));
    buttons->Add(new wxButton(this, kStoreCancelId, UiCaption(6018)), 0, wxLEFT, kGap);

    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(storage, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    page->Add(identity, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    column.Add(page, 0, wxEXPAND);
    // Added to the column beside the page, not inside it, so that ShowPage can hide the buttons
    // and leave the identity fields visible.
    column.Add(buttons, 0, wxEXPAND | wxALL, 10);
    m_identityPage = page;
    m_storeButtons = buttons;
}

// Builds what page 2 adds below the identity fields: path and password of the file to be written,
// and its own Next and Cancel.
void NewDigitalIDDialog::BuildSavePage(wxSizer& column)
{
    auto* group = new wxStaticBoxSizer(new wxStaticBox(this, 6002, wxString()), wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, wxSize(kGap, kGap));
    grid->AddGrowableCol(1, 1);
    m_savePath = new wxTextCtrl(this, kSavePathId, "");
    grid->Add(new wxStaticText(this, 6003, UiCaption(6030)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_savePath, 1, wxEXPAND);
    grid->Add(new wxButton(this, kSaveBrowseId, UiCaption(6015)));
    m_savePassword =
        new wxTextCtrl(this, kSavePasswordId, "", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    grid->Add(new wxStaticText(this, 5997, UiCaption(6016)), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_savePassword, 1, wxEXPAND);
    grid->AddSpacer(0);
    group->Add(grid, 1, wxEXPAND | wxALL, kGap);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, kSaveNextId, UiCaption(6017)));
    buttons->Add(new wxButton(this, kSaveCancelId, UiCaption(6018)), 0, wxLEFT, kGap);

    auto* page = new wxBoxSizer(wxVERTICAL);
    page->Add(group, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    page->Add(buttons, 0, wxEXPAND | wxALL, 10);
    column.Add(page, 0, wxEXPAND);
    m_savePage = page;
}

// Fills the country list and preselects the country of the locale. m_countries is kept because
// OnNext turns the chosen name back into a code with it.
void NewDigitalIDDialog::FillCountries()
{
    m_countries = App::LoadCountries();
    for (const App::Country& country : m_countries)
        m_country->Append(wxString::FromUTF8(country.name));
    // Without countries there is no element to index below, and the field stays blank.
    if (m_countries.empty())
        return;
    const App::Country& preselected =
        m_countries[App::LocaleCountryIndex(m_countries, App::LocaleCountryCode())];
    // Selected by name, not by index: the box sorts its entries, so a position in m_countries need
    // not be the position in the box.
    m_country->SetStringSelection(wxString::FromUTF8(preselected.name));
}

// Derives the page from the radio buttons. The storage pair counts only when creating: with "from
// file" chosen the answer is 0 whatever the pair holds.
int NewDigitalIDDialog::GetChosenPage() const
{
    if (m_fromFile->GetValue())
        return 0;
    return m_pkcs12Storage->GetValue() ? 2 : 1;
}

// Page 0 shows the file page alone, page 1 the identity fields with the store buttons, page 2 the
// identity fields with the save page. Show must search recursively, as the flag given with each
// call asks, to find sizers at any depth.
void NewDigitalIDDialog::ShowPage(int page)
{
    m_page = page;
    m_column->Show(m_filePage, page == 0, true);
    m_column->Show(m_identityPage, page != 0, true);
    m_column->Show(m_storeButtons, page == 1, true);
    m_column->Show(m_savePage, page == 2, true);
    // The window fits the page: its size follows the controls shown, its position stays.
    const wxPoint position = GetPosition();
    // Clears the minimum size first, so that one set for a taller page cannot keep Fit from
    // shrinking the window.
    SetMinSize(wxDefaultSize);
    Layout();
    Fit();
    SetPosition(position);
}

void NewDigitalIDDialog::Tell(uint32_t textId)
{
    wxMessageBox(UiText(textId), "Zelk PDF", wxOK | wxICON_EXCLAMATION, this);
}

// Runs the chosen way. Each failed check tells its message and returns, so one message appears at
// a time and the manager is called only with the required fields filled.
void NewDigitalIDDialog::OnNext()
{
    const int page = GetChosenPage();
    if (page == 0 && m_filePath->GetValue().empty())
        return Tell(kChoosePathText);
    if (page != 0) {
        if (m_name->GetValue().empty())
            return Tell(kEnterNameText);
        if (m_duration->GetValue().empty())
            return Tell(kEnterDurationText);
        if (page == 2 && m_savePath->GetValue().empty())
            return Tell(kChoosePathText);
    }

    CertificateInfo info;
    // The first entry gives 1024 bits; any other selection, or none, gives 2048. These values are
    // gathered for page 0 too, where the import does not use them.
    info.numbers[CertificateInfo::kKeyBits] = m_keyAlgorithm->GetSelection() == 0 ? 1024 : 2048;
    long days = 0;
    m_duration->GetValue().ToLong(&days);
    info.numbers[App::CertsManager::kValidityDays] = static_cast<int32_t>(days);
    info.texts[App::CertsManager::kCommonName] = FromWx(m_name->GetValue());
    info.texts[App::CertsManager::kEmail] = FromWx(m_email->GetValue());
    info.texts[App::CertsManager::kUnit] = FromWx(m_unit->GetValue());
    info.texts[App::CertsManager::kOrganisation] = FromWx(m_organisation->GetValue());
    // A certificate names its country by a two-letter code.
    info.texts[App::CertsManager::kCountry] =
        CUString::FromUtf8(App::CountryCodeFor(m_countries, m_country->GetValue().utf8_string()));

    bool added = false;
    // Exactly one of the three calls runs. A std::exception counts the same as an answer of false,
    // so both end in the one error message below.
    try {
        if (page == 0) {
            std::string password = m_filePassword->GetValue().utf8_string();
            added = m_manager.ImportPkcs12(FromWx(m_filePath->GetValue()), password);
        } else if (page == 1) {
            added = m_manager.CreateInSystemStore(info);
        } else {
            std::string password = m_savePassword->GetValue().utf8_string();
            added = m_manager.CreatePkcs12File(info, FromWx(m_savePath->GetValue()), password);
        }
    } catch (const std::exception&) {
        // No data folder: the ID cannot be kept.
        added = false;
    }
    if (!added)
        return Tell(kCreationErrorText);
    EndModal(wxID_OK);
}

// Appends ".pfx" only to a name without an extension: "id" becomes "id.pfx", while "id.p12" stays.
// Whatever follows the last dot counts as an extension, so "my.name" stays too.
wxString NewDigitalIDDialog::WithDefaultExtension(const wxString& path)
{
    return wxFileName(path).HasExt() ? path : path + ".pfx";
}

// Fills the path field of the save page or of the file page. Nothing is opened or written here;
// the path is used when Next is pressed.
void NewDigitalIDDialog::Browse(bool save)
{
    if (save) {
        // The name typed gets its ".pfx" before the question about a file it would replace.
        const std::string path = App::SettleSavePath(
            [this](const std::string& proposed) {
                return App::ShowSaveDialog(this, wxString(), proposed, FileFilter());
            },
            [](const std::string& typed) {
                return WithDefaultExtension(wxString::FromUTF8(typed)).utf8_string();
            },
            m_savePath->GetValue().utf8_string(), this);
        // An empty path means no file was settled on, and the field keeps its text.
        if (!path.empty())
            m_savePath->ChangeValue(wxString::FromUTF8(path));
        return;
    }
    wxFileDialog dialog(this, wxString(), wxString(), wxString(), FileFilter(), wxFD_OPEN);
    dialog.SetFilterIndex(0);
    if (dialog.ShowModal() == wxID_OK)
        m_filePath->ChangeValue(dialog.GetPath());
}

} // namespace Zelk::Gui
