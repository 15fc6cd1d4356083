/*
 * Shows one document's information and file facts on two notebook pages and hands the edited texts
 * back to the model. The model is built first and holds the values; a shared builder makes the
 * frame of both pages, which are then filled row by row from those values. Nothing flows back
 * until OK, which passes the four texts in the order title, author, subject, keywords. OK and
 * Cancel both end the dialog with 0, so its result does not tell them apart.
 */
#include "app/operations/DocumentPropertiesDialog.h"

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kDocumentText = 2245;
constexpr uint32_t kPropertiesText = 2403;
constexpr uint32_t kDescriptionText = 4858;
constexpr uint32_t kAdvancedText = 4859;
constexpr uint32_t kOkText = 300;
constexpr uint32_t kCancelText = 301;
constexpr int kValueWidth = 300;
constexpr int kGap = 6;

wxString Text(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

// One caption and its value in the page's grid; the value is a read-only edit when asked (so
// that it can be selected and copied), else a label.
wxWindow* AddRow(wxWindow& page, wxFlexGridSizer& grid, int captionId, int valueId,
                 const std::u16string& value, long editStyle = -1)
{
    // The caption's id serves twice: as the text to load and as the label's window id, by which
    // the label can be found again.
    grid.Add(new wxStaticText(&page, captionId, Text(static_cast<uint32_t>(captionId))), 0,
             wxALIGN_CENTER_VERTICAL);
    wxWindow* window = nullptr;
    // 0 is itself a valid edit style, the plain single-line edit, so only a negative style asks
    // for a label.
    if (editStyle >= 0)
        window = new wxTextCtrl(&page, valueId, App::ToWxString(value), wxDefaultPosition,
                                wxSize(kValueWidth, -1), editStyle);
    else
        window = new wxStaticText(&page, valueId, App::ToWxString(value), wxDefaultPosition,
                                  wxSize(kValueWidth, -1), wxST_ELLIPSIZE_MIDDLE);
    grid.Add(window, 1, wxEXPAND);
    return window;
}

} // namespace

DocumentPropertiesDialog::DocumentPropertiesDialog(bool editable, App::PDFDocument& document,
                                                   wxWindow* parent)
    : App::SkinDialog(parent, kTemplateId,
                      Text(kDocumentText) + " " + App::ToWxString(App::LoadLocalizedCaption(kPropertiesText)),
                      wxDefaultSize),
      m_model(document, editable), m_header(kHeaderPicture, "PNG")
{
    SetId(kTemplateId);
    // The notebook must exist before the pages are made, because MakePage uses it as their parent.
    m_tabs = new wxNotebook(this, kTabsId);
    m_tabs->AddPage(MakeDescriptionPage(), Text(kDescriptionText), true);
    m_tabs->AddPage(MakeAdvancedPage(), Text(kAdvancedText), false);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, kOkId, App::ToWxString(App::LoadLocalizedString(kOkText)));
    auto* cancel = new wxButton(this, kCancelId, App::ToWxString(App::LoadLocalizedString(kCancelText)));
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxRIGHT, kGap);
    buttons->Add(cancel);
    ok->SetDefault();
    // Escape now acts as the Cancel button, so it closes the dialog without calling Apply.
    SetEscapeId(kCancelId);
    ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(0); });

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(m_tabs, 1, wxEXPAND | wxALL, 2 * kGap);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);
    SetSizerAndFit(top);
    UpdateFonts();
    CentreOnParent();
}

std::pair<wxPanel*, wxFlexGridSizer*> DocumentPropertiesDialog::MakePage(int id)
{
    auto* page = new wxPanel(m_tabs, id);
    // The picture is painted on the page and is no child window, so the sizer knows nothing of it;
    // the spacer at the top of the column keeps its height free.
    page->Bind(wxEVT_PAINT, [this, page](wxPaintEvent&) {
        wxPaintDC dc(page);
        m_header.DrawAt(8, 0, dc);
    });
    // Below the header picture, the file name, then the page's rows.
    auto* name =
        new wxTextCtrl(page, kFileNameId, App::ToWxString(m_model.GetValues().fileName), wxDefaultPosition,
                       wxDefaultSize, wxTE_READONLY | wxTE_MULTILINE | wxTE_NO_VSCROLL | wxBORDER_NONE);
    // Two columns, 6 pixels between rows and 12 between columns; only the value column takes up
    // extra width.
    auto* grid = new wxFlexGridSizer(2, kGap, 2 * kGap);
    grid->AddGrowableCol(1);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->AddSpacer(m_header.GetHeight() + kGap);
    column->Add(name, 0, wxEXPAND | wxBOTTOM, 2 * kGap);
    column->Add(grid, 1, wxEXPAND);
    auto* margin = new wxBoxSizer(wxVERTICAL);
    margin->Add(column, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);
    page->SetSizer(margin);
    // The grid belongs to the page through its sizer; the caller adds rows to it but must not
    // delete it.
    return {page, grid};
}

