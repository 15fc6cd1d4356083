/*
 * Keeps digital IDs, each a certificate with its private key, in memory and as one file per ID,
 * and creates or imports them as PKCS#12. Store loads its folder when constructed; Add appends to
 * the list and then saves the ID under a new name. CertsManager makes or reads an ID and hands it
 * to Store::Add. An ID file holds a length field, the certificate and the unencrypted key, a
 * layout on which SaveToFile and LoadFromFile must agree. Files are written under a temporary name
 * first, so that no half-written file carries the final name.
 */
#include "app/operations/core/CertificateStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <span>
#include <utility>

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include "engine/interactive/signatures/CleansedSecret.h"
#include "engine/interactive/signatures/OpenSslHandles.h"
#include "engine/objects/startup/PDFZelk.h"
#include "platform/paths/Paths.h"
#include "platform/tempdir/PrivateTempFolder.h"

namespace Zelk::App {

namespace {

// A digital ID is a few kilobytes; a larger ".certificate" file is none of ours and is not read.
constexpr size_t kMaxIdFileBytes = 1024 * 1024;
constexpr size_t kMaxImportPasswordBytes = 127;
constexpr size_t kMaxExportPasswordBytes = 255;
constexpr const char* kExtension = ".certificate";

struct KeyFree
{
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(PKCS12* p12) const { PKCS12_free(p12); }
    void operator()(BIGNUM* number) const { BN_free(number); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using Pkcs12Ptr = std::unique_ptr<PKCS12, KeyFree>;
using BigNumPtr = std::unique_ptr<BIGNUM, KeyFree>;

std::vector<uint8_t> CertificateDer(X509* certificate)
{
    // A null der makes i2d_X509 allocate the buffer itself, hence the OPENSSL_free after copying.
    // An empty result stands for failure.
    unsigned char* der = nullptr;
    const int length = i2d_X509(certificate, &der);
    if (length <= 0)
        return {};
    std::vector<uint8_t> bytes(der, der + length);
    OPENSSL_free(der);
    return bytes;
}

// The key as an unencrypted PKCS#8 PrivateKeyInfo, DER.
std::vector<uint8_t> KeyDer(EVP_PKEY* key)
{
    BIOPtr memory(BIO_new(BIO_s_mem()));
    if (!memory || i2d_PKCS8PrivateKey_bio(memory.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return {};
    char* data = nullptr;
    const long length = BIO_get_mem_data(memory.get(), &data);
    std::vector<uint8_t> bytes;
    if (length > 0)
        bytes.assign(data, data + length);
    // The BIO's buffer holds the key in the clear, so it is overwritten before the BIO frees it;
    // the returned copy is the caller's to wipe, as SaveToFile does.
    OPENSSL_cleanse(data, static_cast<size_t>(std::max(length, 0L)));
    return bytes;
}

bool WriteAll(int descriptor, std::span<const uint8_t> bytes)
{
    // write may take only part of the bytes: of 5000 with 3000 written, the span shrinks to the
    // last 2000 and the loop tries again. An interrupted call is repeated; a result of 0 counts as
    // failure, so the loop cannot spin.
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return true;
}

// Writes the parts into a new private file beside the path and gives it the path's name once it
// is complete: replacing a file there when asked, otherwise only when the name is free.
bool WriteFileWhole(const std::string& path, std::initializer_list<std::span<const uint8_t>> parts,
                    bool replace)
{
    // The random name keeps two writers apart, and staying in the same folder lets rename and link
    // work within one file system. The ending ".part" also makes Load pass over a leftover file.
    const std::string partial = path + "." + PDFZelk::NewGuidName().ToUtf8() + ".part";
    const int descriptor = Platform::CreateExclusiveFile(partial);
    if (descriptor < 0)
        return false;
    bool written = true;
    for (std::span<const uint8_t> part : parts)
        written = written && WriteAll(descriptor, part);
    // fsync and close stand to the left of &&, so that both run even after a failed write and the
    // descriptor is not leaked. Syncing first asks for the content to reach the disk before the
    // final name appears.
    written = ::fsync(descriptor) == 0 && written;
    written = ::close(descriptor) == 0 && written;
    // rename replaces an existing file in one step, while link fails when the name is taken, which
    // gives the case without replacing no gap between check and write.
    if (written)
        written = replace ? ::rename(partial.c_str(), path.c_str()) == 0
                          : ::link(partial.c_str(), path.c_str()) == 0;
    if (!written || !replace)
        ::unlink(partial.c_str());
    return written;
}

// Reads a regular file of at most the cap, following no link; nothing when it cannot.
std::optional<std::vector<uint8_t>> ReadSmallFile(const std::string& path, size_t cap)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> result;
    struct stat info
    {
    };
    // The checks run on the opened descriptor, so they apply to the very file that is read. The
    // size is tested before the buffer is allocated.
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
        static_cast<uint64_t>(info.st_size) <= cap) {
        std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(descriptor, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        if (done == bytes.size())
            result = std::move(bytes);
    }
    ::close(descriptor);
    return result;
}

// The length field: decimal digits from its first byte, then blanks to its end.
std::optional<size_t> ParseLengthField(std::span<const uint8_t> field)
{
    const char* begin = reinterpret_cast<const char*>(field.data());
    const char* end = begin + field.size();
    size_t value = 0;
    // from_chars skips no blanks and takes no sign for an unsigned value, so the digits must start
    // at the first byte. "812" followed by blanks gives 812; "81 2" fails the blank test below,
    // and a number too large for size_t fails here.
    const auto [stop, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || stop == begin)
        return std::nullopt;
    if (!std::all_of(stop, end, [](char c) { return c == ' '; }))
        return std::nullopt;
    return value;
}

std::string Sha256Hex(std::span<const uint8_t> bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kDigits[digest[i] >> 4]);
        hex.push_back(kDigits[digest[i] & 0x0F]);
    }
    return hex;
}

// Puts the certificate alone into the "MY" folder, named by its fingerprint; one already there
// is left as it is. True when it is there afterwards.
bool AddToSystemStore(X509* certificate)
{
    const std::string folder = Store::SystemStoreFolder();
    if (!Platform::EnsurePrivateFolder(folder))
        return false;
    const std::vector<uint8_t> der = CertificateDer(certificate);
    const std::string name = Sha256Hex(der);
    if (der.empty() || name.empty())
        return false;
    const std::string path = Platform::JoinPath(folder, name);
    struct stat info
    {
    };
    // lstat looks at the entry itself: a link or folder of that name is not followed and counts as
    // failure.
    if (::lstat(path.c_str(), &info) == 0)
        return S_ISREG(info.st_mode);
    // Another process may have put it there meanwhile.
    return WriteFileWhole(path, {der}, false) || ::lstat(path.c_str(), &info) == 0;
}

bool AddNameEntry(X509_NAME* name, const char* field, const CUString& text)
{
    const std::string utf8 = text.ToUtf8();
    if (utf8.empty())
        return false;
    const bool added = X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                                  reinterpret_cast<const unsigned char*>(utf8.data()),
                                                  static_cast<int>(utf8.size()), -1, 0) == 1;
    ERR_clear_error();
    return added;
}

// A random positive serial number of exactly 64 bits.
bool SetRandomSerial(X509* certificate)
{
    BigNumPtr number(BN_new());
    if (!number || BN_rand(number.get(), 64, BN_RAND_TOP_ONE, BN_RAND_BOTTOM_ANY) != 1)
        return false;
    return BN_to_ASN1_INTEGER(number.get(), X509_get_serialNumber(certificate)) != nullptr;
}

} // namespace

Store::Store()
{
    Load();
}

Store::~Store()
{
    Clear();
}

std::string Store::CertificatesFolder()
{
    return Platform::JoinPath(PDFZelk::GetDataDirectory().ToUtf8(), "Certificates");
}

std::string Store::SystemStoreFolder()
{
    return Platform::JoinPath(PDFZelk::GetDataDirectory().ToUtf8(), "MY");
}

void Store::Load()
{
    const std::string folder = CertificatesFolder();
    if (!Platform::EnsurePrivateFolder(folder))
        return;
    namespace fs = std::filesystem;
    std::vector<std::pair<fs::file_time_type, std::string>> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= std::char_traits<char>::length(kExtension) || !name.ends_with(kExtension))
            continue;
        std::error_code timeError;
        files.emplace_back(entry.last_write_time(timeError), entry.path().string());
    }
    // Oldest first, with the path deciding between equal times; Add likewise puts the newest at
    // the end of the list.
    std::sort(files.begin(), files.end());
    for (const auto& [time, path] : files)
        if (std::unique_ptr<Certificate> certificate = LoadFromFile(path))
            m_certificates.push_back(std::move(certificate));
}

