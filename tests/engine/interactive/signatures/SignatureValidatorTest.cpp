// The signature validator over signed files made at test time: the trust table (a real chain
// check against the user's anchors), the attack table (what a changed file or a forged
// ByteRange gives), the other signature kinds, and the signed revision.
#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/interactive/signatures/SignatureValidator.h"
#include "engine/interactive/signatures/TrustStore.h"
#include "engine/objects/base/CriticalSection.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/file/PDF_File.h"
#include "engine/objects/syntax/PDF_Objects.h"
#include "platform/registry/Registry.h"
#include "tests/engine/interactive/signatures/SignedFixtures.h"
#include "tests/support/Environment.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// The authorities and signers, made once for all tests of this program.
TestPki& Pki()
{
    // The folder is declared before the identities, so it is created first and destroyed last.
    // Both are made at the first call, and later tests share the same keys and certificates.
    static ScratchFolder folder("pki");
    static TestPki pki(folder.Path());
    return pki;
}

// An opened PDF and the values its signature field would carry, validated against it. The data
// and config folders are the test's own: the user's anchors are what the test puts there, and
// the system's roots are off unless the test turns them on.
class SignedFile
{
public:
    // The bytes go to disk before the file is loaded from there. The field's values are then set
    // by hand instead of being read from the form, which lets a test pair a file with values that
    // do not belong to it.
    SignedFile(const ScratchFolder& folder, const SignedPdf& pdf, const std::string& name = "signed.pdf")
        : m_path(folder / name)
    {
        WriteFile(m_path, pdf.bytes);
        m_file.Load(WidePath(m_path));
        // The signature is shorter than the room reserved for it, and the unused digits decode to
        // zero bytes, so the contents are padded to the full capacity just as a reader would find
        // them. The signature must not be longer than the capacity, or the subtraction wraps
        // around.
        m_data.SetContents(
            CAString(pdf.signature + std::string(pdf.contentsCapacity - pdf.signature.size(), '\0')));
        m_data.SetByteRange({std::begin(pdf.byteRange), std::end(pdf.byteRange)});
        m_data.SetM(CAString("D:20260102030405+01'00'"));
        m_data.SetReason(CUString::FromUtf8("Testing"));
    }

    // Changes made through this reference leave the file on disk alone and are seen by the next
    // call of Validate, which builds a new validator.
    SignatureData& Data() { return m_data; }
    CPDF_File& File() { return m_file; }
    const fs::path& Path() const { return m_path; }

    // A validator over the data (signature dictionary 5 0 R unless told to find it), validated.
    std::unique_ptr<SignatureValidator> Validate(bool knownObject = true)
    {
        // The reference is the signature dictionary's object number in the fixture file. With a
        // null pointer instead, the validator has to find the dictionary by the position of the
        // range's gap.
        const PDFObjectReference object(5, 0);
        auto validator =
            std::make_unique<SignatureValidator>(m_data, m_file, knownObject ? &object : nullptr);
        // The validator was given the file of this object, so the tests keep the SignedFile alive
        // for as long as they use the validator.
        validator->Validate();
        return validator;
    }

private:
    fs::path m_path;
    // Declared before the file, whose initializer takes its address; the lock is also destroyed
    // after it.
    CriticalSection m_lock;
    CPDF_File m_file{&m_lock};
    SignatureData m_data;
};

// The test's own data and config folders, the user's anchor folder in it, the system's roots off.
class SignatureTest : public ::testing::Test
{
protected:
    SignatureTest()
        : m_data("XDG_DATA_HOME", (m_folder / "data").string()),
          m_config("XDG_CONFIG_HOME", (m_folder / "config").string())
    {
        // Runs when both environment variables already point into the test's folder, so the
        // setting is not written among the user's own.
        SetSystemRoots(false);
    }

