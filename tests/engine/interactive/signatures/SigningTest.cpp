// Signing documents as the program does, checked by the peers: pdfsig verifies the signature,
// qpdf reads the file, openssl verifies the PKCS#7 data over the signed ranges and the chain.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/document/structure/PDF_File_Info.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/signatures/DigitalId.h"
#include "engine/interactive/signatures/DocumentSigning.h"
#include "engine/interactive/signatures/SignatureFormField.h"
#include "engine/interactive/widgets/SignatureWidgetAnnotation.h"
#include "engine/objects/base/Exceptions.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/engine/interactive/signatures/SigningFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The request names an existing field and leaves the page index and rectangle at their defaults;
// the tests that want a new field fill in a request of their own. The tick in the reason lies
// outside PDFDocEncoding, so the text has to be written as Unicode to come back unchanged.
SigningResult Sign(CountingDocument& document, const DigitalId& id, const char* field,
                   const std::filesystem::path& target)
{
    SigningRequest request;
    request.fieldName = CAString(field);
    request.reason = CUString(u"Approved \u2713");
    request.location = CUString(u"Z\u00fcrich");
    return SignDocument(document, id, request, WidePath(target));
}

// Gives null both when the form has no field of that name and when the field is of another kind.
// The document must have a form, because the pointer is followed unchecked.
std::shared_ptr<SignatureFormField> Field(Document& document, const char* name)
{
    return std::dynamic_pointer_cast<SignatureFormField>(document.GetAcroForm()->FindField(CAString(name)));
}

std::string Hex(const std::string& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    // Bytes are taken as unsigned so that values from 0x80 up do not turn into negative indexes:
    // 0xa7 gives 10 and 7, hence "a7".
    for (unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 15];
    }
    return hex;
}

