/*
 * Decodes the bytes of a PDF signature into an OpenSSL PKCS#7 message or a raw RSA block, finds
 * the signer's certificate, and later checks the signature against the signed bytes. Decode clears
 * the earlier state and fills it by kind; Verify branches on the kind stored then, so it has to
 * come second. The PKCS#7 kinds leave the cryptography to PKCS7_verify, while the RSA kind
 * recovers the padded block and compares it with a DigestInfo built here. Certificates kept from a
 * message hold references of their own, apart from the message's.
 */
#include "engine/interactive/signatures/SignatureMessage.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>
#include <openssl/x509.h>

#include <climits>
#include <cstring>

namespace Zelk {

namespace {

// OpenSSL keeps the reasons of a failed call in a per-thread queue; a failed check here is an
// answer, not an error to report later, so the queue is emptied whatever the outcome.
struct ErrorQueueCleaner
{
    ~ErrorQueueCleaner() { ERR_clear_error(); }
};

BIOPtr MemoryBuffer(std::string_view bytes)
{
    // BIO_new_mem_buf takes an int and treats a negative length as "use strlen", so a size that
    // would wrap must be turned away first. The BIO borrows the bytes: the view has to outlive it.
    if (bytes.size() > static_cast<size_t>(INT_MAX))
        return nullptr;
    return BIOPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

X509Ptr CertificateFromDer(const CAString& der)
{
    // d2i_X509 advances the pointer it is given, hence the local copy. Malformed DER gives a null
    // handle.
    const auto* bytes = reinterpret_cast<const unsigned char*>(der.GetData());
    return X509Ptr(d2i_X509(nullptr, &bytes, der.GetLength()));
}

// The digest of the bytes by the algorithm; empty when it cannot be made.
std::string Digest(const EVP_MD* algorithm, std::string_view bytes)
{
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!algorithm || EVP_Digest(bytes.data(), bytes.size(), value, &length, algorithm, nullptr) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(value), length);
}

struct X509SigFree
{
    void operator()(X509_SIG* sig) const { X509_SIG_free(sig); }
};
using X509SigPtr = std::unique_ptr<X509_SIG, X509SigFree>;

// The DER of a DigestInfo of the algorithm (NULL parameters, as PKCS#1 writes it) and the
// digest; empty when it cannot be made.
std::string DigestInfo(int algorithm, const std::string& digest)
{
    // An empty digest is how Digest reports failure; passing the emptiness on lets VerifyRsa test
    // once, at the end.
    if (digest.empty())
        return {};
    X509SigPtr info(X509_SIG_new());
    X509_ALGOR* name = nullptr;
    ASN1_OCTET_STRING* value = nullptr;
    if (!info)
        return {};
    // The name and value pointers belong to info and must not be freed on their own.
    X509_SIG_getm(info.get(), &name, &value);
    if (X509_ALGOR_set0(name, OBJ_nid2obj(algorithm), V_ASN1_NULL, nullptr) != 1 ||
        ASN1_OCTET_STRING_set(value, reinterpret_cast<const unsigned char*>(digest.data()),
                              static_cast<int>(digest.size())) != 1)
        return {};
    // A null output pointer makes i2d_X509_SIG allocate the buffer, which is then released with
    // OPENSSL_free after the copy.
    unsigned char* der = nullptr;
    const int length = i2d_X509_SIG(info.get(), &der);
    if (length <= 0)
        return {};
    std::string bytes(reinterpret_cast<const char*>(der), static_cast<size_t>(length));
    OPENSSL_free(der);
    return bytes;
}

} // namespace

std::optional<std::time_t> CertificateTimeToUtc(const ASN1_TIME* time)
{
    std::tm parts{};
    // ASN1_TIME_to_tm reads a null time as the current time, so null is refused first. Its fields
    // are in GMT, which is why timegm converts them and not the zone-dependent mktime.
    if (!time || ASN1_TIME_to_tm(time, &parts) != 1)
        return std::nullopt;
    return timegm(&parts);
}

SignatureMessage::Kind SignatureMessage::KindOf(std::string_view subFilter)
{
    if (subFilter.empty() || subFilter == "adbe.pkcs7.detached" || subFilter == "ETSI.CAdES.detached")
        return Kind::DetachedPkcs7;
    if (subFilter == "adbe.pkcs7.sha1")
        return Kind::Sha1Pkcs7;
    if (subFilter == "adbe.x509.rsa_sha1")
        return Kind::RsaSha1;
    return Kind::Unknown;
}

bool SignatureMessage::Decode(Kind kind, const CAString& contents, const std::vector<CAString>& certificates)
{
    ErrorQueueCleaner cleaner;
    // Everything from an earlier decode is dropped before the new bytes are looked at, so one
    // object can be decoded again without mixing two signatures.
    m_kind = kind;
    m_message.reset();
    m_signer.reset();
    m_certificates.reset(sk_X509_new_null());
    m_signingTime.reset();
    m_rsaSignature.clear();
    if (!m_certificates)
        return false;
    switch (kind) {
    case Kind::DetachedPkcs7:
    case Kind::Sha1Pkcs7:
        return DecodePkcs7(contents);
    case Kind::RsaSha1:
        return DecodeRsa(contents, certificates);
    case Kind::Unknown:
        break;
    }
    return false;
}

bool SignatureMessage::DecodePkcs7(const CAString& contents)
{
    BIOPtr in = MemoryBuffer(contents.View());
    if (!in)
        return false;
    m_message.reset(d2i_PKCS7_bio(in.get(), nullptr));
    // The d member is a union, so the type has to be known as signed before d.sign is read.
    if (!m_message || !PKCS7_type_is_signed(m_message.get()) || !m_message->d.sign)
        return false;
    if (STACK_OF(X509)* carried = m_message->d.sign->cert) {
        for (int i = 0; i < sk_X509_num(carried); ++i) {
            X509* certificate = sk_X509_value(carried, i);
            // Each certificate put on the stack takes its own reference; when the push fails, that
            // reference is given back.
            if (X509_up_ref(certificate) != 1)
                continue;
            if (sk_X509_push(m_certificates.get(), certificate) <= 0)
                X509_free(certificate);
        }
    }
    // The signer is the certificate that the signer information names by issuer and serial
    // number, wherever it stands among the certificates carried.
    if (STACK_OF(X509)* signers = PKCS7_get0_signers(m_message.get(), nullptr, 0)) {
        // PKCS7_get0_signers returns a new stack of borrowed certificates. The first one gets a
        // reference for m_signer, and sk_X509_free then releases the stack alone. If no signer is
        // found, m_signer stays null and decoding still succeeds.
        if (sk_X509_num(signers) > 0 && X509_up_ref(sk_X509_value(signers, 0)) == 1)
            m_signer.reset(sk_X509_value(signers, 0));
        sk_X509_free(signers);
    }
    STACK_OF(PKCS7_SIGNER_INFO)* infos = PKCS7_get_signer_info(m_message.get());
    if (infos && sk_PKCS7_SIGNER_INFO_num(infos) > 0) {
        const ASN1_TYPE* time =
            PKCS7_get_signed_attribute(sk_PKCS7_SIGNER_INFO_value(infos, 0), NID_pkcs9_signingTime);
        // The type check guards the union read. Both accepted types are ASN.1 strings that carry
        // their own type, so reading either through utctime works.
        if (time && (time->type == V_ASN1_UTCTIME || time->type == V_ASN1_GENERALIZEDTIME))
            m_signingTime = CertificateTimeToUtc(time->value.utctime);
    }
    return true;
}

bool SignatureMessage::DecodeRsa(const CAString& contents, const std::vector<CAString>& certificates)
{
    for (const CAString& der : certificates) {
        X509Ptr certificate = CertificateFromDer(der);
        // The stack takes ownership only when the push succeeds, so release comes after it.
        // Entries that do not parse are skipped, which makes the signer the first certificate that
        // decodes.
        if (certificate && sk_X509_push(m_certificates.get(), certificate.get()) > 0)
            certificate.release();
    }
    if (sk_X509_num(m_certificates.get()) == 0)
        return false;
    X509* first = sk_X509_value(m_certificates.get(), 0);
    if (X509_up_ref(first) != 1)
        return false;
    m_signer.reset(first);
    // The signature is an OCTET STRING; some writers put the bare bytes.
    const auto* bytes = reinterpret_cast<const unsigned char*>(contents.GetData());
    // The length in the DER header bounds the value: 04 82 01 00 announces 256 bytes, and zeros
    // after those are not taken in.
    if (ASN1_OCTET_STRING* octets = d2i_ASN1_OCTET_STRING(nullptr, &bytes, contents.GetLength())) {
        m_rsaSignature.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(octets)),
                              static_cast<size_t>(ASN1_STRING_length(octets)));
        ASN1_OCTET_STRING_free(octets);
    } else {
        m_rsaSignature = contents.Str();
    }
    return !m_rsaSignature.empty();
}