    static void SetSystemRoots(bool on)
    {
        // A REG_DWORD is four bytes with the lowest first, so on is 1, 0, 0, 0.
        const uint8_t value[4] = {static_cast<uint8_t>(on ? 1 : 0), 0, 0, 0};
        ASSERT_TRUE(Platform::SetRegistryValue(Platform::HKEY_CURRENT_USER, TrustStore::kSettingsKey,
                                               TrustStore::kSystemRootsValue, Platform::REG_DWORD, value));
    }

    fs::path Anchors() const { return m_folder / "data" / "Ostvik" / TrustStore::kFolderName; }

    // Adds to the folder and never empties it: a test that wants other anchors has to remove the
    // folder first. Certificates are stored under their own file names, so a second one of the
    // same name replaces the first. An empty list still creates the folder.
    void Trust(const std::vector<fs::path>& certificates)
    {
        fs::create_directories(Anchors());
        for (const fs::path& certificate : certificates)
            fs::copy_file(certificate, Anchors() / certificate.filename(),
                          fs::copy_options::overwrite_existing);
    }

    // Has to stay the first member: members are built in the order of declaration, and the two
    // environment entries below take their paths from it. It is also destroyed last, after them.
    ScratchFolder m_folder{"signature"};
    ScopedEnvironment m_data;
    ScopedEnvironment m_config;
};

} // namespace

