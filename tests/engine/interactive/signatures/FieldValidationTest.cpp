// A signature field's validator as the field and the form make and run it, and the signatures
// of the corpus's signed files as the document loads them: every signed field
// gets a validator at once, and where the ByteRange passes its checks the verdict on the
// signature's integrity is openssl's (cms -verify -noverify over the same ranges).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/signatures/SignatureFormField.h"
#include "engine/interactive/signatures/SignatureValidator.h"
#include "engine/interactive/signatures/TrustStore.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/interactive/signatures/SignedFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/Environment.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Every signature field of the tree below the field, depth first.
void CollectSignatures(FormField& field, std::vector<SignatureFormField*>& out)
{
    if (auto* signature = dynamic_cast<SignatureFormField*>(&field))
        out.push_back(signature);
    for (const auto& kid : field.GetKids())
        CollectSignatures(*kid, out);
}

// Whether openssl verifies the detached signature over the ranges (no chain check).
bool OpensslVerifies(const std::filesystem::path& folder, const std::string& file, const SignatureData& data)
{
    const std::vector<int64_t>& r = data.GetByteRange();
    if (r.size() != 4 || r[0] != 0 || r[1] < 0 || r[2] < r[1] || r[3] < 0 ||
        static_cast<uint64_t>(r[2]) + static_cast<uint64_t>(r[3]) > file.size())
        return false;
    WriteFile(folder / "ranges.bin", file.substr(0, static_cast<size_t>(r[1])) +
                                         file.substr(static_cast<size_t>(r[2]), static_cast<size_t>(r[3])));
    WriteFile(folder / "signature.der", data.GetContents().Str());
    return RunProcess({"openssl", "cms", "-verify", "-noverify", "-binary", "-inform", "DER", "-in",
                       (folder / "signature.der").string(), "-content", (folder / "ranges.bin").string(),
                       "-out", "/dev/null"})
               .exitCode == 0;
}

} // namespace

TEST(CorpusSignatures, LoadedSignaturesAreValidatedAndAgreeWithOpenssl)
{
    // Files whose ByteRange does not describe its signature: refused before the bytes are
    // checked, whatever openssl makes of the bytes the numbers name.
    const std::set<std::string> refusedRanges = {
        "MatthiasValvekens_pyHanko/signature-gap-too-big.pdf",
        "MatthiasValvekens_pyHanko/weird-byterange.pdf",
        "MatthiasValvekens_pyHanko/one-byterange.pdf",
    };
    ScratchFolder folder("corpus-signatures");
    // The anchors and settings are the test's own (none), not the user's.
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").string());
    ScopedEnvironment config("XDG_CONFIG_HOME", (folder / "config").string());
    int checked = 0;
    for (const CorpusFile& entry : CorpusFiles()) {
        if (!entry.HasTag("signed") || entry.HasTag("damaged"))
            continue;
        const std::optional<std::string> password = CorpusFile::Password(entry.userPassword);
        if (!password)
            continue;
        SCOPED_TRACE(entry.file);
        CountingDocument document(*password);
        ASSERT_TRUE(document.Open(CorpusPath(entry)));
        const std::string bytes = ReadFile(CorpusPath(entry));
        std::vector<SignatureFormField*> fields;
        if (AcroForm* form = document.GetAcroForm())
            for (const auto& root : form->GetRootFields())
                CollectSignatures(*root, fields);
        for (SignatureFormField* field : fields) {
            SCOPED_TRACE(field->GetDisplayName().ToUtf8());
            SignatureValidator* validator = field->GetSignatureValidator();
            EXPECT_EQ(validator != nullptr, field->IsSigned());
            if (!validator)
                continue;
            const int32_t status = validator->GetStatus();
            const std::string reason = validator->GetStatusReason();
            if (reason == SignatureValidator::kRangeMismatch) {
                EXPECT_EQ(refusedRanges.count(entry.file), 1u);
                continue;
            }
            EXPECT_EQ(refusedRanges.count(entry.file), 0u) << reason;
            const auto kind = SignatureMessage::KindOf(validator->GetSubFilter().View());
            if (kind != SignatureMessage::Kind::DetachedPkcs7)
                continue;
            EXPECT_EQ(status != SignatureValidator::kInvalid,
                      OpensslVerifies(folder.Path(), bytes, field->GetSignatureData()))
                << status << " " << reason;
            ++checked;
        }
    }
    EXPECT_GE(checked, 10);
}