// Checks a file signed with the ID issued by the test root, the signature made last covering
// the whole file: the placeholder texts, pdfsig, qpdf and openssl over the signed ranges.
void ExpectSignedWhole(const std::filesystem::path& path, const std::vector<int64_t>& byteRange,
                       const std::string& der)
{
    const std::string bytes = ReadFile(path);
    const int64_t n = static_cast<int64_t>(bytes.size());
    ASSERT_EQ(byteRange.size(), 4u);
    // c is the offset of the "<" that opens Contents. The gap left out of the signed ranges is
    // 4096 hex digits plus the two angle brackets, 4098 bytes. With n = 10000 and c = 3000 the
    // range must read 0 3000 7098 2902.
    const int64_t c = byteRange[1];
    EXPECT_EQ(byteRange[0], 0);
    EXPECT_EQ(byteRange[2], c + 4098);
    EXPECT_EQ(byteRange[3], n - c - 4098);
    // These bounds come before the cuts below: substr throws when its start lies beyond the end of
    // the string.
    ASSERT_GT(c, 0);
    ASSERT_LE(c + 4098, n);
    // Contents: the DER in lower-case hex, the rest of the 4096 digits "0".
    ASSERT_FALSE(der.empty());
    // Two digits a byte make 2048 bytes the most that 4096 digits hold. Checking it first also
    // keeps the unsigned 4096 - 2 * size from wrapping round. A DER of 1500 bytes takes 3000
    // digits and leaves 1096 zeros.
    ASSERT_LE(der.size(), 2048u);
    EXPECT_EQ(bytes.substr(static_cast<size_t>(c), 4098),
              "<" + Hex(der) + std::string(4096 - 2 * der.size(), '0') + ">");
    // ByteRange: the four numbers, blanks up to 255 characters, between the brackets.
    std::string text =
        "0 " + std::to_string(c) + " " + std::to_string(c + 4098) + " " + std::to_string(n - c - 4098);
    // The fixed width lets the numbers vary in length without moving the bytes whose offsets they
    // state. One match is expected even in a file signed twice, since the earlier signature has
    // other offsets.
    text.resize(255, ' ');
    EXPECT_EQ(Occurrences(bytes, "/ByteRange[" + text + "]"), 1u);

    const std::string pdfsig = PdfSig(path);
    EXPECT_NE(pdfsig.find("Signature is Valid."), std::string::npos) << pdfsig;
    EXPECT_NE(pdfsig.find("Total document signed"), std::string::npos) << pdfsig;
    EXPECT_EQ(QpdfCheckFailure(path), "");

    ScratchFolder scratch("cms");
    const std::filesystem::path ranges = scratch / "ranges.bin";
    const std::filesystem::path signature = scratch / "signature.der";
    // The signature is detached, so openssl needs the signed content as a file: the two ranges
    // joined, with the Contents string and its brackets cut out.
    WriteFile(ranges, bytes.substr(0, static_cast<size_t>(c)) + bytes.substr(static_cast<size_t>(c + 4098)));
    WriteFile(signature, der);
    // -binary stops openssl from converting line endings in the content, which would change the
    // digest. The verified content goes to /dev/null because just the exit code matters here.
    const std::vector<std::string> verify{"openssl",  "cms",           "-verify", "-binary",
                                          "-inform",  "DER",           "-in",     signature.string(),
                                          "-content", ranges.string(), "-out",    "/dev/null"};
    std::vector<std::string> noChain = verify;
    // -noverify leaves out the signer's certificate chain, so a failure here points at the
    // signature or the signed bytes, and a failure of the next run alone points at the chain.
    noChain.push_back("-noverify");
    const ProcessResult unchained = RunProcess(noChain, 60);
    EXPECT_EQ(unchained.exitCode, 0) << unchained.errorOutput;
    std::vector<std::string> chained = verify;
    // The test root is given as the trust anchor. -purpose any replaces openssl's default test
    // that the certificate is meant for S/MIME signing.
    chained.insert(chained.end(), {"-CAfile", Ids().root.string(), "-purpose", "any"});
    const ProcessResult chain = RunProcess(chained, 60);
    EXPECT_EQ(chain.exitCode, 0) << chain.errorOutput;
    const ProcessResult printed =
        RunProcess({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", signature.string()}, 60);
    EXPECT_NE(printed.output.find("sha256"), std::string::npos);
    // A byte changed inside the signed ranges no longer verifies.
    std::string tampered =
        bytes.substr(0, static_cast<size_t>(c)) + bytes.substr(static_cast<size_t>(c + 4098));
    // Flipping one bit is enough to change the digest. The file is rewritten under the same name
    // so that noChain can run again as it stands; its failure shows that the successful runs
    // really depended on the content.
    tampered[10] ^= 1;
    WriteFile(ranges, tampered);
    EXPECT_NE(RunProcess(noChain, 60).exitCode, 0);
}

// The SigFlags of the file's form as qpdf reads it; -1 when the form has none.
int PeerSigFlags(const std::filesystem::path& path, const std::string& password = "")
{
    std::vector<std::string> command{"qpdf", "--json", "--json-key=qpdf"};
    if (!password.empty())
        command.push_back("--password=" + password);
    // The path goes last, after the optional password.
    command.push_back(path.string());
    const ProcessResult json = RunProcess(command, 60);
    std::smatch match;
    // match keeps iterators into json.output, so the process result has to stay in a local
    // variable until the number is converted. An output without the key, such as that of a failed
    // qpdf run, also ends in -1.
    if (!std::regex_search(json.output, match, std::regex(R"("/SigFlags": (-?\d+))")))
        return -1;
    return std::stoi(match[1]);
}

} // namespace

TEST(DigitalId, ReadsPkcs12FilesAndSaysWhyNot)
{
    const TestIds& ids = Ids();
    // If the test IDs could not be made, stop here with their error; otherwise every row below
    // would fail with a misleading message.
    ASSERT_EQ(ids.error, "");
    struct Case
    {
        const char* name;
        std::filesystem::path path;
        std::string password;
        std::string error;       // empty: read
        const char16_t* display; // the display name when read
    };
    // Each row is one file and password with the exact error text expected. Rows that fail give no
    // display name, as there is no ID to ask for it. The two wrong passwords differ: one is a
    // wrong word, the other is empty.
    const std::vector<Case> cases = {
        {"today's ciphers", ids.signer, kIdPassword, "", u"Test Signer"},
        {"legacy ciphers", ids.legacy, kIdPassword, "", u"Test Signer"},
        {"organisation only", ids.orgOnly, kIdPassword, "", u"Org Only"},
        {"wrong password", ids.signer, "guess", "cannot read the digital ID: wrong password", nullptr},
        {"wrong password, legacy", ids.legacy, "", "cannot read the digital ID: wrong password", nullptr},
        {"no key", ids.noKey, kIdPassword, "cannot read the digital ID: it holds no private key", nullptr},
        {"not PKCS#12", ids.notP12, kIdPassword, "cannot read the digital ID: the file is not a PKCS#12 file",
         nullptr},
        {"no file", ids.folder / "missing.p12", kIdPassword,
         "cannot read the digital ID: the file cannot be opened", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // LoadPkcs12 empties the string it is handed, so each row passes a copy and the constant
        // table keeps its own. The emptiness is checked for failed readings as well as successful
        // ones.
        std::string password = c.password;
        std::string error;
        auto id = DigitalId::LoadPkcs12(WidePath(c.path), password, error);
        // The password does not outlive the reading.
        EXPECT_TRUE(password.empty());
        EXPECT_EQ(error, c.error);
        // An ID and an error exclude each other: a reading gives one or the other.
        EXPECT_EQ(id != nullptr, c.error.empty());
        if (id) {
            EXPECT_EQ(id->GetDisplayName(), CUString(c.display));
            EXPECT_NE(id->GetCertificate(), nullptr);
            EXPECT_NE(id->GetKey(), nullptr);
        }
    }
    // The friendly name is distinct from the display name: the same file gives "Test Signer" for
    // the one and "Test ID" for the other.
    EXPECT_EQ(LoadId(ids.signer)->GetFriendlyName(), CUString(u"Test ID"));
}

// The signing sequence, and a second signature appended to the signed file.
TEST(Signing, SignsAFieldThenASecondOneAsAnUpdate)
{
    ASSERT_EQ(Ids().error, "");
    ScratchFolder folder("signing");
    const std::filesystem::path in = folder / "in.pdf";
    WriteFile(in, UnsignedPdf());
    auto id = LoadId(Ids().signer);
    ASSERT_TRUE(id);

    const std::filesystem::path once = folder / "once.pdf";
    CountingDocument document;
    ASSERT_TRUE(document.Open(in));
    // The signed copy goes to another path, so in.pdf stays the unsigned source while the open
    // document takes on the signature.
    const SigningResult first = Sign(document, *id, "approval", once);
    ASSERT_TRUE(first.isSigned) << first.error;
    EXPECT_EQ(first.fieldName, CUString(u"approval"));
    auto field = Field(document, "approval");
    ASSERT_TRUE(field);
    EXPECT_TRUE(field->IsSigned());
    // This is the signature as held by the document that has just signed, whose Contents are the
    // bare DER. The checks of the reread file below compare against it.
    const SignatureData data = field->GetSignatureData();
    EXPECT_EQ(data.GetByteRange(), first.byteRange);
    EXPECT_EQ(data.GetName(), CUString(u"Test Signer"));
    ExpectSignedWhole(once, first.byteRange, data.GetContents().Str());
    const std::string pdfsig = PdfSig(once);
    EXPECT_NE(pdfsig.find("Signer Certificate Common Name: Test Signer"), std::string::npos) << pdfsig;
    EXPECT_NE(pdfsig.find("SHA-256"), std::string::npos) << pdfsig;

    // The file read back holds the signature as written.
    CountingDocument reread;
    ASSERT_TRUE(reread.Open(once));
    auto readField = Field(reread, "approval");
    ASSERT_TRUE(readField && readField->IsSigned());
    // 3 is 1 (signatures exist) plus 2 (append only). The engine's own reading is checked here and
    // qpdf's next, so an error shared by the engine's writer and reader would still show.
    EXPECT_EQ(reread.GetAcroForm()->GetSignatureFlags(), 3);
    EXPECT_EQ(PeerSigFlags(once), 3);
    // Read back, the signature fills its placeholder: the DER, then zero bytes.
    const std::string der = data.GetContents().Str();
    // The 4096 digits decode to 2048 bytes, so the filler digits "0" come back as zero bytes: a
    // DER of 1500 bytes is followed by 548 of them.
    EXPECT_EQ(readField->GetSignatureData().GetContents().Str(), der + std::string(2048 - der.size(), '\0'));
    EXPECT_EQ(readField->GetSignatureData().GetByteRange(), first.byteRange);
    EXPECT_EQ(readField->GetSignatureData().GetReason(), CUString(u"Approved \u2713"));
    EXPECT_EQ(readField->GetSignatureData().GetLocation(), CUString(u"Z\u00fcrich"));
    EXPECT_EQ(readField->GetSignatureData().GetM(), data.GetM());
    // The time has 14 digits, then a signed offset with an apostrophe between its hours and
    // minutes. A time ending in Z, or with a second apostrophe, would not match.
    EXPECT_TRUE(std::regex_match(data.GetM().Str(), std::regex(R"(D:\d{14}[+-]\d\d'\d\d')")));

    // A signed document is saved as an update: the signed bytes stay, the signature stays valid.
    const std::string signedBytes = ReadFile(once);
    reread.GetFileInfo()->SetTitle(CUString(u"Changed after signing"));
    // A new field is added besides the title, so the update has to carry a changed form as well as
    // changed document information.
    reread.GetAcroForm()->CreateTextField(nullptr, 0);
    const std::filesystem::path changed = folder / "changed.pdf";
    ASSERT_EQ(reread.Save(WidePath(changed), DocumentInfoDefaults{}), Document::kSaved);
    const std::string changedBytes = ReadFile(changed);
    ASSERT_GT(changedBytes.size(), signedBytes.size());
    // The old file must be a byte-for-byte prefix of the new one. Any rewriting or shifting of
    // those bytes would break the ranges that the first signature covers.
    EXPECT_EQ(changedBytes.substr(0, signedBytes.size()), signedBytes);
    EXPECT_EQ(QpdfCheckFailure(changed), "");
    const std::string afterChange = PdfSig(changed);
    EXPECT_NE(afterChange.find("Signature is Valid."), std::string::npos) << afterChange;
    // The appended bytes lie beyond the end of the first signature's range, so pdfsig must still
    // call it valid but no longer say that it covers the total document.
    EXPECT_EQ(afterChange.find("Total document signed"), std::string::npos) << afterChange;
    // The two negatives together ask that the new title is found in what pdfinfo prints.
    EXPECT_EQ(RunProcess({"pdfinfo", changed.string()}, 60).output.find("Changed after signing") ==
                  std::string::npos,
              false);

    // The second field of the changed file: both signatures valid, the second over everything.
    const std::filesystem::path twice = folder / "twice.pdf";
    // reread was opened from once.pdf and then saved as changed.pdf. Signing it now must continue
    // from the changed file, which the prefix check below confirms: an update placed after the
    // bytes of once.pdf would fail there.
    const SigningResult second = Sign(reread, *id, "second", twice);
    ASSERT_TRUE(second.isSigned) << second.error;
    const std::string twiceBytes = ReadFile(twice);
    EXPECT_EQ(twiceBytes.substr(0, changedBytes.size()), changedBytes);
    ExpectSignedWhole(twice, second.byteRange,
                      Field(reread, "second")->GetSignatureData().GetContents().Str());
    const std::string both = PdfSig(twice);
    // Signing adds bytes after the first signature's range too, so two signatures are valid but
    // just one can cover the total document.
    EXPECT_EQ(Occurrences(both, "Signature is Valid."), 2u) << both;
    EXPECT_EQ(Occurrences(both, "Total document signed"), 1u) << both;
    EXPECT_LT(both.find("approval"), both.find("second")) << both;
    // The second signature is the one over the whole document.
    EXPECT_GT(both.find("Total document signed"), both.find("Signature #2")) << both;
}

// Failures leave the target as it was and no scratch file beside it; the field keeps no
// half-made signature and signs afterwards.
TEST(Signing, FailuresLeaveTheTargetAlone)
{
    ASSERT_EQ(Ids().error, "");
    ScratchFolder folder("signing-failures");
    const std::filesystem::path in = folder / "in.pdf";
    WriteFile(in, UnsignedPdf());
    const std::filesystem::path target = folder / "target.pdf";
    // The target exists beforehand with text that is no PDF, so that truncating, replacing or
    // deleting it would show.
    WriteFile(target, "the user's own file");
    auto big = LoadId(Ids().big);
    auto id = LoadId(Ids().signer);
    ASSERT_TRUE(big && id);

    CountingDocument document;
    ASSERT_TRUE(document.Open(in));
    // This try gets as far as a finished signature, which then turns out larger than the 2048
    // bytes reserved. The next one fails earlier, at looking up the field.
    const SigningResult tooBig = Sign(document, *big, "approval", target);
    EXPECT_FALSE(tooBig.isSigned);
    // The actual size is left open because it depends on the key and the certificates, while the
    // limit and the wording are fixed.
    EXPECT_TRUE(std::regex_match(
        tooBig.error,
        std::regex(R"(the signature does not fit its placeholder \((\d+) bytes, at most 2048\))")))
        << tooBig.error;
    const SigningResult noField = Sign(document, *id, "nothing", target);
    EXPECT_EQ(noField.error, "no signature field nothing");
    EXPECT_EQ(ReadFile(target), "the user's own file");
    // Comparing the whole listing catches a leftover under whatever name it was given.
    EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"in.pdf", "target.pdf"}));
    auto field = Field(document, "approval");
    // field was fetched after the failures and is kept for the successful signing below, which
    // must fill in this same object.
    EXPECT_FALSE(field->IsSigned());
    EXPECT_TRUE(field->GetSignatureData().GetContents().IsEmpty());

    // The same document signs with a key that fits, and the failed try left nothing in it.
    const SigningResult signedNow = Sign(document, *id, "approval", target);
    ASSERT_TRUE(signedNow.isSigned) << signedNow.error;
    // A signature dictionary left over from the oversized try would be written as well and make
    // the count two.
    EXPECT_EQ(Occurrences(ReadFile(target), "/Type/Sig"), 1u);
    ExpectSignedWhole(target, signedNow.byteRange, field->GetSignatureData().GetContents().Str());

    const std::string signedBytes = ReadFile(target);
    // A field signs once. The refusal must come before the target is touched, as it now holds the
    // valid signed file.
    const SigningResult again = Sign(document, *id, "approval", target);
    EXPECT_EQ(again.error, "the field approval is already signed");
    EXPECT_EQ(ReadFile(target), signedBytes);
    EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"in.pdf", "target.pdf"}));
}

