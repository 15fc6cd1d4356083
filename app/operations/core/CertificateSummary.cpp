/*
 * Turns one certificate into display text, taking the names, serial number and dates from the
 * signature engine's helpers and the key size and fingerprint from OpenSSL, with UTF-8 results
 * converted to UTF-16. An unreadable key or a failed digest leaves just that one text empty while
 * the others are still filled.
 */
#include "app/operations/core/CertificateSummary.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include "engine/interactive/signatures/CertificateInfo.h"

namespace Zelk::App {

namespace {

std::u16string FromUtf8(const std::string& text)
{
    return CUString::FromUtf8(text).Str();
}

std::string FingerprintText(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return {};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        if (i > 0)
            text += ':';
        // The high half of the byte comes first: 0x3A gives '3' (0x3A >> 4) and then 'A' (0x3A &
        // 0x0F = 10). A SHA-256 digest of 32 bytes becomes 64 digits and 31 colons.
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 0x0F];
    }
    return text;
}

} // namespace

CertificateSummary SummarizeCertificate(X509* certificate)
{
    CertificateSummary summary;
    if (!certificate)
        return summary;
    summary.subject = FromUtf8(CertificateNameText(X509_get_subject_name(certificate)));
    summary.issuer = FromUtf8(CertificateNameText(X509_get_issuer_name(certificate)));
    summary.serial = FromUtf8(CertificateSerialText(certificate));
    const CertificateInfo info = ReadCertificateInfo(certificate);
    summary.validFrom = info.texts[CertificateInfo::kValidFrom].Str();
    summary.validTo = info.texts[CertificateInfo::kValidTo].Str();
    if (const EVP_PKEY* key = X509_get0_pubkey(certificate); key && EVP_PKEY_get_bits(key) > 0)
        summary.keySize = FromUtf8(std::to_string(EVP_PKEY_get_bits(key)) + " bits");
    summary.fingerprint = FromUtf8(FingerprintText(certificate));
    return summary;
}

} // namespace Zelk::App
