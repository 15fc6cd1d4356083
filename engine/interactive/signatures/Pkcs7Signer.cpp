/*
 * Signs a saved PDF in place. Sign checks the two placeholders, fills in ByteRange, reads back
 * everything outside Contents, has MakeSignature turn those bytes into a DER and writes that as
 * hex into Contents. The order matters because the ByteRange text is itself among the signed
 * bytes. SetSigningKey must supply a certificate and key first, and the signature and range are
 * kept in members only once the file has been synced and closed.
 */
#include "engine/interactive/signatures/Pkcs7Signer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// A descriptor closed when the scope ends.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    // Closes now; false when the close reported a failure (data that did not reach the disk).
    bool Close()
    {
        const int fd = m_fd;
        // Cleared before closing so that the destructor does not close the same number again,
        // which by then may belong to another file.
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// pread may return fewer bytes than asked, so the loop advances until length is used up. End of
// file (0) counts as failure, since bytes are still owed.
bool ReadAt(int fd, char* data, int64_t length, int64_t offset)
{
    while (length > 0) {
        const ssize_t got = ::pread(fd, data, static_cast<size_t>(length), offset);
        if (got <= 0)
            return false;
        data += got;
        length -= got;
        offset += got;
    }
    return true;
}

bool WriteAt(int fd, const char* data, int64_t length, int64_t offset)
{
    while (length > 0) {
        const ssize_t put = ::pwrite(fd, data, static_cast<size_t>(length), offset);
        if (put <= 0)
            return false;
        data += put;
        length -= put;
        offset += put;
    }
    return true;
}

struct BioFree
{
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct Pkcs7Free
{
    void operator()(PKCS7* pkcs7) const { PKCS7_free(pkcs7); }
};

} // namespace

void Pkcs7Signer::KeyFree::operator()(X509* certificate) const
{
    X509_free(certificate);
}

void Pkcs7Signer::KeyFree::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}

Pkcs7Signer::Pkcs7Signer() = default;
Pkcs7Signer::~Pkcs7Signer() = default;

void Pkcs7Signer::SetSigningKey(X509* certificate, EVP_PKEY* key)
{
    // The new reference is taken before reset drops the old one, so passing the certificate
    // already held works. A failed up-ref leaves null, which Sign reports as a missing digital ID.
    m_certificate.reset(certificate && X509_up_ref(certificate) == 1 ? certificate : nullptr);
    m_key.reset(key && EVP_PKEY_up_ref(key) == 1 ? key : nullptr);
}

bool Pkcs7Signer::Fail(std::string error)
{
    m_error = std::move(error);
    return false;
}