// A new field on a page whose signing fails leaves the document as it was: no field, the page's
// Annots as before, the form's flags unchanged; signed, the file says it holds signatures and
// takes only appended changes (SigFlags 3).
TEST(Signing, ANewFieldThatFailsToSignIsTakenBackOut)
{
    ASSERT_EQ(Ids().error, "");
    ScratchFolder folder("signing-new-field");
    const std::filesystem::path in = folder / "in.pdf";
    WriteFile(in, UnsignedPdf());
    auto big = LoadId(Ids().big);
    auto id = LoadId(Ids().signer);
    ASSERT_TRUE(big && id);

    CountingDocument document;
    ASSERT_TRUE(document.Open(in));
    // The form is held by reference through the failed and the successful signing, so the counts
    // below are about one and the same object.
    AcroForm& form = *document.GetAcroForm();
    const size_t roots = form.GetRootFields().size();
    SigningRequest request;
    // With no field name, a page index and a rectangle ask for a new field on that page. Here it
    // is 200 wide and 60 high.
    request.pageIndex = 0;
    request.rect = {72, 300, 272, 360};
    const std::filesystem::path target = folder / "signed.pdf";
    const SigningResult failed = SignDocument(document, *big, request, WidePath(target));
    ASSERT_FALSE(failed.isSigned);
    EXPECT_EQ(form.GetRootFields().size(), roots);
    EXPECT_EQ(form.GetSignatureFlags(), 0);
    EXPECT_FALSE(std::filesystem::exists(target));

    // Saved now, the document holds what it held: two fields, two widgets on the page.
    const std::filesystem::path plain = folder / "plain.pdf";
    ASSERT_EQ(document.Save(WidePath(plain), DocumentInfoDefaults{}), Document::kSaved);
    const ProcessResult json = RunProcess({"qpdf", "--json", "--json-key=acroform", plain.string()}, 60);
    EXPECT_EQ(Occurrences(json.output, "\"fieldtype\": \"/Sig\""), 2u) << json.output;
    EXPECT_EQ(Occurrences(json.output, "\"pageposfrom1\": 1"), 2u) << json.output;
    // In memory the flags read 0, but the saved file must not have the entry at all: PeerSigFlags
    // would return 0, not -1, for a written zero.
    EXPECT_EQ(PeerSigFlags(plain), -1);

    // The same request is used again, so the failed try must not have used up its name or its
    // place on the page.
    const SigningResult signedNow = SignDocument(document, *id, request, WidePath(target));
    ASSERT_TRUE(signedNow.isSigned) << signedNow.error;
    EXPECT_EQ(form.GetRootFields().size(), roots + 1);
    CountingDocument reread;
    ASSERT_TRUE(reread.Open(target));
    EXPECT_EQ(reread.GetAcroForm()->GetSignatureFlags(), 3);
    EXPECT_EQ(PeerSigFlags(target), 3);
    // Read back, the page's widget is a signature widget that reaches its field's validator.
    ASSERT_NE(reread.GetPage(0), nullptr);
    std::shared_ptr<SignatureFormField> made;
    // The request gave no name, so the field is looked up by the one that signing reported.
    for (const auto& root : reread.GetAcroForm()->GetRootFields())
        if (root->GetDisplayName() == signedNow.fieldName)
            made = std::dynamic_pointer_cast<SignatureFormField>(root);
    ASSERT_TRUE(made);
    ASSERT_EQ(made->GetWidgets().size(), 1u);
    auto widget = std::dynamic_pointer_cast<SignatureWidgetAnnotation>(made->GetWidgets().front());
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->GetSignatureValidator(), made->GetSignatureValidator());
    // Two null validators would pass the comparison above, hence the separate check.
    EXPECT_NE(widget->GetSignatureValidator(), nullptr);
    EXPECT_NE(widget->GetAppearanceStream(), nullptr);
    const std::string pdfsig = PdfSig(target);
    EXPECT_EQ(Occurrences(pdfsig, "Signature is Valid."), 1u) << pdfsig;
}

