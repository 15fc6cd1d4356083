#pragma once

// SignatureMessage: the signature bytes of one signature dictionary decoded by its kind
// (SubFilter), with the certificates it brings, its signer's certificate and its signed signing
// time, and the check that it matches the signed bytes. The kinds: detached PKCS#7 or CMS
// ("adbe.pkcs7.detached", "ETSI.CAdES.detached"), PKCS#7 holding the SHA-1 of the signed bytes
// ("adbe.pkcs7.sha1"), and a bare RSA signature with the certificates in the dictionary's Cert
// ("adbe.x509.rsa_sha1"). The integrity check never looks at who issued the signer's
// certificate; that is the trust store's business. Owns its OpenSSL objects.
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/interactive/signatures/OpenSslHandles.h"
#include "engine/objects/base/AString.h"

namespace Zelk {

class SignatureMessage
{
public:
    enum class Kind
    {
        DetachedPkcs7, // adbe.pkcs7.detached and ETSI.CAdES.detached
        Sha1Pkcs7,     // adbe.pkcs7.sha1
        RsaSha1,       // adbe.x509.rsa_sha1
        Unknown,
    };

    // The kind of a SubFilter name; an empty name is the detached kind, the one this program
    // writes.
    static Kind KindOf(std::string_view subFilter);

    SignatureMessage() = default;
    SignatureMessage(SignatureMessage&&) = default;
    SignatureMessage& operator=(SignatureMessage&&) = default;

    // Decodes contents (the signature's bytes; zeros that fill a placeholder after the DER data
    // do no harm) by kind; certificates are the DER certificates of the dictionary's Cert, which
    // only the RSA kind uses. False when nothing usable is in them.
    bool Decode(Kind kind, const CAString& contents, const std::vector<CAString>& certificates);

    // Whether the signature matches the signed bytes (PKCS#7 verified without a chain check,
    // as raw bytes). False before a successful Decode.
    bool Verify(std::string_view signedBytes) const;

    // The signer's certificate: the one matching the signer information (for the RSA kind the
    // first of Cert); null when the signature names none it carries.
    X509* GetSigner() const { return m_signer.get(); }
    // Every certificate the signature carries (chain material, never anchors).
    STACK_OF(X509) * GetCertificates() const { return m_certificates.get(); }
    // The signed signingTime attribute as UTC seconds, when there is one.
    std::optional<std::time_t> GetSigningTime() const { return m_signingTime; }

private:
    bool DecodePkcs7(const CAString& contents);
    bool DecodeRsa(const CAString& contents, const std::vector<CAString>& certificates);
    bool VerifyPkcs7(std::string_view signedBytes) const;
    bool VerifyRsa(std::string_view signedBytes) const;

    Kind m_kind = Kind::Unknown;
    PKCS7Ptr m_message;
    X509StackPtr m_certificates;
    X509Ptr m_signer;
    std::string m_rsaSignature;
    std::optional<std::time_t> m_signingTime;
};

// A certificate time as UTC seconds; nothing when it cannot be read.
std::optional<std::time_t> CertificateTimeToUtc(const ASN1_TIME* time);

} // namespace Zelk
