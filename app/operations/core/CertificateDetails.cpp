/*
 * Builds label and text pairs from an OpenSSL certificate. Names, serial number and dates come
 * from the shared signature helpers; the key and fingerprint texts are made here and come out
 * empty when OpenSSL cannot supply them, so the rows stay the same.
 */
#include "app/operations/core/CertificateDetails.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "engine/interactive/signatures/CertificateInfo.h"
#include "engine/interactive/signatures/OpenSslHandles.h"

namespace Zelk::App {

namespace {

std::string KeyText(X509* certificate)
{
    // Borrowed from the certificate, so it is not freed here. An RSA key of 2048 bits reads "RSA,
    // 2048 bits".
    const EVP_PKEY* key = X509_get0_pubkey(certificate);
    if (!key)
        return {};
    const char* kind = EVP_PKEY_get0_type_name(key);
    return std::string(kind ? kind : "?") + ", " + std::to_string(EVP_PKEY_get_bits(key)) + " bits";
}

std::string FingerprintText(X509* certificate)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The digest covers the whole DER encoding, signature included. Its 32 bytes give 64 digits
    // and 31 colons, 95 characters.
    if (X509_digest(certificate, EVP_sha256(), digest, &length) != 1)
        return {};
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        if (i > 0)
            text.push_back(':');
        text.push_back(kDigits[digest[i] >> 4]);
        text.push_back(kDigits[digest[i] & 0x0F]);
    }
    return text;
}

} // namespace

std::vector<std::pair<std::string, std::string>> CertificateDetails(X509* certificate)
{
    if (!certificate)
        return {};
    const CertificateInfo info = ReadCertificateInfo(certificate);
    return {
        {"Subject", CertificateNameText(X509_get_subject_name(certificate))},
        {"Issuer", CertificateNameText(X509_get_issuer_name(certificate))},
        {"Serial number", CertificateSerialText(certificate)},
        {"Valid from", info.texts[CertificateInfo::kValidFrom].ToUtf8()},
        {"Valid to", info.texts[CertificateInfo::kValidTo].ToUtf8()},
        {"Public key", KeyText(certificate)},
        {"SHA-256 fingerprint", FingerprintText(certificate)},
    };
}

} // namespace Zelk::App
