#pragma once

// VerifyDialog: the signature properties of one signed field: whether the signature is valid,
// whether the document changed since, whether the signer is trusted (three lines and a picture),
// the signer, the certificate's start of validity, the reason and the signed revision. It
// validates again on request, shows the signer's certificate, and opens the signed version. The
// widget is borrowed: its field owns the validator, which is asked afresh at each refresh.
#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/operations/core/SignatureStatusModel.h"
#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk {
class SignatureWidgetAnnotation;
}

namespace Zelk::Gui {

class VerifyDialog final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 5940;
    static constexpr int kStatusLineIds[3] = {5928, 5929, 5930};
    static constexpr int kSignedById = 5931;
    static constexpr int kDateId = 5932;
    static constexpr int kReasonId = 5933;
    static constexpr int kLocationId = 5934;
    static constexpr int kContactId = 5935;
    static constexpr int kRevisionId = 5936;
    static constexpr int kValidateId = 5915;
    static constexpr int kViewCertificateId = 5916;
    static constexpr int kViewSignedVersionId = 5918;
    static constexpr int kCloseId = wxID_CANCEL;

    VerifyDialog(Zelk::SignatureWidgetAnnotation& widget, wxWindow* parent);

    // Validates again and shows the outcome.
    void RefreshDisplay();
    const App::SignatureStatusView& GetView() const { return m_view; }

private:
    void OnViewCertificate();
    void OnViewSignedVersion();

    Zelk::SignatureWidgetAnnotation& m_widget;
    App::SignatureStatusView m_view;
    wxStaticBitmap* m_picture = nullptr;
    wxStaticText* m_lines[3] = {nullptr, nullptr, nullptr};
    wxStaticText* m_values[6] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    wxButton* m_viewSignedVersion = nullptr;
};

// Runs the signature properties of the widget's field modally over the parent; the on-page
// signature widget calls it when a signed field is activated.
void ShowSignatureProperties(Zelk::SignatureWidgetAnnotation& widget, wxWindow* parent = nullptr);

} // namespace Zelk::Gui