// A document without a form gains one when a new field on its page is signed; the form says it
// holds signatures and takes only appended changes.
TEST(Signing, ADocumentWithoutAFormSignsANewFieldOnItsPage)
{
    ASSERT_EQ(Ids().error, "");
    ScratchFolder folder("signing-no-form");
    PdfBuilder pdf;
    // The catalog has no AcroForm entry, so signing has to create the form, the field and the
    // widget together.
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
                     " /Resources << /Font << /F1 5 0 R >> >> >>");
    pdf.SetStream(4, "", "BT /F1 24 Tf 72 700 Td (No form here) Tj ET");
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const std::filesystem::path in = folder / "in.pdf";
    WriteFile(in, pdf.Build("/Root 1 0 R"));
    auto id = LoadId(Ids().signer);
    ASSERT_TRUE(id);

    CountingDocument document;
    ASSERT_TRUE(document.Open(in));
    SigningRequest request;
    request.pageIndex = 0;
    request.rect = {72, 500, 272, 560};
    const std::filesystem::path target = folder / "signed.pdf";
    const SigningResult result = SignDocument(document, *id, request, WidePath(target));
    ASSERT_TRUE(result.isSigned) << result.error;
    // With no name requested, the field gets a generated one, numbered from 0 in a document that
    // has no fields yet.
    EXPECT_EQ(result.fieldName, CUString(u"signature0"));
    // The form is looked up after signing, because there was none to ask before.
    ExpectSignedWhole(target, result.byteRange,
                      Field(document, "signature0")->GetSignatureData().GetContents().Str());
    EXPECT_EQ(PeerSigFlags(target), 3);
    const ProcessResult json = RunProcess({"qpdf", "--json", "--json-key=acroform", target.string()}, 60);
    EXPECT_EQ(Occurrences(json.output, "\"fullname\": \"signature0\""), 1u) << json.output;
    EXPECT_EQ(Occurrences(json.output, "\"pageposfrom1\": 1"), 1u) << json.output;
}