TEST_F(SignatureTest, TrustIsARealChainCheckAgainstTheUsersAnchors)
{
    TestPki& pki = Pki();
    // A self-made certificate that names the signer in its subject, as a look-alike root.
    const TestIdentity lookalike = pki.SelfSigned("lookalike", "/O=Signer Person/CN=Signer Person", true);
    const TestIdentity selfSigned = pki.SelfSigned("selfsigned", "/CN=Self Made Signer", false);

    struct Case
    {
        const char* what;
        TestIdentity signer;
        std::vector<fs::path> carried; // besides the signer's own certificate
        std::vector<fs::path> anchors;
        int32_t status;
        // The literal texts are the wording of OpenSSL's chain errors, while an empty text goes
        // with a trusted signature. Key usage is the validator's own check and has its own
        // constant.
        std::string reason;
    };
    // The rows change one thing at a time around a chain of signer, intermediate and root. With
    // the root in the folder but the intermediate absent, the chain breaks at the signer's issuer,
    // with the same reason as when the root is absent. A self-signed signer is trusted only when
    // that very certificate is in the folder.
    const std::vector<Case> cases = {
        {"root in the folder, intermediate inside the signature",
         pki.signer,
         {pki.intermediate.certificate},
         {pki.root.certificate},
         SignatureValidator::kTrusted,
         ""},
        {"no root",
         pki.signer,
         {pki.intermediate.certificate},
         {},
         SignatureValidator::kUntrusted,
         "unable to get local issuer certificate"},
        {"intermediate neither carried nor trusted",
         pki.signer,
         {},
         {pki.root.certificate},
         SignatureValidator::kUntrusted,
         "unable to get local issuer certificate"},
        {"a root whose subject holds the signer's name",
         pki.signer,
         {pki.intermediate.certificate},
         {lookalike.certificate},
         SignatureValidator::kUntrusted,
         "unable to get local issuer certificate"},
        {"expired signer",
         pki.expired,
         {},
         {pki.root.certificate},
         SignatureValidator::kUntrusted,
         "certificate has expired"},
        {"key that may not sign",
         pki.encipherOnly,
         {},
         {pki.root.certificate},
         SignatureValidator::kUntrusted,
         TrustStore::kKeyUsageReason},
        {"self-signed signer put in the folder",
         selfSigned,
         {},
         {selfSigned.certificate},
         SignatureValidator::kTrusted,
         ""},
        {"self-signed signer not in the folder",
         selfSigned,
         {},
         {pki.root.certificate},
         SignatureValidator::kUntrusted,
         "self-signed certificate"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The anchor folder lasts for the whole test, so it is emptied before each row; otherwise
        // the row without a root would still find the root of the row before.
        fs::remove_all(Anchors());
        Trust(c.anchors);
        ScratchFolder work("trust");
        SignedFile file(work, SignFixture(work.Path(), c.signer, c.carried),
                        "case" + std::to_string(index++) + ".pdf");
        auto validator = file.Validate();
        EXPECT_EQ(validator->GetStatus(), c.status);
        EXPECT_EQ(validator->GetStatusReason(), c.reason);
        // Holds in every row, the untrusted ones too: whether the bytes are what was signed is
        // decided apart from who signed them.
        EXPECT_TRUE(validator->VerifySignature());
        EXPECT_FALSE(validator->HasDataAfterSignedRange());
    }
}

TEST_F(SignatureTest, UnreadableAnchorFilesAreSkippedWithALogLine)
{
    // Three files end up in the folder: a good certificate, one with the PEM markers around text
    // that is not base64, and one with no certificate in it.
    Trust({Pki().root.certificate});
    WriteFile(Anchors() / "broken.pem",
              "-----BEGIN CERTIFICATE-----\nnot base64\n-----END CERTIFICATE-----\n");
    WriteFile(Anchors() / "notes.txt", "nothing here");
    fs::create_directories(m_folder / "log");
    // A log that is already open is closed first, so the lines land in the test's own folder.
    CloseExecutionLog();
    ASSERT_TRUE(OpenExecutionLog((m_folder / "log").string()));
    // The anchors are read when the store is constructed, so this has to happen while the log is
    // open. The log is closed again before its text is read back.
    const TrustStore store;
    CloseExecutionLog();
    EXPECT_EQ(store.GetFolderCertificateCount(), 1);
    const std::string log = ReadFile(m_folder / "log" / kExecutionLogName);
    EXPECT_NE(log.find("broken.pem skipped"), std::string::npos) << log;
    EXPECT_NE(log.find("notes.txt skipped"), std::string::npos) << log;
    EXPECT_EQ(log.find("root.pem skipped"), std::string::npos) << log;

    // The signature still finds its root among the files that could be read.
    ScratchFolder work("trust");
    SignedFile file(work, SignFixture(work.Path(), Pki().rootSigner));
    EXPECT_EQ(file.Validate()->GetStatus(), SignatureValidator::kTrusted);
}

TEST_F(SignatureTest, TheSettingTurnsTheSystemRootsOnAndOff)
{
    // A root of the system's bundle, checked as if it had signed: trusted as an anchor when the
    // system's roots count (and then refused only for its key usage), unknown when they do not.
    fs::path systemRoot;
    // The order of a directory listing is not specified, so which root is taken differs from
    // system to system. The checks below therefore cannot expect one fixed verdict.
    for (const auto& entry : fs::directory_iterator("/etc/ssl/certs"))
        if (entry.path().extension() == ".pem") {
            systemRoot = entry.path();
            break;
        }
    ASSERT_FALSE(systemRoot.empty()) << "the ca-certificates package is not installed";
    BIOPtr in(BIO_new_file(systemRoot.c_str(), "r"));
    X509Ptr certificate(PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr));
    ASSERT_TRUE(certificate);

    EXPECT_FALSE(TrustStore::SystemRootsEnabled());
    // A new store is made for each check, so that each one works with the setting as it stands at
    // that moment. The root is self-signed and in no anchor folder, hence this reason.
    EXPECT_EQ(TrustStore().Check(certificate.get(), nullptr).reason, "self-signed certificate");
    SetSystemRoots(true);
    EXPECT_TRUE(TrustStore::SystemRootsEnabled());
    const TrustVerdict verdict = TrustStore().Check(certificate.get(), nullptr);
    // Either outcome shows that the root was found as an anchor: its key usage may allow signing
    // documents or not, but the reason is no longer that it is self-signed.
    EXPECT_TRUE(verdict.trusted || verdict.reason == TrustStore::kKeyUsageReason) << verdict.reason;
    // Removing the key differs from writing 1: it shows what applies when nothing was ever set.
    ASSERT_TRUE(Platform::RemoveRegistryKey(Platform::HKEY_CURRENT_USER, TrustStore::kSettingsKey));
    EXPECT_TRUE(TrustStore::SystemRootsEnabled()) << "on by default";
}

