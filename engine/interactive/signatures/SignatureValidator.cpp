/*
 * Judges one signature of a PDF against the current bytes of its file, and answers questions about
 * its signer, revision and signing time. Validate checks the ByteRange, decodes the signature by
 * its dictionary's SubFilter and verifies the signed bytes; only if that succeeds does it look at
 * later data and at trust. CheckRanges refills m_ranges and DecodeMessage refills m_message, and
 * the other steps read from these, so their order matters. The status is worked out on first
 * request and kept until Validate runs again.
 */
#include "engine/interactive/signatures/SignatureValidator.h"

#include <sys/stat.h>

#include <cstring>

#include "engine/interactive/signatures/FileRevisions.h"
#include "engine/interactive/signatures/TrustStore.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/file/PDF_Xref_Table.h"
#include "engine/objects/io/Disk_File.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

namespace {

// The signed bytes are held in memory at once for the check; a signature over more than this
// is not checked (OpenSSL's memory buffers hold no more).
constexpr int64_t kMaxSignedSize = INT32_MAX;

// The object a reference names, a reference resolved once.
std::shared_ptr<PDFObject> Resolved(CPDF_File& file, const PDFObject* object,
                                    std::shared_ptr<PDFObject>& holder)
{
    if (const auto* reference = ObjectCast<PDFObjectReference>(object)) {
        holder = file.LoadObjByRef(*reference);
        return holder;
    }
    return nullptr;
}

// The result points into holder when a reference was resolved, so it is valid only until holder is
// reused or destroyed. A reference that loads nothing comes back as itself, and the casts at the
// callers then treat the entry as absent.
const PDFObject* Follow(CPDF_File& file, const PDFObject* object, std::shared_ptr<PDFObject>& holder)
{
    if (auto target = Resolved(file, object, holder))
        return target.get();
    return object;
}

// Reads the digits of a date part; false when there are not as many.
bool DateDigits(std::string_view text, size_t& at, size_t count, int& value)
{
    // A failed read leaves at where it was, so the caller can look for an offset sign at the same
    // place.
    if (at + count > text.size())
        return false;
    value = 0;
    for (size_t i = 0; i < count; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    at += count;
    return true;
}

} // namespace

std::optional<std::time_t> ParsePdfDate(std::string_view text)
{
    if (text.substr(0, 2) == "D:")
        text.remove_prefix(2);
    size_t at = 0;
    int year = 0;
    if (!DateDigits(text, at, 4, year))
        return std::nullopt;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Each later part is optional, but only in order.
    if (DateDigits(text, at, 2, month) && DateDigits(text, at, 2, day) && DateDigits(text, at, 2, hour) &&
        DateDigits(text, at, 2, minute))
        DateDigits(text, at, 2, second);
    // The parts are built from digits and cannot be negative, so the time needs upper bounds only.
    // Second 60 admits a leap second, which timegm carries into the next minute.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    std::tm parts{};
    // tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    parts.tm_hour = hour;
    parts.tm_min = minute;
    parts.tm_sec = second;
    std::time_t utc = timegm(&parts);
    // The offset from UTC: "Z", or "+" or "-" with hours and perhaps "'" and minutes.
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '+' ? 1 : -1;
        ++at;
        int offsetHours = 0;
        int offsetMinutes = 0;
        if (DateDigits(text, at, 2, offsetHours)) {
            if (at < text.size() && text[at] == '\'')
                ++at;
            DateDigits(text, at, 2, offsetMinutes);
            // Local time ahead of UTC has its offset taken away: 14:30 with +01'30' loses 5400
            // seconds and gives 13:00 UTC.
            utc -= sign * (offsetHours * 3600 + offsetMinutes * 60);
        }
    }
    return utc;
}

SignatureValidator::SignatureValidator(const SignatureData& data, CPDF_File& file,
                                       const PDFObjectReference* signatureObject)
    : m_data(data), m_file(file)
{
    // Only the number and generation are kept, so the caller's reference need not outlive the
    // constructor.
    if (signatureObject)
        m_signatureObject.emplace(signatureObject->GetObjectNumber(), signatureObject->GetGeneration());
}

SignatureValidator::~SignatureValidator() = default;

const CUString& SignatureValidator::GetReason() const
{
    return m_data.GetReason();
}

bool SignatureValidator::CheckRanges()
{
    // The reference is rebuilt as a local so that the pointer given to Examine stays valid through
    // the call. Nothing is cached: each call examines the file again and overwrites m_ranges and
    // m_rangeCheck.
    const std::optional<PDFObjectReference> object =
        m_signatureObject ? std::optional<PDFObjectReference>(std::in_place, m_signatureObject->first,
                                                              m_signatureObject->second)
                          : std::nullopt;
    m_rangeCheck = SignedRanges::Examine(m_data.GetByteRange(), m_data.GetContents(), m_file,
                                         object ? &*object : nullptr, m_ranges, m_data.IsContentsLiteral());
    return m_rangeCheck == SignedRanges::Check::Accepted;
}

