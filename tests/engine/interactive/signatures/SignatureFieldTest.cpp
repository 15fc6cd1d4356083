/*
 * Checks how a form's signature field reads its signature dictionary, keeps it through a save, and
 * writes a new one for signing. Each test that needs a form builds a small PDF from numbered
 * objects and loads it; the saving tests then look at the text of the written objects. The V entry
 * leads from the field to the dictionary, whose entries are read back as the field's
 * SignatureData. Writing a new signature needs an order: the file gets a signer, the field gets
 * placeholder data and is marked, and then the file is saved. The signer here only notes where the
 * placeholders landed, so the test can compare the bytes at those offsets.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/signatures/SignatureFormField.h"
#include "tests/engine/interactive/forms/FormFiles.h"
#include "tests/support/FileChecks.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using ZelkTest::FormFile;

namespace {

// A signer that signs nothing but reports success, so that a save with placeholders completes
// and what it wrote can be read.
class AcceptingSigner : public DigitalSigner
{
public:
    bool Sign(const CUString&, const PDFObjectHexSignature& contents,
              const PDFObjectArraySignature& byteRange) override
    {
        // Both positions are used by the test as byte offsets into the saved file, each at the
        // opening bracket of its value.
        contentsAt = contents.HexSignaturePosition();
        byteRangeAt = byteRange.ArraySignaturePosition();
        return true;
    }
    // Stays -1 until Sign has run, so the test can tell a save that signed from one that did not.
    int64_t contentsAt = -1;
    int64_t byteRangeAt = -1;
};

// An index past the root fields throws from at(), and a root field of another kind gives a null
// pointer, which a test should assert on before using it.
std::shared_ptr<SignatureFormField> RootSignature(AcroForm& form, size_t index = 0)
{
    return std::dynamic_pointer_cast<SignatureFormField>(form.GetRootFields().at(index));
}

} // namespace

TEST(SignatureField, LoadsTheSignatureDictionary)
{
    struct Case
    {
        const char* name;
        std::string value;     // the field's V entry, "" for none
        std::string signature; // object 40
        // Tells whether V leads to a signature dictionary, which is not the same as being signed:
        // the row with the all-zero range is loaded but not signed.
        bool loaded;
        bool isSigned;
        std::vector<int64_t> byteRange;
    };
    // Contents ends in a zero byte on purpose, and Reason is UTF-16 with its byte order mark, so
    // both binary data and text decoding are covered by this one dictionary.
    const std::string full = "<< /Type /Sig /Contents <3082ab00> /ByteRange [0 10 4108 20] /Name (Alice)"
                             " /Reason <FEFF00E9007400E9> /Location (Bern) /M (D:20240102030405+01'00') >>";
    // The large numbers exceed 32 bits even unsigned (5000000000 is above 4294967295). In the row
    // with a real and a name, [0 1.5 /N 7] keeps only its integers and becomes {0, 7}; the field
    // still counts as signed, because the check of the range is left to validation.
    const std::vector<Case> cases = {
        {"full", "40 0 R", full, true, true, {0, 10, 4108, 20}},
        {"ranges beyond 32 bits",
         "40 0 R",
         "<< /Contents <00> /ByteRange [0 3000000000 3000004098 5000000000] >>",
         true,
         true,
         {0, 3000000000LL, 3000004098LL, 5000000000LL}},
        {"reals and names in the range are skipped",
         "40 0 R",
         "<< /Contents <00> /ByteRange [0 1.5 /N 7] >>",
         true,
         true,
         {0, 7}},
        {"a placeholder range is no signature",
         "40 0 R",
         "<< /Contents <00> /ByteRange [0 0 0 0] >>",
         true,
         false,
         {0, 0, 0, 0}},
        {"no V", "", full, false, false, {}},
        // Read as peers read them: the dictionary written in the field, a literal Contents.
        {"V given directly", full, full, true, true, {0, 10, 4108, 20}},
        {"V names no dictionary", "40 0 R", "[1 2]", false, false, {}},
        {"a literal Contents",
         "40 0 R",
         "<< /Contents (abc) /ByteRange [0 1 2 3] >>",
         true,
         true,
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string field = "<< /T (sig) /FT /Sig /Ff 2";
        if (!c.value.empty())
            field += " /V " + c.value;
        // Object 40 is written in every row, also where no V points to it, so the row without V
        // shows that a dictionary merely present in the file is not picked up.
        FormFile pdf({{20, "<< /Fields [30 0 R] >>"}, {30, field + " >>"}, {40, c.signature}});
        AcroForm& form = pdf.Load();
        auto signature = RootSignature(form);
        ASSERT_TRUE(signature);
        // The field's own entries load whatever its V holds.
        EXPECT_EQ(signature->GetFullName(), CAString("sig"));
        EXPECT_EQ(signature->GetFlags(), 2u);
        EXPECT_EQ(signature->GetKind(), FormField::kSignature);
        EXPECT_EQ(signature->IsSigned(), c.isSigned);
        // Only a V by reference names a signature object of its own.
        EXPECT_EQ(signature->GetSignatureObject() != nullptr, c.loaded && c.value == "40 0 R");
        const SignatureData data = signature->GetSignatureData();
        EXPECT_EQ(data.GetByteRange(), c.byteRange);
        if (std::string(c.name) == "full") {
            // The length is passed because the last byte is zero; without it the string would end
            // after three bytes.
            EXPECT_EQ(data.GetContents(), CAString(std::string("\x30\x82\xab\x00", 4)));
            EXPECT_EQ(data.GetName(), CUString(u"Alice"));
            EXPECT_EQ(data.GetReason(), CUString(u"\u00e9t\u00e9"));
            EXPECT_EQ(data.GetLocation(), CUString(u"Bern"));
            EXPECT_EQ(data.GetM(), CAString("D:20240102030405+01'00'"));
            EXPECT_EQ(signature->GetSignatureObject()->GetObjectNumber(), 40u);
        }
        if (!c.loaded) {
            EXPECT_TRUE(data.GetContents().IsEmpty());
        }
        EXPECT_EQ(data.IsContentsLiteral(), std::string(c.name) == "a literal Contents");
        if (std::string(c.name) == "a literal Contents") {
            EXPECT_EQ(data.GetContents(), CAString("abc"));
        }
        if (std::string(c.name) == "V given directly") {
            EXPECT_EQ(data.GetName(), CUString(u"Alice"));
        }
    }
}

TEST(SignatureField, ATimeIsReadUpToItsFirstZeroByte)
{
    // The hex string is "D:2024", a zero byte and two bytes FF. What follows the zero must not
    // reach the time.
    FormFile pdf({{20, "<< /Fields [30 0 R] >>"},
                  {30, "<< /T (s) /FT /Sig /V 40 0 R >>"},
                  {40, "<< /Contents <00> /M <443a3230323400ffff> >>"}});
    EXPECT_EQ(RootSignature(pdf.Load())->GetSignatureData().GetM(), CAString("D:2024"));
}

TEST(SignatureField, PlaceholderData)
{
    const SignatureData placeholder = SignatureData::Placeholder();
    EXPECT_EQ(placeholder.GetContents(), CAString(std::string(2048, '\0')));
    // Sizes matter here: 2048 bytes become 4096 hex digits in the file, and the 128 numbers
    // reserve room for the real range. The signing test below counts on both.
    EXPECT_EQ(placeholder.GetByteRange(), std::vector<int64_t>(128, 0));
    EXPECT_TRUE(placeholder.IsPlaceholder());
    // Having no non-zero number is not enough: neither an empty range nor a single zero counts as
    // a placeholder.
    EXPECT_FALSE(SignatureData().IsPlaceholder());
    SignatureData one;
    one.SetByteRange({0});
    EXPECT_FALSE(one.IsPlaceholder());
    const CAString now = PdfDateNow();
    // D:YYYYMMDDHHmmSS+hh'mm'
    ASSERT_EQ(now.GetLength(), 23);
    EXPECT_EQ(now.View().substr(0, 2), "D:");
    EXPECT_TRUE(now.View()[16] == '+' || now.View()[16] == '-');
    EXPECT_EQ(now.View()[19], '\'');
    EXPECT_EQ(now.View()[22], '\'');
}

// Saving rewrites fields; a signature read stays the very object it was, an unsigned field
// gains no V, and a reset keeps the signature.
TEST(SignatureField, SavingKeepsSignaturesAndInventsNone)
{
    FormFile pdf({{20, "<< /Fields [30 0 R 31 0 R] >>"},
                  {30, "<< /T (signed) /FT /Sig /V 40 0 R >>"},
                  {31, "<< /T (empty) /FT /Sig >>"},
                  {40, "<< /Type /Sig /Contents <0102> /ByteRange [0 1 2 3] >>"}});
    AcroForm& form = pdf.Load();
    for (const auto& root : form.GetRootFields()) {
        // The reset runs before the save, so the checks below cover both: neither may drop V from
        // the signed field or add one to the empty field.
        root->Reset();
        root->SetFlags(4); // rewritten
    }
    EXPECT_TRUE(RootSignature(form, 0)->IsSigned());
    const std::filesystem::path out = pdf.Save();
    ASSERT_FALSE(out.empty());
    EXPECT_NE(pdf.Text(30).find("/V 40 0 R"), std::string::npos) << pdf.Text(30);
    EXPECT_EQ(pdf.Text(31).find("/V"), std::string::npos) << pdf.Text(31);
    EXPECT_NE(pdf.Text(31).find("/FT/Sig"), std::string::npos) << pdf.Text(31);
    // The whole text is compared, so a changed digit, an added entry or refilled placeholders
    // would all show.
    EXPECT_EQ(pdf.Text(40), "<</ByteRange[0 1 2 3]/Contents<0102>/Type/Sig>>");
}

// Only the field the signing call marked writes a signature dictionary, with placeholders whose
// text is exactly what the signer overwrites.
TEST(SignatureField, AMarkedFieldWritesPlaceholders)
{
    FormFile pdf({{20, "<< /Fields [30 0 R 31 0 R] >>"},
                  {30, "<< /T (a) /FT /Sig >>"},
                  {31, "<< /T (b) /FT /Sig /V 40 0 R >>"},
                  {40, "<< /Contents <00> /ByteRange [0 0 0 0] >>"}});
    AcroForm& form = pdf.Load();
    auto signer = std::make_unique<AcceptingSigner>();
    // The reference is taken before the pointer is moved away, because the file owns the signer
    // from then on. It may be used only while the file keeps that signer.
    AcceptingSigner& accepting = *signer;
    pdf.File().Set_Signer(std::move(signer));

    // A loaded placeholder range triggers nothing: no signing step runs.
    RootSignature(form, 1)->SetFlags(0);
    ASSERT_FALSE(pdf.Save().empty());
    EXPECT_EQ(accepting.contentsAt, -1);

    auto field = RootSignature(form, 0);
    SignatureData data = SignatureData::Placeholder();
    // The name fits PDFDocEncoding and the check mark in the reason does not, so one save shows
    // both ways of writing a text.
    data.SetName(CUString(u"J\u00f6rg"));
    data.SetReason(CUString(u"\u2713 approved"));
    data.SetM(CAString("D:20240102030405+01'00'"));
    field->SetSignatureData(data);
    // Setting placeholder data alone is not the request to sign; the mark is, and it has to be
    // there before the save.
    field->MarkForSigning(true);
    const std::filesystem::path out = pdf.Save();
    ASSERT_FALSE(out.empty());
    const std::string bytes = ZelkTest::ReadFile(out);
    ASSERT_GT(accepting.contentsAt, 0);
    ASSERT_GT(accepting.byteRangeAt, 0);
    // 2048 zero bytes at two digits each, plus the angle brackets, make 4098 characters. The
    // signer overwrites them in place, so neither their number nor their position may differ.
    EXPECT_EQ(bytes.substr(static_cast<size_t>(accepting.contentsAt), 4098),
              "<" + std::string(4096, '0') + ">");
    std::string zeros = "[0";
    // The first zero stands in the opening text, so the loop starts at 1 and adds 127 more: 128
    // digits, 127 spaces and 2 brackets are 257 characters.
    for (int i = 1; i < 128; ++i)
        zeros += " 0";
    zeros += "]";
    ASSERT_EQ(zeros.size(), 257u);
    EXPECT_EQ(bytes.substr(static_cast<size_t>(accepting.byteRangeAt), 257), zeros);

    // The number of the new dictionary is not known beforehand, so it is asked of the field after
    // the save and then used to check the field's V as well.
    const PDFObjectReference* written = field->GetSignatureObject();
    ASSERT_TRUE(written);
    const std::string signature = pdf.Text(written->GetObjectNumber());
    for (const char* entry : {"/Type/Sig", "/Filter/Adobe.PPKLite", "/SubFilter/adbe.pkcs7.detached",
                              "/M(D:20240102030405+01'00')"})
        EXPECT_NE(signature.find(entry), std::string::npos) << entry << " in " << signature;
    // Texts beyond PDFDocEncoding are written as UTF-16 text strings.
    EXPECT_NE(signature.find("/Reason(\xfe\xff"), std::string::npos) << signature;
    EXPECT_NE(signature.find("/Name(J\xf6rg)"), std::string::npos) << signature;
    EXPECT_NE(pdf.Text(30).find("/V " + std::to_string(written->GetObjectNumber()) + " 0 R"),
              std::string::npos);
    // The other field's read placeholder range was not made a new signature.
    EXPECT_NE(pdf.Text(31).find("/V 40 0 R"), std::string::npos);
}