bool Store::Add(std::unique_ptr<Certificate> certificate, bool addToSystemStore)
{
    if (!certificate)
        return false;
    // The reference is to the object the pointer owns, not to the vector's slot. The ID joins the
    // list before anything is written, so it stays listed even when saving fails and false comes
    // back.
    Certificate& added = *m_certificates.emplace_back(std::move(certificate));
    const std::string folder = CertificatesFolder();
    if (!Platform::EnsurePrivateFolder(folder))
        return false;
    // The outcome of this copy is not part of the return value, which tells only whether the ID
    // file was saved.
    if (addToSystemStore)
        AddToSystemStore(added.GetCertificate());
    const std::string name = PDFZelk::NewGuidString().ToUtf8() + kExtension;
    return SaveToFile(added, Platform::JoinPath(folder, name));
}

Store::Certificate* Store::GetAt(int32_t index) const
{
    return IsValidIndex(index) ? m_certificates[static_cast<size_t>(index)].get() : nullptr;
}

CUString Store::GetName(int32_t index) const
{
    const Certificate* certificate = GetAt(index);
    return certificate ? CertificateDisplayName(certificate->GetCertificate()) : CUString();
}

bool Store::ShowCertificate(int32_t index, void* parentWindow) const
{
    const Certificate* certificate = GetAt(index);
    return certificate && ShowCertificateDialog(certificate->GetCertificate(), parentWindow);
}