TEST(FieldValidation, AFieldIsValidatedWhenLoadedWhenGivenDataAndWhenTheFormAsks)
{
    ScratchFolder folder("field-validation");
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").string());
    ScopedEnvironment config("XDG_CONFIG_HOME", (folder / "config").string());
    TestPki pki(folder / "pki");
    const fs::path anchors = folder / "data" / "Ostvik" / TrustStore::kFolderName;
    fs::create_directories(anchors);
    fs::copy_file(pki.root.certificate, anchors / "root.pem");
    const SignedPdf pdf = SignFixture(folder.Path(), pki.rootSigner);
    WriteFile(folder / "signed.pdf", pdf.bytes);

    CountingDocument document;
    ASSERT_TRUE(document.Open(folder / "signed.pdf"));
    AcroForm* form = document.GetAcroForm();
    ASSERT_NE(form, nullptr);
    auto* field = dynamic_cast<SignatureFormField*>(form->FindField(CAString("Approval")).get());
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->GetSignatureValidator(), nullptr);
    EXPECT_EQ(field->GetSignatureValidator()->GetStatus(), SignatureValidator::kTrusted);

    // The form validates again against the anchors of now.
    fs::remove_all(anchors);
    form->ValidateSignatures();
    EXPECT_EQ(field->GetSignatureValidator()->GetStatus(), SignatureValidator::kUntrusted);

    // New data gets a new validator, validated at once: another signature does not match the gap.
    const SignatureData signedData = field->GetSignatureData();
    SignatureData other = signedData;
    other.SetContents(CAString(std::string(64, '\x30')));
    field->SetSignatureData(other);
    ASSERT_NE(field->GetSignatureValidator(), nullptr);
    EXPECT_EQ(field->GetSignatureValidator()->GetStatus(), SignatureValidator::kInvalid);
    EXPECT_EQ(field->GetSignatureValidator()->GetStatusReason(), SignatureValidator::kRangeMismatch);
    field->SetSignatureData(signedData);
    EXPECT_EQ(field->GetSignatureValidator()->GetStatus(), SignatureValidator::kUntrusted);
    // Data that holds no signature (a placeholder) has no validator.
    field->SetSignatureData(SignatureData::Placeholder());
    EXPECT_EQ(field->GetSignatureValidator(), nullptr);
}

TEST(FieldValidation, OpeningValidatesNothingAndFieldsOfOneSignatureShareOneValidation)
{
    ScratchFolder folder("field-validation-shared");
    ScopedEnvironment data("XDG_DATA_HOME", (folder / "data").string());
    ScopedEnvironment config("XDG_CONFIG_HOME", (folder / "config").string());
    TestPki pki(folder / "pki");
    const SignedPdf pdf = SignFixture(folder.Path(), pki.rootSigner, {}, "adbe.pkcs7.detached", 5);
    WriteFile(folder / "signed.pdf", pdf.bytes);

    CountingDocument document;
    ASSERT_TRUE(document.Open(folder / "signed.pdf"));
    AcroForm* form = document.GetAcroForm();
    ASSERT_NE(form, nullptr);
    std::vector<SignatureFormField*> fields;
    for (const std::shared_ptr<FormField>& root : form->GetRootFields())
        CollectSignatures(*root, fields);
    ASSERT_EQ(fields.size(), 5u);
    SignatureValidator* shared = fields.front()->GetSignatureValidator();
    ASSERT_NE(shared, nullptr);
    for (SignatureFormField* field : fields)
        EXPECT_EQ(field->GetSignatureValidator(), shared) << field->GetDisplayName().ToUtf8();
    EXPECT_EQ(shared->GetValidationCount(), 0);

    // Asked through every field, as the verify command and the signature icons ask: one validation.
    for (SignatureFormField* field : fields) {
        EXPECT_EQ(field->GetSignatureValidator()->GetStatus(), SignatureValidator::kUntrusted);
        EXPECT_EQ(field->GetSignatureValidator()->GetRevision(), std::make_pair(1, 1));
    }
    EXPECT_EQ(shared->GetValidationCount(), 1);
    // The form validating again does so once more, not once a field.
    form->ValidateSignatures();
    EXPECT_EQ(shared->GetValidationCount(), 2);
}
