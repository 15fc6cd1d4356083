#pragma once

// CertificateView: the program's own read-only view of one certificate (there is no system
// certificate dialog to call on): subject, issuer, serial number, validity, key size and SHA-256
// fingerprint in selectable fields, and Close. The certificate is read when the view is made.
#include <openssl/x509.h>

#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::Gui {

class CertificateView final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 5990;
    // The value fields, in the order of the rows.
    static constexpr int kFirstValueId = 5991;

    CertificateView(X509* certificate, wxWindow* parent);
};

} // namespace Zelk::Gui
