#pragma once

// CertificateInfo: what the dialogs show of one certificate, three numbers and eight texts; the
// signature path fills the display name, the alias and the validity period. With it the free
// functions that read a certificate for display, and the hook through which the application's
// certificate viewer is shown (the engine opens no window).
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "engine/interactive/signatures/OpenSslHandles.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

struct CertificateInfo
{
    // Places among the texts.
    static constexpr int kDisplayName = 0; // CN, else OU, O, e-mail address
    static constexpr int kAlias = 1;       // the certificate's alias (friendly name)
    static constexpr int kValidFrom = 6;   // FormatCertificateTime of the validity start
    static constexpr int kValidTo = 7;     // ... and of its end
    // Place among the numbers where the digital-ID dialogs keep the key's length in bits.
    static constexpr int kKeyBits = 0;

    int32_t numbers[3] = {0, 0, 0};
    CUString texts[8];
};

// A file time (100-nanosecond units since 1601-01-01 UTC) in local time, the long date and the
// time apart by a blank: "Tuesday, 15 December 2026 09:30:00" in an English locale.
CUString FormatCertificateTime(int64_t fileTime);
// UTC seconds as a file time.
int64_t FileTimeFromUtc(std::time_t utc);

// The display name, the alias and the validity period of the certificate; empty texts for what
// it lacks (all of them for no certificate).
CertificateInfo ReadCertificateInfo(X509* certificate);
// The certificate's simple display name: its subject's CN, else OU, O or e-mail address.
CUString CertificateDisplayName(X509* certificate);
// The subject in RFC 2253 form, UTF-8.
std::string CertificateSubject(X509* certificate);
// A name in RFC 2253 form, its non-ASCII characters as UTF-8; empty when it cannot be printed.
std::string CertificateNameText(const X509_NAME* name);
// The serial number in hexadecimal digits (upper case); empty when it cannot be read.
std::string CertificateSerialText(X509* certificate);

// Shows one certificate in a window of the application (title, parent window); true when shown.
using CertificateViewer = std::function<bool(X509* certificate, const CUString& title, void* parentWindow)>;
// Installs the viewer (an empty one removes it); the application installs it at start-up.
void SetCertificateViewer(CertificateViewer viewer);
// The viewer with the title "Certificate Properties"; false without a viewer or certificate.
bool ShowCertificateDialog(X509* certificate, void* parentWindow);

} // namespace Zelk
