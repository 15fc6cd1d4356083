#pragma once

// SignatureValidator: checks one signature of the open document against the file as it is now:
// whether the signature matches the bytes its ByteRange names (after the numbers and the gap
// were checked against the file), whether the file goes on after the signed bytes (changed after
// signing), and whether the signer's certificate chains to a trusted anchor. It reduces this to
// one status, serves the signer's certificate data and the signed revision, and writes a copy of
// that revision. Owned by its signature field; keeps its own copy of the field's signature data
// and borrows the document's file, which must outlive it.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "engine/interactive/signatures/CertificateInfo.h"
#include "engine/interactive/signatures/OpenSslHandles.h"
#include "engine/interactive/signatures/SignatureData.h"
#include "engine/interactive/signatures/SignatureMessage.h"
#include "engine/interactive/signatures/SignedRanges.h"
#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class CPDF_File;
class PDFObjectReference;

class SignatureValidator
{
public:
    // The statuses, from best to worst.
    enum Status : int32_t
    {
        kChangedTrusted = 0,   // verifies, changed after signing, trusted
        kChangedUntrusted = 1, // verifies, changed after signing, not trusted
        kTrusted = 2,          // verifies, the whole file, trusted
        kUntrusted = 3,        // verifies, the whole file, not trusted
        kInvalid = 4,          // does not verify (or cannot be checked)
    };

    // Reasons of an invalid status.
    static constexpr const char* kNoSignature = "no signature";
    static constexpr const char* kRangeMismatch = "byte range does not match its signature";
    static constexpr const char* kDoesNotVerify = "signature does not verify";
    static constexpr const char* kUnreadable = "signed bytes cannot be read";

    // Copies the data; signatureObject is the object that holds the signature dictionary when
    // the caller knows it (its own, or the field's whose V is a direct dictionary; else it is
    // found by where the ByteRange gap lies). Nothing is checked until the status is first asked
    // for (or Validate runs): opening a document costs no validation.
    SignatureValidator(const SignatureData& data, CPDF_File& file,
                       const PDFObjectReference* signatureObject = nullptr);
    virtual ~SignatureValidator();
    SignatureValidator(const SignatureValidator&) = delete;
    SignatureValidator& operator=(const SignatureValidator&) = delete;

    // Checks the signature against the file as it is now; stores and returns the status.
    int32_t Validate();
    // The status of the last validation, validating first when none has run.
    int32_t GetStatus();
    // Why the last validation gave its status (validating first when none has run): the reason
    // of an invalid one, or why the signer is not trusted; empty for a trusted signature.
    const std::string& GetStatusReason();
    // How many times the signature was validated.
    int32_t GetValidationCount() const { return m_validations; }
    // The Reason of the data (lent).
    const CUString& GetReason() const;
    // The signature dictionary's SubFilter as last read; empty when it has none.
    const CAString& GetSubFilter() const { return m_subFilter; }

    // The signer certificate's display name, alias and validity; all empty without one.
    CertificateInfo GetCertificateInfo();
    // Shows the signer's certificate through the application's viewer; false without viewer or
    // certificate.
    bool ShowCertificate(void* parentWindow);
    // (signed revision, revision count): the revisions end at each "%%EOF" of a trailer the
    // reader followed; the signed one is the number ending at or before the signed bytes' end.
    // (0, count) when the ByteRange does not pass its checks.
    std::pair<int32_t, int32_t> GetRevision();
    // Writes the bytes [0, b2 + b3), the file as signed, to the path: beside it first, then
    // renamed. False (no file left behind) when the ByteRange fails its checks or a read or
    // write fails.
    bool SaveSignedRevision(const CUString& path);
    // The signer's certificate, the caller's; null when the signature names none.
    X509Ptr GetSignerCertificate();
    // The signed bytes; empty when the ByteRange fails its checks or they cannot be read.
    CAString GetSignedData();
    // Whether the signature matches the signed bytes (no chain check). Sets the status reason
    // when not.
    bool VerifySignature();
    // Whether the file goes on after the signed bytes. False when the ByteRange fails its
    // checks.
    bool HasDataAfterSignedRange();
    // Whether the signer's chain verifies to a trusted anchor and its key may sign. Sets the
    // status reason when not.
    bool IsCertificateTrusted();
    // Whether the second range ends at the end of the file (the ByteRange's own numbers, as a
    // reader of them sees it, whatever else is wrong with the signature).
    bool CoversWholeFile();
    // When the document was signed: the signed signingTime, else the data's M; UTC seconds.
    std::optional<std::time_t> GetSigningTime();

private:
    // Runs the ByteRange checks; true when they pass (m_ranges then holds the numbers).
    bool CheckRanges();
    // Reads the signature dictionary's SubFilter and Cert and decodes the signature bytes by
    // them; true when a signature of a known kind was decoded.
    bool DecodeMessage();
    // DecodeMessage unless done, for the readers of the certificate.
    void EnsureDecoded();

    SignatureData m_data;
    CPDF_File& m_file;
    std::optional<std::pair<uint32_t, uint32_t>> m_signatureObject;
    int32_t m_status = kInvalid;
    std::string m_statusReason;
    SignedRanges m_ranges;
    SignedRanges::Check m_rangeCheck = SignedRanges::Check::Mismatch;
    CAString m_subFilter;
    SignatureMessage m_message;
    bool m_decoded = false;
    int32_t m_validations = 0;
    // The revisions found, kept until the next validation: the file is read through for them.
    std::optional<std::pair<int32_t, int32_t>> m_revision;
};

// A PDF date ("D:YYYYMMDDHHmmSSOHH'mm'", all but the year optional) as UTC seconds; nothing
// when it is no date.
std::optional<std::time_t> ParsePdfDate(std::string_view text);

} // namespace Zelk