namespace {

// The fixture file with one byte changed.
std::string Flipped(std::string bytes, const std::string& from, const std::string& to)
{
    // Only the first occurrence is replaced. The two texts should have the same length, or every
    // byte behind them moves and the ByteRange no longer fits, which would test something else.
    const size_t at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    // A text that was not found is only recorded above; replacing at npos then throws
    // std::out_of_range, so an unchanged file cannot pass as a changed one.
    return bytes.replace(at, from.size(), to);
}

} // namespace

TEST_F(SignatureTest, ChangedFilesAndForgedRangesAreCaught)
{
    Trust({Pki().root.certificate});
    ScratchFolder work("attack");
    const SignedPdf original = SignFixture(work.Path(), Pki().rootSigner);

    {
        SCOPED_TRACE("as signed");
        SignedFile file(work, original, "as-signed.pdf");
        auto validator = file.Validate();
        EXPECT_EQ(validator->GetStatus(), SignatureValidator::kTrusted) << validator->GetStatusReason();
        EXPECT_EQ(validator->GetRevision(), std::make_pair(1, 1));
        EXPECT_TRUE(validator->CoversWholeFile());
        // The signed data are the two ranges joined, without the gap that holds the signature. In
        // the file as signed the second range runs to the end, so the second substr needs no
        // length.
        EXPECT_EQ(validator->GetSignedData().Str(), original.bytes.substr(0, original.byteRange[1]) +
                                                        original.bytes.substr(original.byteRange[2]));
        // Found by where its gap lies as well as by its reference.
        EXPECT_EQ(file.Validate(false)->GetStatus(), SignatureValidator::kTrusted);
    }
    {
        SCOPED_TRACE("an update appended");
        SignedPdf updated = original;
        // Only the bytes grow; the ByteRange and the signature stay those of the original. The
        // signed ranges still verify, and what has changed is that the file goes on behind them.
        updated.bytes = AppendUpdate(original.bytes);
        SignedFile file(work, updated, "updated.pdf");
        auto validator = file.Validate();
        EXPECT_EQ(validator->GetStatus(), SignatureValidator::kChangedTrusted)
            << validator->GetStatusReason();
        EXPECT_TRUE(validator->HasDataAfterSignedRange());
        EXPECT_FALSE(validator->CoversWholeFile());
        // The signature covers the first of two revisions.
        EXPECT_EQ(validator->GetRevision(), std::make_pair(1, 2));
        const fs::path copy = work / "revision.pdf";
        ASSERT_TRUE(validator->SaveSignedRevision(WidePath(copy)));
        // The saved revision is the file exactly as it was when signed, gap included, and not just
        // the signed ranges.
        EXPECT_EQ(ReadFile(copy), original.bytes);
        // Never over the document itself, nor into a folder that does not exist.
        EXPECT_FALSE(validator->SaveSignedRevision(WidePath(file.Path())));
        // The refused save must not have touched the document either, so its bytes are compared
        // with what was written.
        EXPECT_EQ(ReadFile(file.Path()), updated.bytes);
        EXPECT_FALSE(validator->SaveSignedRevision(WidePath(work / "missing" / "revision.pdf")));
        EXPECT_FALSE(fs::exists(work / "missing"));
        // Without its root the same file is changed and not trusted.
        fs::remove_all(Anchors());
        // The same validator is run again and gives the new verdict, so the anchors are looked up
        // at each validation and not kept from the first.
        EXPECT_EQ(validator->Validate(), SignatureValidator::kChangedUntrusted);
        Trust({Pki().root.certificate});
    }
    struct FileCase
    {
        const char* what;
        std::string bytes;
    };
    // One change lies before the signature, in a rectangle, and one behind it, in the
    // cross-reference table. Both keep the length, so the ByteRange still describes the signature
    // and the verdict must come from the digest, not from the range check.
    const std::vector<FileCase> flips = {
        {"a byte of the first range", Flipped(original.bytes, "[0 0 200 200]", "[0 0 200 201]")},
        {"a byte of the second range", Flipped(original.bytes, "65535 f", "65534 f")},
    };
    for (const FileCase& c : flips) {
        SCOPED_TRACE(c.what);
        SignedPdf changed = original;
        changed.bytes = c.bytes;
        SignedFile file(work, changed, "flipped.pdf");
        auto validator = file.Validate();
        EXPECT_EQ(validator->GetStatus(), SignatureValidator::kInvalid);
        EXPECT_EQ(validator->GetStatusReason(), SignatureValidator::kDoesNotVerify);
    }
}