bool SignatureMessage::Verify(std::string_view signedBytes) const
{
    ErrorQueueCleaner cleaner;
    switch (m_kind) {
    case Kind::DetachedPkcs7:
    case Kind::Sha1Pkcs7:
        return m_message && VerifyPkcs7(signedBytes);
    case Kind::RsaSha1:
        return m_signer && VerifyRsa(signedBytes);
    case Kind::Unknown:
        break;
    }
    return false;
}

bool SignatureMessage::VerifyPkcs7(std::string_view signedBytes) const
{
    X509StorePtr store(X509_STORE_new());
    if (!store)
        return false;
    // PKCS7_NOVERIFY drops only the chain check, so the empty store is enough; the signature over
    // the content is still checked.
    const int flags = PKCS7_NOVERIFY | PKCS7_BINARY;
    if (m_kind == Kind::DetachedPkcs7) {
        BIOPtr in = MemoryBuffer(signedBytes);
        return in && PKCS7_verify(m_message.get(), nullptr, store.get(), in.get(), nullptr, flags) == 1;
    }
    // The SHA-1 kind signs its own content, which is the digest of the signed bytes.
    BIOPtr out(BIO_new(BIO_s_mem()));
    // With no input given, PKCS7_verify checks the embedded content and writes it to out.
    if (!out || PKCS7_verify(m_message.get(), nullptr, store.get(), nullptr, out.get(), flags) != 1)
        return false;
    char* content = nullptr;
    const long length = BIO_get_mem_data(out.get(), &content);
    const std::string digest = Digest(EVP_sha1(), signedBytes);
    // The length is compared first, so memcmp reads no more than the content holds; a SHA-1 digest
    // is 20 bytes. The content pointer belongs to out.
    return length == static_cast<long>(digest.size()) && !digest.empty() &&
           std::memcmp(content, digest.data(), digest.size()) == 0;
}

