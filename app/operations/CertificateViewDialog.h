#pragma once

// CertificateViewDialog: the application's read-only view of one certificate, titled
// "Certificate Properties": subject, issuer, serial number, validity, public key and SHA-256
// fingerprint, each in a field that can be selected and copied but not edited. The engine shows
// certificates through the viewer hook that InstallCertificateViewer sets at start-up.
#include <openssl/types.h>

#include <wx/string.h>

#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::Gui {

class CertificateViewDialog final : public App::SkinDialog
{
public:
    CertificateViewDialog(wxWindow* parent, X509* certificate, const wxString& title);
};

// Installs the viewer hook: certificates are shown modally in CertificateViewDialog over the
// window given (a wxWindow*, or null for none).
void InstallCertificateViewer();

} // namespace Zelk::Gui