TEST_F(SignatureTest, AByteRangeThatDoesNotDescribeTheSignatureIsRefusedBeforeAnythingIsRead)
{
    Trust({Pki().root.certificate});
    ScratchFolder work("ranges");
    SignedPdf pdf = SignFixture(work.Path(), Pki().rootSigner);
    // A copy of the signature's digits in another object, after the file's end of file.
    const std::string hex = pdf.bytes.substr(static_cast<size_t>(pdf.byteRange[1]),
                                             static_cast<size_t>(pdf.byteRange[2] - pdf.byteRange[1]));
    // Has to be computed before the next line appends: the old size plus the 8 characters of "6 0
    // obj\n" is where the copied hex string begins with its angle bracket.
    const int64_t copyAt = static_cast<int64_t>(pdf.bytes.size()) + std::string("6 0 obj\n").size();
    pdf.bytes += "6 0 obj\n" + hex + "\nendobj\n";
    const int64_t size = static_cast<int64_t>(pdf.bytes.size());
    const int64_t b1 = pdf.byteRange[1];
    const int64_t b2 = pdf.byteRange[2];
    const int64_t b3 = pdf.byteRange[3];
    // 2 to the power 62 still leaves room to add the offsets used below without overflow in the
    // test itself, while it lies far beyond the file.
    const int64_t huge = int64_t{1} << 62;

    struct Case
    {
        const char* what;
        std::vector<int64_t> numbers;
    };
    // Most rows differ from the true range by as little as possible. The moved gap still ends
    // where the true one does, since b2 + 2 + b3 - 2 is b2 + b3; the range past the end stops at
    // size + 1, one byte too far. INT64_MAX - 10 plus 100 does not fit 64 bits, so a bounds check
    // must not simply add the two. In the last row the gap encloses the right digits and the range
    // ends exactly at the file's end, but the digits belong to object 6.
    const std::vector<Case> cases = {
        {"small numbers", {0, 10, 20, 30}},
        {"gap moved", {0, b1 + 2, b2 + 2, b3 - 2}},
        {"gap widened before", {0, b1 - 1, b2, b3}},
        {"gap widened after", {0, b1, b2 + 1, b3 - 1}},
        {"gap narrowed", {0, b1 + 1, b2 - 1, b3 + 1}},
        {"three numbers", {0, b1, b2}},
        {"five numbers", {0, b1, b2, b3, 0}},
        {"a negative length", {0, b1, b2, -1}},
        {"a negative start", {-1, b1, b2, b3}},
        {"a second range past the end", {0, b1, b2, size - b2 + 1}},
        {"a huge length", {0, b1, b2, huge}},
        {"a huge gap", {0, b1, huge, b3}},
        {"a huge first range", {0, huge, huge + 4098, b3}},
        {"lengths that overflow together", {0, b1, INT64_MAX - 10, 100}},
        {"the gap in another object", {0, copyAt, copyAt + (b2 - b1), size - copyAt - (b2 - b1)}},
    };
    SignedFile file(work, pdf, "ranges.pdf");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file.Data().SetByteRange(c.numbers);
        // Each range is refused both when the dictionary's object is known and when it has to be
        // found through the gap.
        for (bool knownObject : {true, false}) {
            auto validator = file.Validate(knownObject);
            EXPECT_EQ(validator->GetStatus(), SignatureValidator::kInvalid);
            EXPECT_EQ(validator->GetStatusReason(), SignatureValidator::kRangeMismatch);
            // A refused range leaves nothing to use: no signed data, revision 0, no statement
            // about later data, and a save that fails without creating its file.
            EXPECT_EQ(validator->GetSignedData().GetLength(), 0);
            EXPECT_EQ(validator->GetRevision().first, 0);
            EXPECT_FALSE(validator->HasDataAfterSignedRange());
            EXPECT_FALSE(validator->SaveSignedRevision(WidePath(work / "never.pdf")));
            EXPECT_FALSE(fs::exists(work / "never.pdf"));
        }
    }

    // The gap holds another signature than the field's.
    file.Data().SetByteRange({0, b1, b2, b3});
    // The true numbers pass again, which shows that the rows above failed for their numbers alone.
    // The status is changed, not plain trusted, because object 6 was appended behind the signed
    // range.
    EXPECT_EQ(file.Validate()->GetStatus(), SignatureValidator::kChangedTrusted);
    // The range is right and the length is that of the real signature, so only comparing the
    // contents with the digits in the gap can tell them apart.
    file.Data().SetContents(CAString(std::string(pdf.signature.size(), '\x30')));
    EXPECT_EQ(file.Validate()->GetStatusReason(), SignatureValidator::kRangeMismatch);
    // No signature at all: empty, or the zeros of a placeholder.
    for (const std::string& none : {std::string(), std::string(2048, '\0')}) {
        file.Data().SetContents(CAString(none));
        auto validator = file.Validate();
        EXPECT_EQ(validator->GetStatus(), SignatureValidator::kInvalid);
        // These contents do not match the gap either, yet the reason is the absence of a
        // signature, so that is decided before the comparison with the gap.
        EXPECT_EQ(validator->GetStatusReason(), SignatureValidator::kNoSignature);
    }
}