// Failed signings of a signed document leave nothing for its next save to append: no signature
// dictionary, no field or widget of a new field; the signature it held stays valid.
TEST(Signing, FailedSigningsOfASignedDocumentLeaveNothingToAppend)
{
    ASSERT_EQ(Ids().error, "");
    ScratchFolder folder("signing-failed-update");
    const std::filesystem::path in = folder / "in.pdf";
    WriteFile(in, UnsignedPdf());
    auto id = LoadId(Ids().signer);
    auto big = LoadId(Ids().big);
    ASSERT_TRUE(id && big);
    const std::filesystem::path once = folder / "once.pdf";
    {
        // The document that signs goes out of scope before the file is opened again, so the rest
        // of the test starts from what was written and not from objects in memory.
        CountingDocument document;
        ASSERT_TRUE(document.Open(in));
        ASSERT_TRUE(Sign(document, *id, "approval", once).isSigned);
    }
    const std::string signedBytes = ReadFile(once);

    CountingDocument document;
    ASSERT_TRUE(document.Open(once));
    const std::filesystem::path target = folder / "target.pdf";
    // Two kinds of failure follow each other on one document: signing an existing field, then
    // signing a field that has to be made first. Each could leave different objects behind.
    EXPECT_FALSE(Sign(document, *big, "second", target).isSigned);
    SigningRequest request;
    request.pageIndex = 0;
    request.rect = {72, 300, 272, 360};
    EXPECT_FALSE(SignDocument(document, *big, request, WidePath(target)).isSigned);
    EXPECT_FALSE(std::filesystem::exists(target));

    // Changing the title gives the save something to append; without a change there might be no
    // update to examine.
    document.GetFileInfo()->SetTitle(CUString(u"Saved after failed signings"));
    const std::filesystem::path saved = folder / "saved.pdf";
    ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    const std::string bytes = ReadFile(saved);
    ASSERT_GT(bytes.size(), signedBytes.size());
    EXPECT_EQ(bytes.substr(0, signedBytes.size()), signedBytes);
    // The search is limited to the appended part, since the earlier bytes rightly hold the
    // dictionary of the first signature.
    const std::string update = bytes.substr(signedBytes.size());
    EXPECT_EQ(Occurrences(update, "/Type/Sig"), 0u) << update;
    // Generated field names start with "signature", so this would find the name of a new field,
    // such as (signature0, written as a literal string.
    EXPECT_EQ(Occurrences(update, "(signature"), 0u) << update;
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    const std::string pdfsig = PdfSig(saved);
    EXPECT_EQ(Occurrences(pdfsig, "Signature is Valid."), 1u) << pdfsig;
    EXPECT_EQ(PeerSigFlags(saved), 3);
    const ProcessResult json = RunProcess({"qpdf", "--json", "--json-key=acroform", saved.string()}, 60);
    // Two fields remain, the signed "approval" and the empty "second". A third would be the new
    // field that failed to sign.
    EXPECT_EQ(Occurrences(json.output, "\"fieldtype\": \"/Sig\""), 2u) << json.output;
}