bool Pkcs7Signer::Sign(const CUString& path, const PDFObjectHexSignature& contents,
                       const PDFObjectArraySignature& byteRange)
{
    m_signature = CAString();
    m_byteRange.clear();
    m_error.clear();
    if (!m_certificate || !m_key)
        return Fail("no digital ID to sign with");

    const int64_t c = contents.HexSignaturePosition();
    const int64_t rangeAt = byteRange.ArraySignaturePosition();
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link; fstat then
    // examines the opened descriptor rather than the path.
    FileDescriptor file(::open(path.ToUtf8().c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    struct stat status
    {
    };
    if (file.Get() < 0 || ::fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return Fail("the written file cannot be opened for signing");
    const int64_t n = status.st_size;
    constexpr int64_t kRangeLength = kByteRangeTextLength + 2;
    // The placeholders must lie inside the file, apart, and still hold what the save wrote:
    // the signer writes into them and must never overwrite anything else.
    const bool apart = rangeAt + kRangeLength <= c || c + kContentsLength <= rangeAt;
    // With c = 1000, a range placeholder at 700 ends at 957 and passes; one at 800 would end at
    // 1057, inside Contents, and is refused.
    if (n <= 0 || c < 0 || rangeAt < 0 || c + kContentsLength > n || rangeAt + kRangeLength > n || !apart)
        return Fail("the signature placeholders are not in the written file");
    std::string placeholder(static_cast<size_t>(kContentsLength), '\0');
    std::string rangeText(static_cast<size_t>(kRangeLength), '\0');
    if (!ReadAt(file.Get(), placeholder.data(), kContentsLength, c) ||
        !ReadAt(file.Get(), rangeText.data(), kRangeLength, rangeAt))
        return Fail("the written file cannot be read for signing");
    if (placeholder != "<" + std::string(static_cast<size_t>(kContentsLength - 2), '0') + ">" ||
        rangeText.front() != '[' || rangeText.back() != ']')
        return Fail("the signature placeholders are not in the written file");

    // For c = 1000 and n = 10000 this gives 0 1000 5098 4902: the second range starts just after
    // the closing ">" and runs to the end of the file.
    const std::vector<int64_t> numbers{0, c, c + kContentsLength, n - c - kContentsLength};
    std::string text = "0 " + std::to_string(numbers[1]) + " " + std::to_string(numbers[2]) + " " +
                       std::to_string(numbers[3]);
    // Blanks overwrite the rest of the placeholder so that none of its zeros remain as extra array
    // elements. Three 64-bit numbers stay far below 255 characters, so nothing is cut.
    text.resize(kByteRangeTextLength, ' ');
    if (!WriteAt(file.Get(), text.data(), kByteRangeTextLength, rangeAt + 1))
        return Fail("the byte range cannot be written");

    // The signed bytes go to libcrypto as one memory buffer, whose length is an int.
    if (n - kContentsLength > INT32_MAX)
        return Fail("the file is too large to sign");
    // The signed bytes: both ranges, read after the byte range was written into the first.
    std::string signedBytes(static_cast<size_t>(n - kContentsLength), '\0');
    // The ranges are joined without a gap: in the example 1000 + 4902 = 5902 bytes, which is n -
    // 4098.
    if (!ReadAt(file.Get(), signedBytes.data(), c, 0) ||
        !ReadAt(file.Get(), signedBytes.data() + c, numbers[3], numbers[2]))
        return Fail("the written file cannot be read for signing");
    const std::string der = MakeSignature(signedBytes);
    if (der.empty())
        return false;
    if (der.size() > static_cast<size_t>(kMaxSignatureBytes))
        return Fail("the signature does not fit its placeholder (" + std::to_string(der.size()) +
                    " bytes, at most " + std::to_string(kMaxSignatureBytes) + ")");

    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(der.size() * 2);
    // As unsigned char, bytes from 0x80 up cannot become negative indexes; 0x3a gives "3", then
    // "a".
    for (unsigned char byte : der) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    if (!WriteAt(file.Get(), hex.data(), static_cast<int64_t>(hex.size()), c + 1) ||
        ::fsync(file.Get()) != 0 || !file.Close())
        return Fail("the signature cannot be written");
    m_signature = CAString(der);
    m_byteRange = numbers;
    return true;
}

std::string Pkcs7Signer::MakeSignature(const std::string& signedBytes)
{
    constexpr int kFlags = PKCS7_DETACHED | PKCS7_BINARY;
    // The BIO reads signedBytes without copying, so the string must outlive it. The cast to int
    // relies on the size check in Sign.
    std::unique_ptr<BIO, BioFree> content(
        BIO_new_mem_buf(signedBytes.data(), static_cast<int>(signedBytes.size())));
    // PKCS7_PARTIAL starts a structure without a signer, so that one can be added before
    // PKCS7_final digests the content. PKCS7_BINARY stops line-end translation, which would make
    // the digest differ from that of the file's bytes.
    std::unique_ptr<PKCS7, Pkcs7Free> pkcs7(
        content ? PKCS7_sign(nullptr, nullptr, nullptr, nullptr, kFlags | PKCS7_PARTIAL) : nullptr);
    // The digest is named rather than left to the key's default.
    if (!pkcs7 ||
        !PKCS7_sign_add_signer(pkcs7.get(), m_certificate.get(), m_key.get(), EVP_sha256(), kFlags) ||
        PKCS7_final(pkcs7.get(), content.get(), kFlags) != 1) {
        ERR_clear_error();
        m_error = "the signature cannot be made with this digital ID";
        return {};
    }
    const int length = i2d_PKCS7(pkcs7.get(), nullptr);
    std::string der(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    // i2d_PKCS7 advances the pointer it is given, so it gets a separate one.
    auto* out = reinterpret_cast<unsigned char*>(der.data());
    if (length <= 0 || i2d_PKCS7(pkcs7.get(), &out) != length) {
        m_error = "the signature cannot be encoded";
        return {};
    }
    return der;
}

} // namespace Zelk