bool SignatureValidator::DecodeMessage()
{
    // Cleared up front so that each early return leaves the message marked as not decoded.
    m_decoded = false;
    m_subFilter = CAString();
    // The signature dictionary: the object named, else the one that holds the checked gap.
    uint32_t number = 0;
    uint32_t generation = 0;
    if (m_signatureObject) {
        number = m_signatureObject->first;
        generation = m_signatureObject->second;
    } else if (m_rangeCheck == SignedRanges::Check::Accepted) {
        number = m_ranges.GetObjectNumber();
        XrefEntry entry;
        if (m_file.GetXrefTable() && m_file.GetXrefTable()->FindEntry(number, entry))
            generation = entry.generation;
    }
    std::vector<CAString> certificates;
    if (number != 0) {
        const std::shared_ptr<PDFObject> object = m_file.LoadObjByRef(number, generation);
        const auto* dictionary = ObjectCast<PDFObjectDictionary>(object.get());
        // A field whose V is a direct dictionary holds the signature itself.
        if (const auto* value = dictionary && !dictionary->Get("Contents")
                                    ? ObjectCast<PDFObjectDictionary>(dictionary->Get("V"))
                                    : nullptr)
            dictionary = value;
        if (dictionary) {
            std::shared_ptr<PDFObject> holder;
            if (const auto* name =
                    ObjectCast<PDFObjectName>(Follow(m_file, dictionary->Get("SubFilter"), holder)))
                m_subFilter = name->GetName();
            // The SubFilter is stored by now, so holder can be reused here even though that lets
            // go of the object it held.
            const PDFObject* cert = Follow(m_file, dictionary->Get("Cert"), holder);
            // Cert may be one string or an array of them. The array's order is kept because the
            // RSA kind takes its signer from the front of the list.
            if (const auto* one = dynamic_cast<const PDFObjectString*>(cert)) {
                certificates.push_back(one->GetString());
            } else if (const auto* list = ObjectCast<PDFObjectArray>(cert)) {
                for (int32_t i = 0; i < list->Count(); ++i) {
                    std::shared_ptr<PDFObject> itemHolder;
                    if (const auto* item =
                            dynamic_cast<const PDFObjectString*>(Follow(m_file, list->At(i), itemHolder)))
                        certificates.push_back(item->GetString());
                }
            }
        }
    }
    // With no dictionary found, m_subFilter is still empty and the bytes are tried as detached
    // PKCS#7.
    const SignatureMessage::Kind kind = SignatureMessage::KindOf(m_subFilter.View());
    if (kind == SignatureMessage::Kind::Unknown) {
        m_statusReason = "unsupported signature kind " + m_subFilter.Str();
        return false;
    }
    m_decoded = m_message.Decode(kind, m_data.GetContents(), certificates);
    if (!m_decoded)
        m_statusReason = kDoesNotVerify;
    return m_decoded;
}

void SignatureValidator::EnsureDecoded()
{
    // Only success is remembered, so a failed decode is tried again on the next call.
    if (m_decoded)
        return;
    // Reading the certificate is no validation: the status reason stays as it was.
    const std::string reason = m_statusReason;
    // The result is ignored on purpose: it only helps DecodeMessage find the dictionary, and a
    // signer can be read even when the ByteRange fails.
    CheckRanges();
    DecodeMessage();
    m_statusReason = reason;
}

CAString SignatureValidator::GetSignedData()
{
    // The size limit is tested before reserve, so an oversized range costs no allocation.
    if (!CheckRanges() || m_ranges.GetSignedSize() > kMaxSignedSize)
        return CAString();
    std::string bytes;
    bytes.reserve(static_cast<size_t>(m_ranges.GetSignedSize()));
    if (!m_ranges.Read(m_file, [&](const char* block, size_t count) {
            bytes.append(block, count);
            return true;
        }))
        return CAString();
    return CAString(std::move(bytes));
}

bool SignatureValidator::VerifySignature()
{
    m_statusReason.clear();
    if (!CheckRanges()) {
        m_statusReason = m_rangeCheck == SignedRanges::Check::NoSignature ? kNoSignature : kRangeMismatch;
        return false;
    }
    if (!DecodeMessage())
        return false;
    const CAString signedBytes = GetSignedData();
    // The ranges passed just above, so an empty result for a nonzero size means the bytes were
    // over the limit or could not be read.
    if (signedBytes.GetLength() == 0 && m_ranges.GetSignedSize() > 0) {
        m_statusReason = kUnreadable;
        return false;
    }
    if (!m_message.Verify(signedBytes.View())) {
        m_statusReason = kDoesNotVerify;
        return false;
    }
    return true;
}

bool SignatureValidator::HasDataAfterSignedRange()
{
    // With signed bytes ending at 9500, a file of 9500 bytes gives false and one of 12000 gives
    // true.
    return CheckRanges() && m_file.GetDiskFile().GetSize() > m_ranges.GetEnd();
}