// Each document's save keeps its own placeholder offsets: two signing at once both verify.
TEST(Signing, TwoDocumentsSignAtOnce)
{
    ASSERT_EQ(Ids().error, "");
    ScratchFolder folder("signing-threads");
    // Files of different lengths put the placeholders at different offsets.
    const std::filesystem::path inA = folder / "a.pdf";
    const std::filesystem::path inB = folder / "b.pdf";
    WriteFile(inA, UnsignedPdf());
    WriteFile(inB, UnsignedPdf(3000));
    auto id = LoadId(Ids().signer);
    ASSERT_TRUE(id);
    // Each thread writes to its own element, so the results need no lock. The ID is shared between
    // both threads.
    SigningResult results[2];
    const std::filesystem::path outs[2] = {folder / "a-signed.pdf", folder / "b-signed.pdf"};
    {
        // The vector's end joins the threads, so both results are complete once the inner block
        // closes.
        std::vector<std::jthread> threads;
        // i is captured by value because the loop goes on changing it while the threads run; the
        // arrays and the ID are captured by reference and outlive the block.
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([&, i] {
                // An exception that left the thread's function would end the whole test program,
                // so it is turned into the error text that the assertion below prints.
                try {
                    CountingDocument document;
                    if (document.Open(i == 0 ? inA : inB))
                        results[i] = Sign(document, *id, i == 0 ? "approval" : "second", outs[i]);
                } catch (const CZelk_Exception& error) {
                    results[i].error = error.GetText().Str();
                }
            });
    }
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(results[i].isSigned) << results[i].error;
        const std::string pdfsig = PdfSig(outs[i]);
        EXPECT_NE(pdfsig.find("Signature is Valid."), std::string::npos) << pdfsig;
        EXPECT_NE(pdfsig.find("Total document signed"), std::string::npos) << pdfsig;
    }
    // If both placeholders lay at the same offset, offsets mixed up between the two saves could go
    // unnoticed.
    EXPECT_NE(results[0].byteRange[1], results[1].byteRange[1]);
}