void Store::Reload()
{
    // Load appends, so the list must be emptied first or each ID would be listed twice. An index
    // kept from before may name another ID afterwards.
    Clear();
    Load();
}

std::optional<std::string> Store::GetIssuerLine(int32_t index) const
{
    const Certificate* certificate = GetAt(index);
    if (!certificate)
        return std::nullopt;
    // With a null buffer OpenSSL allocates the line, in the form "/O=Example/CN=Test". No
    // certificate gives nullopt and a failed conversion an empty text, so callers can tell the two
    // apart.
    char* line = X509_NAME_oneline(X509_get_issuer_name(certificate->GetCertificate()), nullptr, 0);
    if (!line)
        return std::string();
    std::string text(line);
    OPENSSL_free(line);
    return text;
}

std::vector<uint8_t> Store::GetCertificateDer(int32_t index) const
{
    const Certificate* certificate = GetAt(index);
    return certificate ? CertificateDer(certificate->GetCertificate()) : std::vector<uint8_t>();
}

bool Store::SaveToFile(const Certificate& certificate, const std::string& path)
{
    const std::vector<uint8_t> der = CertificateDer(certificate.GetCertificate());
    std::vector<uint8_t> key = KeyDer(certificate.GetKey());
    // Stands before the checks, so that the key bytes are wiped on the early return as well.
    CleansedBytesOnExit cleanse(key);
    if (der.empty() || key.empty())
        return false;
    std::string field = std::to_string(der.size());
    if (field.size() > kLengthFieldSize)
        return false;
    // A certificate of 812 bytes is stored as "812" padded with blanks, the form ParseLengthField
    // expects.
    field.resize(kLengthFieldSize, ' ');
    const auto* fieldBytes = reinterpret_cast<const uint8_t*>(field.data());
    return WriteFileWhole(path, {std::span(fieldBytes, field.size()), der, key}, false);
}

std::unique_ptr<Store::Certificate> Store::LoadFromFile(const std::string& path)
{
    std::optional<std::vector<uint8_t>> bytes = ReadSmallFile(path, kMaxIdFileBytes);
    if (!bytes)
        return nullptr;
    CleansedBytesOnExit cleanse(*bytes);
    if (bytes->size() < kLengthFieldSize)
        return nullptr;
    const std::span<const uint8_t> file(*bytes);
    const std::optional<size_t> length = ParseLengthField(file.first(kLengthFieldSize));
    // The size check above keeps the subtraction from wrapping below zero. A length that reaches
    // the end of the file passes here but leaves keyBytes empty, and the missing key then rejects
    // the file.
    if (!length || *length == 0 || *length > file.size() - kLengthFieldSize)
        return nullptr;
    const std::span<const uint8_t> der = file.subspan(kLengthFieldSize, *length);
    const std::span<const uint8_t> keyBytes = file.subspan(kLengthFieldSize + *length);
    const unsigned char* cursor = der.data();
    X509Ptr certificate(d2i_X509(nullptr, &cursor, static_cast<long>(der.size())));
    // d2i_X509 moves the cursor past what it parsed; it must land exactly on the end, so surplus
    // bytes make the file invalid. The key is held to the same rule.
    const bool certificateWhole = certificate && cursor == der.data() + der.size();
    cursor = keyBytes.data();
    KeyPtr key(keyBytes.empty() ? nullptr
                                : d2i_AutoPrivateKey(nullptr, &cursor, static_cast<long>(keyBytes.size())));
    const bool keyWhole = key && cursor == keyBytes.data() + keyBytes.size();
    ERR_clear_error();
    if (!certificateWhole || !keyWhole)
        return nullptr;
    // The local handles release their objects on return, so Certificate must hold references of
    // its own.
    return std::make_unique<Certificate>(certificate.get(), key.get());
}