namespace {

// A fixture of the SubFilter signed by a caller-made signature over its ranges.
SignedPdf SignWith(const std::string& subFilter, const std::string& extra,
                   const std::function<std::string(const std::string& ranges)>& sign)
{
    SignedPdf pdf;
    // The order matters. The ByteRange is part of the signed bytes, so its numbers are filled in
    // before signing; the signature goes into the gap, outside the ranges, so filling it in last
    // does not change what was signed.
    pdf.bytes = UnsignedFixture(subFilter, extra);
    const std::string ranges = FillByteRange(pdf);
    FillContents(pdf, sign(ranges));
    return pdf;
}

// A DER OCTET STRING of the bytes (up to 65535 of them).
std::string OctetString(const std::string& bytes)
{
    // The tag is followed by the length in its shortest DER form. Below 128 it is one byte; 200
    // bytes give 04 81 C8; the 256 bytes of a signature by a 2048-bit RSA key give 04 82 01 00,
    // high byte first.
    std::string der = "\x04";
    if (bytes.size() < 128) {
        der += static_cast<char>(bytes.size());
    } else if (bytes.size() < 256) {
        der += "\x81";
        der += static_cast<char>(bytes.size());
    } else {
        der += "\x82";
        der += static_cast<char>(bytes.size() >> 8);
        der += static_cast<char>(bytes.size() & 0xff);
    }
    return der + bytes;
}

} // namespace

