/*
 * Gathers the certificates a signature may be trusted through and verifies a signer's chain
 * against them with OpenSSL. The constructor fills one X509_STORE, first from the PEM files of a
 * folder and then, when asked, from OpenSSL's default locations; the later check runs against that
 * store. A file that gives no certificate is logged and passed over, so it does not keep the
 * others from loading. When the store cannot be allocated, nothing is loaded and the check answers
 * untrusted.
 */
#include "engine/interactive/signatures/TrustStore.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/startup/PDFZelk.h"
#include "platform/registry/Registry.h"

namespace Zelk {

namespace {

// A file of anchors larger than this is no certificate bundle; it is skipped unread.
constexpr std::uintmax_t kMaxAnchorFileSize = 16 * 1024 * 1024;

void LogSkipped(const std::string& path, const char* why)
{
    WriteExecutionLog(CAString(std::string("Trusted roots: ") + path + " skipped: " + why));
}

} // namespace

TrustStore::TrustStore() : TrustStore(UserFolder(), SystemRootsEnabled()) {}

TrustStore::TrustStore(const CUString& folder, bool systemRoots) : m_store(X509_STORE_new())
{
    if (!m_store)
        return;
    // Every certificate of the store is an anchor, a root or not: the user may trust an
    // intermediate or the signer's own certificate by putting it in the folder.
    X509_STORE_set_flags(m_store.get(), X509_V_FLAG_PARTIAL_CHAIN);
    // An empty name stands for no folder, which is what UserFolder returns when the data directory
    // lookup throws.
    if (folder.GetLength() > 0)
        LoadFolder(folder);
    if (systemRoots)
        X509_STORE_set_default_paths(m_store.get());
}

bool TrustStore::SystemRootsEnabled()
{
    const auto value =
        Platform::QueryRegistryValue(Platform::HKEY_CURRENT_USER, kSettingsKey, kSystemRootsValue);
    // A value of another type or size counts as on, like a missing one.
    if (!value || value->type != Platform::REG_DWORD || value->data.size() != 4)
        return true;
    // Testing the four bytes one by one gives the same answer in either byte order: 00 00 00 00 is
    // off, 01 00 00 00 is on.
    return value->data[0] != 0 || value->data[1] != 0 || value->data[2] != 0 || value->data[3] != 0;
}

CUString TrustStore::UserFolder()
{
    try {
        return PDFZelk::GetDataDirectory() + CUString::FromUtf8(std::string("/") + kFolderName);
    } catch (const CZelk_Exception&) {
        return CUString();
    }
}

void TrustStore::LoadFolder(const CUString& folder)
{
    std::error_code error;
    const std::filesystem::path path(folder.ToUtf8());
    if (!std::filesystem::is_directory(path, error))
        return;
    // The listing ends at the first directory error, and the paths gathered before it are still
    // loaded.
    std::vector<std::filesystem::path> files;
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error))
        files.push_back(it->path());
    for (const std::filesystem::path& file : files) {
        std::error_code fileError;
        if (!std::filesystem::is_regular_file(file, fileError))
            continue;
        const std::uintmax_t size = std::filesystem::file_size(file, fileError);
        if (fileError || size > kMaxAnchorFileSize) {
            LogSkipped(file.string(), "it cannot be read or is too large");
            continue;
        }
        BIOPtr in(BIO_new_file(file.c_str(), "rb"));
        if (!in) {
            LogSkipped(file.string(), "it cannot be opened");
            continue;
        }
        // Reads the PEM blocks of the file together; an item without a certificate, such as a CRL,
        // has a null x509 and is passed over below. A failed parse gives null, and the file then
        // counts as holding none.
        STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(in.get(), nullptr, nullptr, nullptr);
        int added = 0;
        for (int i = 0; items && i < sk_X509_INFO_num(items); ++i) {
            X509_INFO* item = sk_X509_INFO_value(items, i);
            if (item->x509 && X509_STORE_add_cert(m_store.get(), item->x509) == 1)
                ++added;
        }
        // X509_STORE_add_cert takes its own reference, so freeing the items leaves the stored
        // certificates alive.
        sk_X509_INFO_pop_free(items, X509_INFO_free);
        if (added == 0)
            LogSkipped(file.string(), "it holds no PEM certificate");
        m_folderCertificates += added;
    }
}

TrustVerdict TrustStore::Check(X509* signer, STACK_OF(X509) * untrusted) const
{
    TrustVerdict verdict;
    if (!signer || !m_store) {
        verdict.reason = "no signer certificate";
        return verdict;
    }
    X509StoreContextPtr context(X509_STORE_CTX_new());
    if (!context || X509_STORE_CTX_init(context.get(), m_store.get(), signer, untrusted) != 1) {
        verdict.reason = "the certificate chain cannot be checked";
        return verdict;
    }
    if (X509_verify_cert(context.get()) != 1) {
        verdict.reason = X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get()));
        return verdict;
    }
    // Only a certificate that may sign is trusted with a signature: a key usage that allows
    // neither digital signatures nor non-repudiation rules it out.
    const uint32_t usage = X509_get_key_usage(signer);
    // A certificate without the key usage extension passes, because there is then no restriction
    // to apply.
    if ((X509_get_extension_flags(signer) & EXFLAG_KUSAGE) != 0 &&
        (usage & (KU_DIGITAL_SIGNATURE | KU_NON_REPUDIATION)) == 0) {
        verdict.reason = kKeyUsageReason;
        return verdict;
    }
    verdict.trusted = true;
    return verdict;
}

} // namespace Zelk