// A field without a signature gains no V; a read placeholder range signs nothing.
TEST(Signing, UnsignedFieldsStayUnsigned)
{
    ScratchFolder folder("signing-unsigned");
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [21 0 R] >> >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [21 0 R] >>");
    // The field does have a V, but its dictionary signs nothing: Contents is a single zero byte
    // and the ranges are all empty. It must therefore count as unsigned.
    pdf.SetObject(21, "<< /FT /Sig /T (half) /Subtype /Widget /Rect [0 0 10 10] /P 3 0 R /V 22 0 R >>");
    pdf.SetObject(22, "<< /Type /Sig /Filter /Adobe.PPKLite /Contents <00> /ByteRange [0 0 0 0] >>");
    const std::filesystem::path in = folder / "in.pdf";
    WriteFile(in, pdf.Build("/Root 1 0 R"));
    CountingDocument document;
    ASSERT_TRUE(document.Open(in));
    EXPECT_FALSE(document.GetAcroForm()->HasSignedFields());
    // The added text field gives the save a change to write, without touching the signature field.
    document.GetAcroForm()->CreateTextField(nullptr, 0);
    const std::filesystem::path out = folder / "out.pdf";
    ASSERT_EQ(document.Save(WidePath(out), DocumentInfoDefaults{}), Document::kSaved);
    const std::string bytes = ReadFile(out);
    // The source has a blank before the bracket and the text sought has none, so a match shows the
    // range as the engine wrote it, with its four zeros kept.
    EXPECT_NE(bytes.find("/ByteRange[0 0 0 0]"), std::string::npos);
    EXPECT_EQ(QpdfCheckFailure(out), "");

    // The encrypted pyHanko file: its empty signature field is written without V, and signing it
    // writes the signature dictionary unencrypted under the file's key.
    const std::filesystem::path rc4 =
        std::filesystem::path(ZELK_CORPUS_DIR) / "MatthiasValvekens_pyHanko/minimal-with-field-rc4.pdf";
    CountingDocument encrypted("usersecret");
    ASSERT_TRUE(encrypted.Open(rc4));
    // Again an unrelated change before saving, this time in an encrypted document.
    encrypted.GetAcroForm()->CreateTextField(nullptr, 0);
    const std::filesystem::path resaved = folder / "rc4.pdf";
    ASSERT_EQ(encrypted.Save(WidePath(resaved), DocumentInfoDefaults{}), Document::kSaved);
    const ProcessResult fields =
        RunProcess({"qpdf", "--password=usersecret", "--json", "--json-key=acroform", resaved.string()}, 60);
    EXPECT_NE(fields.output.find("/Sig"), std::string::npos) << fields.output;
    EXPECT_EQ(PdfSig(resaved).find("Signature #1"), std::string::npos);
    ASSERT_EQ(Ids().error, "");
    auto id = LoadId(Ids().signer);
    const std::vector<std::shared_ptr<FormField>>& roots = encrypted.GetAcroForm()->GetRootFields();
    // The field is picked by its kind, so the test does not depend on the name it has in that
    // file.
    auto sig = std::find_if(roots.begin(), roots.end(),
                            [](const auto& f) { return f->GetKind() == FormField::kSignature; });
    ASSERT_NE(sig, roots.end());
    // The name is kept in a local string because Sign receives a pointer into it.
    const std::string name = (*sig)->GetFullName().Str();
    const std::filesystem::path signedRc4 = folder / "rc4-signed.pdf";
    const SigningResult result = Sign(encrypted, *id, name.c_str(), signedRc4);
    ASSERT_TRUE(result.isSigned) << result.error;
    // pdfsig is run directly here, as it needs the owner password to open the encrypted file.
    const ProcessResult check = RunProcess({"pdfsig", "-opw", "ownersecret", signedRc4.string()}, 60);
    EXPECT_NE(check.output.find("Signature is Valid."), std::string::npos)
        << check.output << check.errorOutput;
    EXPECT_EQ(QpdfCheckFailure(signedRc4, "usersecret"), "");
}