wxPanel* DocumentPropertiesDialog::MakeDescriptionPage()
{
    auto [page, grid] = MakePage(kDescriptionPageId);
    const App::DocumentPropertiesValues& values = m_model.GetValues();
    // The order must follow the ids, as index i takes caption 4851 + i and control kTitleId + i: i
    // = 2 gives 4853 and 4863, the subject.
    const std::u16string* texts[] = {&values.title, &values.author, &values.subject, &values.keywords};
    for (int i = 0; i < 4; ++i) {
        const long style = i == 3 ? wxTE_MULTILINE : 0;
        // The cast holds because 0 and wxTE_MULTILINE are not negative, so AddRow makes a
        // wxTextCtrl here.
        m_edits[i] = static_cast<wxTextCtrl*>(AddRow(*page, *grid, 4851 + i, kTitleId + i, *texts[i], style));
        if (style == 0) // a multi-line edit takes no limit; the model cuts its text
            m_edits[i]->SetMaxLength(App::PropertiesModel::kMaxTextLength);
        m_edits[i]->Enable(m_model.IsEditable());
    }
    // One and a half times the height of a single-line edit: a best height of 24 pixels gives 3 *
    // 24 / 2 = 36.
    m_edits[3]->SetMinSize(wxSize(kValueWidth, 3 * m_edits[0]->GetBestSize().y / 2));
    AddRow(*page, *grid, 4855, kCreatedId, values.created);
    AddRow(*page, *grid, 4856, kModifiedId, values.modified);
    AddRow(*page, *grid, 4857, kApplicationId, values.application);
    return page;
}

wxPanel* DocumentPropertiesDialog::MakeAdvancedPage()
{
    auto [page, grid] = MakePage(kAdvancedPageId);
    const App::DocumentPropertiesValues& values = m_model.GetValues();
    AddRow(*page, *grid, 4900, kProducerId, values.producer);
    AddRow(*page, *grid, 4901, kVersionId, values.version);
    AddRow(*page, *grid, 4902, kLocationId, values.location, wxTE_READONLY);
    AddRow(*page, *grid, 4903, kFileSizeId, values.fileSize);
    AddRow(*page, *grid, 4904, kPageSizeId, values.pageSize);
    // Tagged PDF and Fast Web View are not told: their rows stay hidden.
    for (const auto& [caption, value] : {std::pair{4905, kTaggedId}, std::pair{4907, kFastWebViewId}}) {
        // Both windows of the row are hidden, since a sizer leaves out hidden windows; the label
        // is found through its caption id.
        wxWindow* window = AddRow(*page, *grid, caption, value, {});
        window->Hide();
        page->FindWindow(caption)->Hide();
    }
    AddRow(*page, *grid, 4906, kPageCountId, values.pageCount);
    return page;
}

void DocumentPropertiesDialog::OnOk()
{
    // The texts are passed on even when the fields are disabled; what is written is left to the
    // model.
    m_model.Apply({App::ToU16String(m_edits[0]->GetValue()), App::ToU16String(m_edits[1]->GetValue()),
                   App::ToU16String(m_edits[2]->GetValue()), App::ToU16String(m_edits[3]->GetValue())});
    EndModal(0);
}

void RunDocumentProperties(bool editable, App::PDFDocument& document, wxWindow* parent)
{
    // The model works on the caller's document, which must therefore outlive this modal run.
    DocumentPropertiesDialog dialog(editable, document, parent);
    dialog.ShowModal();
}

} // namespace Zelk::Gui
