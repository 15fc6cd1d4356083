#pragma once

// What the certificate viewer shows of one certificate, as label and text rows: subject, issuer,
// serial number, validity, public key and SHA-256 fingerprint.
#include <string>
#include <utility>
#include <vector>

#include <openssl/types.h>

namespace Zelk::App {

// The rows, UTF-8; none for no certificate.
std::vector<std::pair<std::string, std::string>> CertificateDetails(X509* certificate);

} // namespace Zelk::App
