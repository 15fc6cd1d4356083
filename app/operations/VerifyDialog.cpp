/*
 * Shows the state of one signature and offers its certificate and the signed version of the
 * document. The constructor builds empty labels, and RefreshDisplay fills them from a view that a
 * SignatureStatusModel makes out of the widget's validator. Validate runs that refresh again, as
 * does closing the certificate. Opening the signed version ends the dialog instead.
 */
#include "app/operations/VerifyDialog.h"

#include <wx/sizer.h>
#include <wx/statbox.h>

#include "app/operations/CertificateView.h"
#include "app/shell/Application.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"
#include "app/shell/images/SmartBitmap.h"
#include "engine/interactive/signatures/SignatureValidator.h"
#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"

namespace Zelk::Gui {

namespace {

constexpr int kGap = 6;
constexpr int kValueWidth = 300;
constexpr int kPictureSize = 32;

wxString Text(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

// A group box holding a sizer of the given direction.
wxStaticBoxSizer* Group(wxWindow& parent, int id, uint32_t caption, int direction)
{
    return new wxStaticBoxSizer(new wxStaticBox(&parent, id, Text(caption)), direction);
}

} // namespace

// The widget is kept by reference and asked for its validator at each action, so it must outlive
// the dialog.
VerifyDialog::VerifyDialog(Zelk::SignatureWidgetAnnotation& widget, wxWindow* parent)
    : App::SkinDialog(parent, kTemplateId, Text(5962), wxDefaultSize), m_widget(widget)
{
    SetId(kTemplateId);
    auto* top = new wxBoxSizer(wxVERTICAL);

    wxStaticBoxSizer* status = Group(*this, 5919, 5943, wxHORIZONTAL);
    // There is no bitmap yet, so the fixed size holds the picture's place in the layout. The
    // controls in a group are children of its static box, as wxWidgets advises for a
    // wxStaticBoxSizer.
    m_picture = new wxStaticBitmap(status->GetStaticBox(), wxID_ANY, wxNullBitmap, wxDefaultPosition,
                                   wxSize(kPictureSize, kPictureSize));
    status->Add(m_picture, 0, wxALL, kGap);
    auto* lines = new wxBoxSizer(wxVERTICAL);
    for (int i = 0; i < 3; ++i) {
        m_lines[i] = new wxStaticText(status->GetStaticBox(), kStatusLineIds[i], wxEmptyString);
        lines->Add(m_lines[i], 0, wxBOTTOM, kGap / 2);
    }
    status->Add(lines, 1, wxEXPAND | wxALL, kGap);
    auto* validate = new wxButton(status->GetStaticBox(), kValidateId, Text(5957));
    status->Add(validate, 0, wxALIGN_BOTTOM | wxALL, kGap);
    top->Add(status, 0, wxEXPAND | wxALL, 2 * kGap);

    wxStaticBoxSizer* details = Group(*this, 5920, 5960, wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, kGap, 2 * kGap);
    grid->AddGrowableCol(1);
    // Each row gives the label's id, its caption's text id and the value's id. The row order must
    // match the values array in RefreshDisplay, which fills m_values by index: row 2 is the reason
    // in both. Index 5, the revision, is made further down in its own group.
    const std::tuple<int, uint32_t, int> rows[] = {
        {5921, 5950, kSignedById}, {5922, 5951, kDateId},    {5923, 5952, kReasonId},
        {5924, 4902, kLocationId}, {5925, 5954, kContactId},
    };
    for (int i = 0; i < 5; ++i) {
        const auto& [labelId, caption, valueId] = rows[i];
        grid->Add(new wxStaticText(details->GetStaticBox(), labelId, Text(caption)));
        // The fixed width with an ellipsis keeps a long name or reason from widening the dialog.
        m_values[i] = new wxStaticText(details->GetStaticBox(), valueId, wxEmptyString, wxDefaultPosition,
                                       wxSize(kValueWidth, -1), wxST_ELLIPSIZE_END);
        grid->Add(m_values[i], 1, wxEXPAND);
    }
    details->Add(grid, 1, wxEXPAND | wxALL, kGap);
    auto* certificate = new wxButton(details->GetStaticBox(), kViewCertificateId, Text(5958));
    details->Add(certificate, 0, wxALIGN_RIGHT | wxALL, kGap);
    top->Add(details, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);

    wxStaticBoxSizer* version = Group(*this, 5926, 5955, wxHORIZONTAL);
    version->Add(new wxStaticText(version->GetStaticBox(), 5927, Text(5956)), 0,
                 wxALIGN_CENTER_VERTICAL | wxALL, kGap);
    m_values[5] = new wxStaticText(version->GetStaticBox(), kRevisionId, wxEmptyString);
    version->Add(m_values[5], 1, wxALIGN_CENTER_VERTICAL | wxALL, kGap);
    m_viewSignedVersion = new wxButton(version->GetStaticBox(), kViewSignedVersionId, Text(5959));
    version->Add(m_viewSignedVersion, 0, wxALL, kGap);
    top->Add(version, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);

    auto* close = new wxButton(this, kCloseId, Text(5961));
    top->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);