bool SignatureValidator::IsCertificateTrusted()
{
    if (!m_decoded && !DecodeMessage())
        return false;
    const TrustStore store;
    const TrustVerdict verdict = store.Check(m_message.GetSigner(), m_message.GetCertificates());
    // The verdict's reason replaces the old one in both outcomes, so after a signature that
    // verifies the status reason speaks of trust.
    m_statusReason = verdict.reason;
    return verdict.trusted;
}

int32_t SignatureValidator::GetStatus()
{
    // The count decides and not the status, because kInvalid is both the starting value and a
    // possible result.
    if (m_validations == 0)
        Validate();
    return m_status;
}

const std::string& SignatureValidator::GetStatusReason()
{
    if (m_validations == 0)
        Validate();
    return m_statusReason;
}

int32_t SignatureValidator::Validate()
{
    ++m_validations;
    // The status starts as invalid and changes only if verification succeeds. Clearing m_decoded
    // and m_revision keeps answers from an earlier state of the file out of this run.
    m_status = kInvalid;
    m_decoded = false;
    m_revision.reset();
    if (VerifySignature()) {
        const bool changed = HasDataAfterSignedRange();
        const bool trusted = IsCertificateTrusted();
        // For example, later data with an untrusted signer gives 1, and an unchanged file with a
        // trusted signer gives 2.
        m_status =
            changed ? (trusted ? kChangedTrusted : kChangedUntrusted) : (trusted ? kTrusted : kUntrusted);
    }
    return m_status;
}

X509Ptr SignatureValidator::GetSignerCertificate()
{
    EnsureDecoded();
    X509* signer = m_decoded ? m_message.GetSigner() : nullptr;
    // The extra reference keeps the caller's certificate alive when a later validation decodes
    // m_message anew.
    if (!signer || X509_up_ref(signer) != 1)
        return nullptr;
    return X509Ptr(signer);
}

CertificateInfo SignatureValidator::GetCertificateInfo()
{
    X509Ptr signer = GetSignerCertificate();
    return ReadCertificateInfo(signer.get());
}

bool SignatureValidator::ShowCertificate(void* parentWindow)
{
    X509Ptr signer = GetSignerCertificate();
    return signer && ShowCertificateDialog(signer.get(), parentWindow);
}

std::pair<int32_t, int32_t> SignatureValidator::GetRevision()
{
    if (m_revision)
        return *m_revision;
    const std::vector<int64_t> ends = FindRevisionEnds(m_file);
    const auto count = static_cast<int32_t>(ends.size());
    // The failed answer is cached too, so asking again does not read the file through a second
    // time.
    if (!CheckRanges())
        return *(m_revision = std::make_pair(0, count));
    int32_t signedRevision = 0;
    // With revisions ending at 5000, 9500 and 12000 and signed bytes ending at 9500, the result is
    // (2, 3).
    for (int64_t end : ends)
        if (end <= m_ranges.GetEnd())
            ++signedRevision;
    return *(m_revision = std::make_pair(signedRevision, count));
}

bool SignatureValidator::SaveSignedRevision(const CUString& path)
{
    if (!CheckRanges())
        return false;
    // The copy takes the document's permissions; it never replaces the document itself, whose
    // later revisions would be lost.
    struct stat own
    {
    };
    struct stat target
    {
    };
    const bool haveOwn = ::fstat(m_file.GetDiskFile().GetDescriptor(), &own) == 0;
    // Device and inode identify the file itself, so another spelling of the path or a link to the
    // document is recognised too. If fstat fails, this comparison is skipped and the copy gets
    // mode 0644.
    if (haveOwn && ::stat(path.ToUtf8().c_str(), &target) == 0 && target.st_dev == own.st_dev &&
        target.st_ino == own.st_ino)
        return false;
    CReplacement_File copy(path, haveOwn ? own.st_mode & 0777 : 0644);
    if (!copy.IsOpen())
        return false;
    CDisk_File& out = copy.GetFile();
    if (!m_ranges.ReadRevision(m_file, [&](const char* block, size_t count) {
            return out.Write(block, static_cast<int64_t>(count));
        }))
        return false;
    // The early returns above come before Commit, so a failed read or write does not replace an
    // existing file at the path.
    return copy.Commit();
}

bool SignatureValidator::CoversWholeFile()
{
    const auto& numbers = m_data.GetByteRange();
    // The bound is tested by subtraction because adding first could overflow. The size of the
    // first range and the gap are not looked at: 0 1000 9000 500 covers a file of 9500 bytes.
    if (numbers.size() != 4 || numbers[0] != 0 || numbers[2] < 0 || numbers[3] < 0 ||
        numbers[3] > INT64_MAX - numbers[2])
        return false;
    return numbers[2] + numbers[3] == m_file.GetDiskFile().GetSize();
}

std::optional<std::time_t> SignatureValidator::GetSigningTime()
{
    EnsureDecoded();
    // M serves both when the message carries no signed time and when it cannot be decoded at all.
    if (m_decoded && m_message.GetSigningTime())
        return m_message.GetSigningTime();
    return ParsePdfDate(m_data.GetM().View());
}

} // namespace Zelk
