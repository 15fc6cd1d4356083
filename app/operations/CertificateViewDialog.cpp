/*
 * Shows a certificate's details in a resizable dialog and connects that dialog to the engine. The
 * rows are not fixed here: whatever label and text pairs CertificateDetails returns become one
 * label and one read-only field each. InstallCertificateViewer registers a callback that builds
 * the dialog and runs it modally.
 */
#include "app/operations/CertificateViewDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/operations/core/CertificateDetails.h"
#include "engine/interactive/signatures/CertificateInfo.h"

namespace Zelk::Gui {

namespace {

// The window's first size; its sizers then fit it to its controls.
const wxSize kStartSize(320, 200);
// The width of the text fields, in average characters (a fingerprint is 95 characters long).
constexpr int kFieldCharacters = 100;

} // namespace

CertificateViewDialog::CertificateViewDialog(wxWindow* parent, X509* certificate, const wxString& title)
    : App::SkinDialog(parent, wxID_ANY, title, kStartSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* grid = new wxFlexGridSizer(2, wxSize(8, 6));
    grid->AddGrowableCol(1, 1);
    // The width follows the dialog's font: an average character of 7 pixels gives fields of 700
    // pixels.
    const int fieldWidth = GetCharWidth() * kFieldCharacters;
    for (const auto& [label, text] : App::CertificateDetails(certificate)) {
        grid->Add(new wxStaticText(this, wxID_ANY, wxString::FromUTF8(label + ":")), 0,
                  wxALIGN_CENTER_VERTICAL);
        auto* field = new wxTextCtrl(this, wxID_ANY, wxString::FromUTF8(text), wxDefaultPosition,
                                     wxSize(fieldWidth, -1), wxTE_READONLY);
        // Gives each field its row's label as window name, in place of the default name that all
        // text controls share.
        field->SetName(wxString::FromUTF8(label));
        grid->Add(field, 1, wxEXPAND);
    }
    auto* close = new wxButton(this, wxID_OK, "OK");
    close->SetDefault();
    // Escape acts as OK, since the dialog has no Cancel button.
    SetEscapeId(wxID_OK);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 1, wxEXPAND | wxALL, 10);
    column->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(column);
    UpdateFonts();
    Layout();
    Fit();
    CentreOnParent();
}

void InstallCertificateViewer()
{
    // Returns false without a window when there is no certificate, and true once the dialog has
    // closed, however it was closed. The cast from void* is unchecked, so callers must pass a
    // pointer that was a wxWindow* when it was converted.
    SetCertificateViewer([](X509* certificate, const CUString& title, void* parentWindow) {
        if (!certificate)
            return false;
        CertificateViewDialog dialog(static_cast<wxWindow*>(parentWindow), certificate,
                                     wxString::FromUTF8(title.ToUtf8()));
        dialog.ShowModal();
        return true;
    });
}

} // namespace Zelk::Gui