TEST_F(SignatureTest, TheOtherCommonSignatureKindsVerify)
{
    ScratchFolder work("kinds");
    TestPki& pki = Pki();
    // An RSA identity for the bare RSA kind, trusted as it is.
    const fs::path rsaKey = work / "rsa.key";
    const fs::path rsaCertificate = work / "rsa.pem";
    RunOpenssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", rsaKey.string(), "-out",
                rsaCertificate.string(), "-subj", "/CN=RSA Signer", "-days", "30"});
    const std::string rsaDer = RunOpenssl({"x509", "-in", rsaCertificate.string(), "-outform", "DER"});
    // The RSA certificate is self-signed, so it has to be in the folder itself; the root covers
    // the other two kinds.
    Trust({pki.root.certificate, rsaCertificate});

    auto cms = [&](const std::string& content, bool detached) {
        return CmsSign(work.Path(), pki.rootSigner, content, detached);
    };
    // Gives the digest as 20 raw bytes, not as hex, because those bytes themselves become the
    // signed content.
    auto sha1 = [&](const std::string& bytes) {
        WriteFile(work / "sha1-in.bin", bytes);
        RunOpenssl({"dgst", "-sha1", "-binary", "-out", (work / "sha1.bin").string(),
                    (work / "sha1-in.bin").string()});
        return ReadFile(work / "sha1.bin");
    };
    struct Case
    {
        const char* subFilter;
        std::string extra;
        // Receives the bytes of both ranges joined and returns what goes into Contents. The
        // functions hold references to the test's locals, so they may be called only within this
        // test.
        std::function<std::string(const std::string&)> sign;
    };
    const std::vector<Case> cases = {
        {"ETSI.CAdES.detached", "", [&](const std::string& ranges) { return cms(ranges, true); }},
        {"adbe.pkcs7.sha1", "", [&](const std::string& ranges) { return cms(sha1(ranges), false); }},
        {"adbe.x509.rsa_sha1", "/Cert " + HexString(rsaDer) + " ",
         [&](const std::string& ranges) {
             // This kind is a bare RSA signature over the SHA-1 of the ranges, with no certificate
             // inside. The certificate therefore travels in the dictionary's Cert entry, and the
             // signature is wrapped as an OCTET STRING.
             WriteFile(work / "rsa-in.bin", ranges);
             RunOpenssl({"dgst", "-sha1", "-sign", rsaKey.string(), "-out", (work / "rsa.sig").string(),
                         (work / "rsa-in.bin").string()});
             return OctetString(ReadFile(work / "rsa.sig"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subFilter);
        const SignedPdf pdf = SignWith(c.subFilter, c.extra, c.sign);
        {
            SignedFile file(work, pdf, "kind.pdf");
            auto validator = file.Validate();
            EXPECT_EQ(validator->GetStatus(), SignatureValidator::kTrusted) << validator->GetStatusReason();
            EXPECT_EQ(validator->GetSubFilter().Str(), c.subFilter);
        }
        SignedPdf changed = pdf;
        // The same one-byte change has to be caught by each kind in its own way. With
        // adbe.pkcs7.sha1 the embedded signature stays valid over the digest it carries, so the
        // change shows only when that digest is compared with one taken from the file's ranges.
        changed.bytes = Flipped(pdf.bytes, "[0 0 200 200]", "[0 0 200 201]");
        SignedFile file(work, changed, "kind-changed.pdf");
        auto validator = file.Validate();
        EXPECT_EQ(validator->GetStatus(), SignatureValidator::kInvalid);
        EXPECT_EQ(validator->GetStatusReason(), SignatureValidator::kDoesNotVerify);
    }

    // A kind the validator does not know is named, not reported as a bad signature.
    const SignedPdf unknown =
        SignWith("adbe.made.up", "", [&](const std::string& ranges) { return cms(ranges, true); });
    // The contents are a proper detached signature over the right ranges, so the unknown SubFilter
    // is the only reason to refuse it.
    SignedFile file(work, unknown, "unknown.pdf");
    auto validator = file.Validate();
    EXPECT_EQ(validator->GetStatus(), SignatureValidator::kInvalid);
    EXPECT_EQ(validator->GetStatusReason(), "unsupported signature kind adbe.made.up");
}

TEST_F(SignatureTest, TheSignerCertificateAndSigningTimeComeFromTheSignature)
{
    TestPki& pki = Pki();
    ScratchFolder work("signer");
    // The intermediate travels first: the signer is the certificate the signer information
    // names, not the first one carried.
    SignedFile file(
        work, SignFixture(work.Path(), pki.signer, {pki.intermediate.certificate, pki.root.certificate}));
    auto validator = file.Validate();
    X509Ptr signer = validator->GetSignerCertificate();
    ASSERT_TRUE(signer);
    EXPECT_EQ(CertificateSubject(signer.get()), "CN=Signer Person,O=Zelk Test");
    const CertificateInfo info = validator->GetCertificateInfo();
    EXPECT_EQ(info.texts[CertificateInfo::kDisplayName].ToUtf8(), "Signer Person");
    EXPECT_EQ(
        info.texts[CertificateInfo::kValidFrom],
        FormatCertificateTime(FileTimeFromUtc(*CertificateTimeToUtc(X509_get0_notBefore(signer.get())))));
    EXPECT_FALSE(info.texts[CertificateInfo::kValidTo].ToUtf8().empty());

    // openssl puts the signing time among the signed attributes: it is the time of the run, not
    // the dictionary's M (January 2026).
    const std::optional<std::time_t> signedAt = validator->GetSigningTime();
    ASSERT_TRUE(signedAt);
    // The hour leaves room for a slow run or a small clock difference while still telling the time
    // of the run from a fixed date.
    EXPECT_LT(std::abs(static_cast<double>(*signedAt - std::time(nullptr))), 3600.0);
    // Without it, M: D:20260102030405+01'00' is 02:04:05 UTC.
    EXPECT_EQ(ParsePdfDate("D:20260102030405+01'00'"), std::optional<std::time_t>(1767319445));
    // Parts left out take their lowest value, and a date without an offset is read as UTC: this is
    // 1 January 2026, 00:00:00.
    EXPECT_EQ(ParsePdfDate("D:2026"), std::optional<std::time_t>(1767225600));
    // Month 13 is refused, not carried over into the next year.
    EXPECT_EQ(ParsePdfDate("D:20261302"), std::nullopt);
    EXPECT_EQ(ParsePdfDate("yesterday"), std::nullopt);

    // The viewer hook receives the signer's certificate with its title.
    EXPECT_FALSE(validator->ShowCertificate(nullptr)) << "no viewer installed";
    std::string shownSubject;
    CUString shownTitle;
    // The viewer is set for the whole program and this one writes to locals of the test through
    // references, so it has to be removed before they go out of scope. That happens right after
    // the one call that needs it.
    SetCertificateViewer([&](X509* certificate, const CUString& title, void*) {
        shownSubject = CertificateSubject(certificate);
        shownTitle = title;
        return true;
    });
    EXPECT_TRUE(validator->ShowCertificate(nullptr));
    SetCertificateViewer({});
    EXPECT_EQ(shownSubject, "CN=Signer Person,O=Zelk Test");
    EXPECT_EQ(shownTitle.ToUtf8(), "Certificate Properties");

    // No signature: no certificate, empty texts, nothing shown.
    file.Data().SetContents(CAString());
    // A new validator is needed to see the emptied contents through the changed data.
    auto empty = file.Validate();
    EXPECT_FALSE(empty->GetSignerCertificate());
    EXPECT_TRUE(empty->GetCertificateInfo().texts[CertificateInfo::kDisplayName].ToUtf8().empty());
    EXPECT_FALSE(empty->ShowCertificate(nullptr));
}
