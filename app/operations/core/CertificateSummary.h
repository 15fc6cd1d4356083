#pragma once

// CertificateSummary: the facts of one certificate that the program's own certificate view
// shows, as text: subject and issuer (RFC 2253), the serial number and the SHA-256 fingerprint
// in hexadecimal as the openssl program prints them, the validity period in the locale's long
// format and the key's size. Read through OpenSSL; the certificate is borrowed.
#include <string>

#include <openssl/x509.h>

namespace Zelk::App {

struct CertificateSummary
{
    std::u16string subject;
    std::u16string issuer;
    std::u16string serial; // upper-case hexadecimal, no separators
    std::u16string validFrom;
    std::u16string validTo;
    std::u16string keySize;     // "N bits"; empty when the key cannot be read
    std::u16string fingerprint; // SHA-256, upper-case byte pairs apart by colons
};

// All empty for no certificate.
CertificateSummary SummarizeCertificate(X509* certificate);

} // namespace Zelk::App