    validate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RefreshDisplay(); });
    certificate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewCertificate(); });
    m_viewSignedVersion->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnViewSignedVersion(); });
    // Enter is the OK command, which does nothing here: no button is the default.
    Bind(
        wxEVT_BUTTON, [](wxCommandEvent&) {}, wxID_OK);

    SetSizer(top);
    UpdateFonts();
    // The labels need their text before SetSizeHints measures them, as it fits the window to its
    // contents and makes that the minimum size.
    RefreshDisplay();
    top->SetSizeHints(this);
    CentreOnParent();
}

// Builds a new model each time, so the result reflects the validator as it is now. Without values
// the labels and the picture keep what they last showed, which is blank on the first run, and just
// the signed version button is disabled.
void VerifyDialog::RefreshDisplay()
{
    m_view = App::SignatureStatusModel(m_widget.GetSignatureValidator()).Refresh();
    if (!m_view.hasValues) {
        m_viewSignedVersion->Disable();
        return;
    }
    for (int i = 0; i < 3; ++i)
        m_lines[i]->SetLabel(Text(m_view.lines[i]));
    // Same order as m_values. The pointers lead into m_view, so they hold as long as it is not
    // replaced.
    const std::u16string* values[] = {&m_view.signedBy, &m_view.date,    &m_view.reason,
                                      &m_view.location, &m_view.contact, &m_view.revision};
    for (int i = 0; i < 6; ++i)
        m_values[i]->SetLabel(App::ToWxString(*values[i]));
    m_viewSignedVersion->Enable(m_view.canViewSignedVersion);
    App::SmartBitmap picture(m_view.picture, "PNG");
    // If the picture does not load, the previous one stays.
    if (const auto image = picture.GetImage())
        m_picture->SetBitmap(wxBitmap(*image));
    // New texts can change the labels' sizes, so the sizers run again inside the present window;
    // Update then paints at once instead of waiting for the event loop.
    Layout();
    Update();
}

void VerifyDialog::OnViewCertificate()
{
    Zelk::SignatureValidator* validator = m_widget.GetSignatureValidator();
    if (!validator)
        return;
    // The certificate viewer the program installed, else our own view.
    if (!validator->ShowCertificate(this)) {
        // Owns the certificate while the modal view works with the bare pointer, so it must stay
        // in scope until ShowModal returns.
        const X509Ptr certificate = validator->GetSignerCertificate();
        if (!certificate)
            return;
        CertificateView(certificate.get(), this).ShowModal();
    }
    RefreshDisplay();
}

void VerifyDialog::OnViewSignedVersion()
{
    const std::string path = App::SignatureStatusModel(m_widget.GetSignatureValidator()).SaveSignedVersion();
    // With no path there is nothing to open, and the dialog stays up.
    if (path.empty())
        return;
    if (Application* application = GetGuiApplication())
        application->GetOpenManager().Open(path);
    // Reached with or without an application to open the copy. Open has returned by then, so the
    // dialog is still up while it runs.
    EndModal(wxID_CANCEL);
}

// Returns once the dialog is closed, so the widget has to live just for the length of this call.
void ShowSignatureProperties(Zelk::SignatureWidgetAnnotation& widget, wxWindow* parent)
{
    VerifyDialog dialog(widget, parent);
    dialog.ShowModal();
}

} // namespace Zelk::Gui