bool CertsManager::ImportPkcs12(const CUString& path, std::string& password)
{
    // Set up before the length check, so that the caller's password is wiped on the early return
    // too; it cannot be used again after the call.
    CleansedOnExit cleanse(password);
    if (password.size() > kMaxImportPasswordBytes)
        return false;
    std::string error;
    const std::unique_ptr<DigitalId> id = DigitalId::LoadPkcs12(path, password, error);
    if (!id)
        return false;
    m_store.Add(std::make_unique<Store::Certificate>(id->GetCertificate(), id->GetKey()), false);
    return true;
}

std::unique_ptr<Store::Certificate> CertsManager::CreateSelfSigned(const CertificateInfo& info)
{
    const int bits = info.numbers[CertificateInfo::kKeyBits];
    KeyPtr key(bits > 0 ? EVP_RSA_gen(static_cast<unsigned int>(bits)) : nullptr);
    X509Ptr certificate(X509_new());
    if (!key || !certificate) {
        ERR_clear_error();
        return nullptr;
    }
    // In seconds: 365 days become 31,536,000, and negative days count as 0.
    const long validity = static_cast<long>(std::max(info.numbers[kValidityDays], 0)) * 86400L;
    X509_NAME* name = X509_get_subject_name(certificate.get());
    // The results are not looked at: a field that is empty or refused by OpenSSL is left out and
    // the certificate is still made.
    AddNameEntry(name, "CN", info.texts[kCommonName]);
    AddNameEntry(name, "O", info.texts[kOrganisation]);
    AddNameEntry(name, "OU", info.texts[kUnit]);
    AddNameEntry(name, "emailAddress", info.texts[kEmail]);
    AddNameEntry(name, "C", info.texts[kCountry]);
    // The version field counts from 0, so 2 means X.509 v3. The subject name is copied as the
    // issuer, which makes the certificate self-issued, so the name entries must be in place by
    // now. Signing comes last because the signature covers everything set before it.
    const bool made = X509_set_version(certificate.get(), 2) == 1 && SetRandomSerial(certificate.get()) &&
                      X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0) &&
                      X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validity) &&
                      X509_set_pubkey(certificate.get(), key.get()) == 1 &&
                      X509_set_issuer_name(certificate.get(), name) == 1 &&
                      X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0;
    ERR_clear_error();
    if (!made)
        return nullptr;
    return std::make_unique<Store::Certificate>(certificate.get(), key.get());
}

bool CertsManager::CreatePkcs12File(const CertificateInfo& info, const CUString& path, std::string& password)
{
    CleansedOnExit cleanse(password);
    if (password.size() > kMaxExportPasswordBytes)
        return false;
    std::unique_ptr<Store::Certificate> certificate = CreateSelfSigned(info);
    if (!certificate)
        return false;
    std::string friendlyName = info.texts[kCommonName].ToUtf8();
    // OpenSSL 3's defaults: AES-256-CBC with PBKDF2 for key and certificates, a SHA-256 MAC.
    Pkcs12Ptr p12(PKCS12_create(password.c_str(), friendlyName.empty() ? nullptr : friendlyName.c_str(),
                                certificate->GetKey(), certificate->GetCertificate(), nullptr, 0, 0, 0, 0,
                                0));
    unsigned char* der = nullptr;
    const int length = p12 ? i2d_PKCS12(p12.get(), &der) : 0;
    ERR_clear_error();
    if (length <= 0)
        return false;
    std::vector<uint8_t> bytes(der, der + length);
    OPENSSL_free(der);
    // A file already at the path is replaced, and the ID joins the store only once the new file is
    // complete.
    if (!WriteFileWhole(path.ToUtf8(), {bytes}, true))
        return false;
    m_store.Add(std::move(certificate), false);
    return true;
}

bool CertsManager::CreateInSystemStore(const CertificateInfo& info)
{
    std::unique_ptr<Store::Certificate> certificate = CreateSelfSigned(info);
    return certificate && m_store.Add(std::move(certificate), true);
}

bool CertsManager::CreateTestCertificate()
{
    CertificateInfo info;
    info.numbers[CertificateInfo::kKeyBits] = 1024;
    info.numbers[kValidityDays] = 365;
    // Only the common name is set; AddNameEntry skips empty fields, so subject and issuer both
    // read CN=Test Certificate.
    info.texts[kCommonName] = CUString(u"Test Certificate");
    return CreateInSystemStore(info);
}

} // namespace Zelk::App
