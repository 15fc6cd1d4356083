#include "engine/interactive/signatures/DigitalId.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include "engine/interactive/signatures/CleansedSecret.h"

namespace Zelk {

namespace {

// A digital ID is a few kilobytes; anything far larger is no digital ID and is not read whole.
constexpr std::streamsize kMaxIdFileBytes = 1024 * 1024;

constexpr const char* kPrefix = "cannot read the digital ID: ";

struct Pkcs12Free
{
    void operator()(PKCS12* p12) const { PKCS12_free(p12); }
};

// Loads the legacy provider (RC2, 3DES, RC4 of older PKCS#12 files) beside the default one, once
// for the process; true when both are there.
bool LoadLegacyProvider()
{
    // Held until the process ends, and given back then, so that nothing of them is left over.
    struct Providers
    {
        Providers()
        {
            // Loading one provider by hand ends the automatic loading of the default one.
            legacy = OSSL_PROVIDER_load(nullptr, "legacy");
            standard = OSSL_PROVIDER_load(nullptr, "default");
        }
        ~Providers()
        {
            if (legacy)
                OSSL_PROVIDER_unload(legacy);
            if (standard)
                OSSL_PROVIDER_unload(standard);
        }
        OSSL_PROVIDER* legacy = nullptr;
        OSSL_PROVIDER* standard = nullptr;
    };
    static const Providers providers;
    return providers.legacy && providers.standard;
}

// The password PKCS#12 functions take: an empty one is tried as none too, as files made with
// "no password" use either.
bool MacVerifies(PKCS12* p12, const std::string& password)
{
    if (!PKCS12_mac_present(p12))
        return true;
    if (PKCS12_verify_mac(p12, password.c_str(), static_cast<int>(password.size())) == 1)
        return true;
    return password.empty() && PKCS12_verify_mac(p12, nullptr, 0) == 1;
}

bool Parse(PKCS12* p12, const std::string& password, EVP_PKEY** key, X509** certificate)
{
    STACK_OF(X509)* chain = nullptr;
    const bool parsed = PKCS12_parse(p12, password.c_str(), key, certificate, &chain) == 1 ||
                        (password.empty() && PKCS12_parse(p12, nullptr, key, certificate, &chain) == 1);
    sk_X509_pop_free(chain, X509_free);
    return parsed;
}

CUString NameEntry(const X509_NAME* name, int nid)
{
    const int index = X509_NAME_get_index_by_NID(name, nid, -1);
    if (index < 0)
        return CUString();
    const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length <= 0)
        return CUString();
    CUString text = CUString::FromUtf8(
        std::string_view(reinterpret_cast<const char*>(utf8), static_cast<size_t>(length)));
    OPENSSL_free(utf8);
    return text;
}

} // namespace

DigitalId::DigitalId(X509* certificate, EVP_PKEY* key, Adopt) : m_certificate(certificate), m_key(key) {}

DigitalId::DigitalId(X509* certificate, EVP_PKEY* key) : m_certificate(certificate), m_key(key)
{
    X509_up_ref(m_certificate);
    EVP_PKEY_up_ref(m_key);
}

DigitalId::~DigitalId()
{
    X509_free(m_certificate);
    EVP_PKEY_free(m_key);
}

std::unique_ptr<DigitalId> DigitalId::LoadPkcs12(const CUString& path, std::string& password,
                                                 std::string& error)
{
    CleansedOnExit cleanse(password);
    error.clear();
    std::ifstream in(path.ToUtf8(), std::ios::binary);
    if (!in) {
        error = std::string(kPrefix) + "the file cannot be opened";
        return nullptr;
    }
    std::vector<char> bytes(static_cast<size_t>(kMaxIdFileBytes) + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    const std::streamsize length = in.gcount();
    if (length <= 0 || length > kMaxIdFileBytes) {
        error = std::string(kPrefix) + "the file is not a PKCS#12 file";
        return nullptr;
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    std::unique_ptr<PKCS12, Pkcs12Free> p12(d2i_PKCS12(nullptr, &data, static_cast<long>(length)));
    if (!p12) {
        ERR_clear_error();
        error = std::string(kPrefix) + "the file is not a PKCS#12 file";
        return nullptr;
    }
    if (!MacVerifies(p12.get(), password)) {
        ERR_clear_error();
        error = std::string(kPrefix) + "wrong password";
        return nullptr;
    }
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    // The old ciphers are found only in the legacy provider; it is loaded when a file needs it.
    bool parsed = Parse(p12.get(), password, &key, &certificate);
    if (!parsed && LoadLegacyProvider())
        parsed = Parse(p12.get(), password, &key, &certificate);
    ERR_clear_error();
    std::unique_ptr<DigitalId> id(new DigitalId(certificate, key, Adopt{}));
    if (!parsed) {
        error =
            std::string(kPrefix) + "its contents cannot be decrypted (wrong password or an unknown cipher)";
        return nullptr;
    }
    // A file of certificates alone lists them as others' (no certificate of its own either).
    if (!key) {
        error = std::string(kPrefix) + "it holds no private key";
        return nullptr;
    }
    if (!certificate) {
        error = std::string(kPrefix) + "it holds no certificate";
        return nullptr;
    }
    if (X509_check_private_key(certificate, key) != 1) {
        ERR_clear_error();
        error = std::string(kPrefix) + "its private key does not belong to its certificate";
        return nullptr;
    }
    int aliasLength = 0;
    if (const unsigned char* alias = X509_alias_get0(certificate, &aliasLength); alias && aliasLength > 0)
        id->m_friendlyName = CUString::FromUtf8(
            std::string_view(reinterpret_cast<const char*>(alias), static_cast<size_t>(aliasLength)));
    return id;
}

CUString DigitalId::GetDisplayName() const
{
    const X509_NAME* subject = X509_get_subject_name(m_certificate);
    for (int nid :
         {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
        CUString text = NameEntry(subject, nid);
        if (!text.IsEmpty())
            return text;
    }
    return CUString();
}

} // namespace Zelk