bool SignatureMessage::VerifyRsa(std::string_view signedBytes) const
{
    EVP_PKEY* key = X509_get0_pubkey(m_signer.get());
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA)
        return false;
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(key, nullptr),
                                                                        &EVP_PKEY_CTX_free);
    if (!context || EVP_PKEY_verify_recover_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1)
        return false;
    // The key size is the upper bound of the recovered data, and length comes back as the real
    // one: a 2048-bit key gives a 256-byte buffer, of which a SHA-1 DigestInfo fills 35.
    std::string recovered(static_cast<size_t>(EVP_PKEY_get_size(key)), '\0');
    size_t length = recovered.size();
    if (EVP_PKEY_verify_recover(context.get(), reinterpret_cast<unsigned char*>(recovered.data()), &length,
                                reinterpret_cast<const unsigned char*>(m_rsaSignature.data()),
                                m_rsaSignature.size()) != 1)
        return false;
    recovered.resize(length);
    // The recovered block must be exactly the DigestInfo expected, byte for byte: SHA-1 as the
    // kind says, or the digest the signer's certificate is signed with (writers use it). Bytes
    // after it, another algorithm or a weak one (MD5) fail.
    const auto* info = reinterpret_cast<const unsigned char*>(recovered.data());
    // Parsing serves only to learn the algorithm's name; the verdict comes from the byte
    // comparison at the end.
    X509SigPtr digestInfo(d2i_X509_SIG(nullptr, &info, static_cast<long>(recovered.size())));
    if (!digestInfo)
        return false;
    const X509_ALGOR* algorithm = nullptr;
    X509_SIG_get0(digestInfo.get(), &algorithm, nullptr);
    const ASN1_OBJECT* oid = nullptr;
    X509_ALGOR_get0(&oid, nullptr, nullptr, algorithm);
    const int named = OBJ_obj2nid(oid);
    int certificateDigest = NID_undef;
    // Splits a signature algorithm such as sha256WithRSAEncryption into its digest, here SHA-256.
    // If that fails, certificateDigest stays NID_undef and only SHA-1 can pass.
    OBJ_find_sigid_algs(X509_get_signature_nid(m_signer.get()), &certificateDigest, nullptr);
    if (named == NID_undef || named == NID_md5 || (named != NID_sha1 && named != certificateDigest))
        return false;
    const std::string expected = DigestInfo(named, Digest(EVP_get_digestbynid(named), signedBytes));
    return !expected.empty() && expected == recovered;
}

} // namespace Zelk
