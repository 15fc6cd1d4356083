/*
 * Shows the main facts of one X509 certificate in a small dialog. The constructor does all the
 * work: it has the certificate summarized into strings, pairs each string with a caption in a
 * table, and turns each table row into a label and a read-only text field.
 */
#include "app/operations/CertificateView.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/operations/core/CertificateSummary.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

constexpr int kGap = 6;
constexpr int kValueWidth = 420;

} // namespace

CertificateView::CertificateView(X509* certificate, wxWindow* parent)
    : App::SkinDialog(parent, kTemplateId, "Certificate Properties", wxDefaultSize)
{
    const App::CertificateSummary summary = App::SummarizeCertificate(certificate);
    // The rows point into summary, so summary has to live until the loop below has filled the
    // controls. Their order also fixes the field ids.
    const std::pair<const char*, const std::u16string*> rows[] = {
        {"Subject:", &summary.subject},
        {"Issuer:", &summary.issuer},
        {"Serial number:", &summary.serial},
        {"Valid from:", &summary.validFrom},
        {"Valid to:", &summary.validTo},
        {"Key size:", &summary.keySize},
        {"SHA-256 fingerprint:", &summary.fingerprint},
    };
    auto* grid = new wxFlexGridSizer(2, kGap, 2 * kGap);
    grid->AddGrowableCol(1);
    // Ids count up from 5991 in row order, so Subject gets 5991 and the fingerprint, the seventh
    // row, 5997.
    int id = kFirstValueId;
    for (const auto& [caption, value] : rows) {
        grid->Add(new wxStaticText(this, wxID_ANY, caption), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(this, id++, App::ToWxString(*value), wxDefaultPosition,
                                 wxSize(kValueWidth, -1), wxTE_READONLY),
                  1, wxEXPAND);
    }
    auto* close = new wxButton(this, wxID_CANCEL, "Close");
    close->SetDefault();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 1, wxEXPAND | wxALL, 2 * kGap);
    top->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 2 * kGap);
    SetSizerAndFit(top);
    UpdateFonts();
    CentreOnParent();
}

} // namespace Zelk::Gui
