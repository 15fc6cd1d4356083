/*
 * Turns an X.509 certificate into text for display: names, serial number and validity times.
 * ReadCertificateInfo gathers the display name, alias and dates, taking each date from UTC seconds
 * through 1601-based ticks to local-time text. Separately, one process-wide viewer callback is
 * kept behind a mutex; it has to be set before ShowCertificateDialog can show anything.
 */
#include "engine/interactive/signatures/CertificateInfo.h"

#include <openssl/asn1.h>
#include <openssl/bn.h>

#include <mutex>

#include "engine/interactive/signatures/SignatureMessage.h"

namespace Zelk {

namespace {

// Seconds between 1601-01-01 and 1970-01-01.
constexpr int64_t kEpochDifference = 11644473600;
constexpr int64_t kTicksPerSecond = 10000000;

std::mutex& ViewerLock()
{
    static std::mutex lock;
    return lock;
}

// Callers hold ViewerLock while they touch the returned reference, since the object is shared by
// all threads.
CertificateViewer& Viewer()
{
    static CertificateViewer viewer;
    return viewer;
}

// The subject's first entry of the kind as UTF-8; empty when it has none.
std::string SubjectEntry(X509* certificate, int nid)
{
    X509_NAME* subject = X509_get_subject_name(certificate);
    const int index = subject ? X509_NAME_get_index_by_NID(subject, nid, -1) : -1;
    if (index < 0)
        return {};
    unsigned char* text = nullptr;
    // OpenSSL allocates the converted text, so it is copied into the string and then released with
    // OPENSSL_free.
    const int length =
        ASN1_STRING_to_UTF8(&text, X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index)));
    if (length < 0)
        return {};
    std::string value(reinterpret_cast<const char*>(text), static_cast<size_t>(length));
    OPENSSL_free(text);
    return value;
}

} // namespace

// Shifts the epoch before scaling to 100-nanosecond ticks: utc 0 gives 11644473600 * 10000000 =
// 116444736000000000.
int64_t FileTimeFromUtc(std::time_t utc)
{
    return (static_cast<int64_t>(utc) + kEpochDifference) * kTicksPerSecond;
}

CUString FormatCertificateTime(int64_t fileTime)
{
    // The division drops any fraction of a second, then the epoch shift is undone.
    const std::time_t utc = static_cast<std::time_t>(fileTime / kTicksPerSecond - kEpochDifference);
    std::tm local{};
    if (!localtime_r(&utc, &local))
        return CUString();
    char date[256];
    char time[256];
    // Day and month names follow the C locale in force, and the hour follows the local time zone.
    const size_t dateLength = std::strftime(date, sizeof date, "%A, %d %B %Y", &local);
    const size_t timeLength = std::strftime(time, sizeof time, "%H:%M:%S", &local);
    return CUString::FromUtf8(std::string(date, dateLength) + " " + std::string(time, timeLength));
}

CUString CertificateDisplayName(X509* certificate)
{
    if (!certificate)
        return CUString();
    // The order is the preference: a subject without a common name but with unit "Sales" and an
    // organization shows "Sales". An empty entry is passed over like a missing one.
    for (int nid :
         {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
        const std::string value = SubjectEntry(certificate, nid);
        if (!value.empty())
            return CUString::FromUtf8(value);
    }
    return CUString();
}

std::string CertificateSubject(X509* certificate)
{
    return certificate ? CertificateNameText(X509_get_subject_name(certificate)) : std::string();
}

std::string CertificateNameText(const X509_NAME* name)
{
    BIOPtr out(BIO_new(BIO_s_mem()));
    // Clearing ESC_MSB leaves non-ASCII characters as UTF-8 bytes instead of backslash hex
    // escapes.
    if (!out || X509_NAME_print_ex(out.get(), name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
        return {};
    char* text = nullptr;
    const long length = BIO_get_mem_data(out.get(), &text);
    // The memory belongs to the BIO, so the text is copied out before the BIO is freed on return.
    return length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

std::string CertificateSerialText(X509* certificate)
{
    std::unique_ptr<BIGNUM, decltype(&BN_free)> number(
        ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr), &BN_free);
    if (!number)
        return {};
    // Gives upper-case hex with two digits a byte: serial 10 becomes "0A".
    char* hex = BN_bn2hex(number.get());
    if (!hex)
        return {};
    std::string text(hex);
    OPENSSL_free(hex);
    return text;
}

CertificateInfo ReadCertificateInfo(X509* certificate)
{
    CertificateInfo info;
    if (!certificate)
        return info;
    info.texts[CertificateInfo::kDisplayName] = CertificateDisplayName(certificate);
    int aliasLength = 0;
    // The alias comes with a length and stays owned by the certificate, hence the copy by length.
    if (const unsigned char* alias = X509_alias_get0(certificate, &aliasLength); alias && aliasLength > 0)
        info.texts[CertificateInfo::kAlias] = CUString::FromUtf8(
            std::string_view(reinterpret_cast<const char*>(alias), static_cast<size_t>(aliasLength)));
    // A date that cannot be converted leaves its text as it was initialised.
    if (auto from = CertificateTimeToUtc(X509_get0_notBefore(certificate)))
        info.texts[CertificateInfo::kValidFrom] = FormatCertificateTime(FileTimeFromUtc(*from));
    if (auto to = CertificateTimeToUtc(X509_get0_notAfter(certificate)))
        info.texts[CertificateInfo::kValidTo] = FormatCertificateTime(FileTimeFromUtc(*to));
    return info;
}

void SetCertificateViewer(CertificateViewer viewer)
{
    std::lock_guard<std::mutex> hold(ViewerLock());
    Viewer() = std::move(viewer);
}

bool ShowCertificateDialog(X509* certificate, void* parentWindow)
{
    CertificateViewer viewer;
    {
        // Only the copy is made under the lock. The viewer runs after it is released, so an open
        // dialog blocks no other thread and the viewer may itself call SetCertificateViewer
        // without deadlock.
        std::lock_guard<std::mutex> hold(ViewerLock());
        viewer = Viewer();
    }
    if (!viewer || !certificate)
        return false;
    return viewer(certificate, CUString::FromUtf8("Certificate Properties"), parentWindow);
}

} // namespace Zelk
