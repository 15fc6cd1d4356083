// What the signature properties show, over files signed at test time with openssl cms: the
// status lines and picture of the whole, appended, corrupted, trusted and unknown cases, the
// signer's values, the revision, and the signed version written for pdfinfo and pdfsig.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/operations/core/SignatureStatusModel.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/signatures/SignatureFormField.h"
#include "engine/interactive/signatures/TrustStore.h"
#include "tests/engine/interactive/signatures/SignedFixtures.h"
#include "tests/support/Environment.h"

using namespace Zelk::App;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

std::string Utf8(const std::u16string& text)
{
    return Zelk::CUString(text).ToUtf8();
}

// The test's own data and settings folders, whose anchor folder the test fills.
class SignatureStatusTest : public ::testing::Test
{
protected:
    // Members are built in the order they are declared, so m_folder has to stay first: both
    // environment paths and the PKI folder are made from it.
    SignatureStatusTest()
        : m_data("XDG_DATA_HOME", (m_folder / "data").string()),
          m_config("XDG_CONFIG_HOME", (m_folder / "config").string()), m_pki(m_folder / "pki")
    {
    }

    // Puts the test root into the folder that XDG_DATA_HOME now leads to. A test that wants the
    // signer trusted calls this before it opens the document; without it the same file gives the
    // unknown cases.
    void TrustRoot()
    {
        const fs::path anchors = m_folder / "data" / "Ostvik" / Zelk::TrustStore::kFolderName;
        fs::create_directories(anchors);
        fs::copy_file(m_pki.root.certificate, anchors / "root.pem", fs::copy_options::overwrite_existing);
    }

    // The bytes opened as a document; the validator of its field "Approval".
    Zelk::SignatureValidator* Open(const std::string& bytes, const std::string& name)
    {
        m_path = m_folder / name;
        WriteFile(m_path, bytes);
        m_document = std::make_unique<Zelk::Document>();
        EXPECT_TRUE(m_document->Load(Zelk::CUString::FromUtf8(m_path.string()), {}));
        Zelk::AcroForm* form = m_document->GetAcroForm();
        // The cast gives null for a missing field as well as for one of another type; callers
        // check the result with ASSERT_NE before they use it.
        auto* field =
            dynamic_cast<Zelk::SignatureFormField*>(form->FindField(Zelk::CAString("Approval")).get());
        return field ? field->GetSignatureValidator() : nullptr;
    }

    ScratchFolder m_folder{"signature-status"};
    ScopedEnvironment m_data;
    ScopedEnvironment m_config;
    TestPki m_pki;
    fs::path m_path;
    // Stays alive after Open returns, for the validator is a raw pointer reached through it. The
    // next Open replaces the document, so take a new validator each time.
    std::unique_ptr<Zelk::Document> m_document;
};

} // namespace

TEST_F(SignatureStatusTest, StatusLinesValuesAndRevision)
{
    const SignedPdf signedPdf = SignFixture(m_folder.Path(), m_pki.rootSigner);
    std::string corrupted = signedPdf.bytes;
    // The text before the width, "/MediaBox [0 0 ", has 15 characters, so this changes 200 to 300.
    // The length stays the same, and with it the byte offsets in the file.
    corrupted[corrupted.find("/MediaBox [0 0 200 200]") + 15] = '3'; // inside the signed bytes

    const struct
    {
        const char* what;
        std::string bytes;
        bool trusted;
        // The expected text ids in order. The first differs only in the corrupted row, the second
        // tells whole from appended, the third trusted from unknown; the corrupted row has 5953
        // for both of the latter.
        uint32_t lines[3];
        uint16_t picture;
        const char* revision;
        bool canView;
    } cases[] = {
        {"whole, trusted", signedPdf.bytes, true, {5944, 5947, 5948}, 5970, "1 of 1", false},
        {"whole, unknown", signedPdf.bytes, false, {5944, 5947, 5949}, 5963, "1 of 1", false},
        {"appended, trusted", AppendUpdate(signedPdf.bytes), true, {5944, 5946, 5948}, 5968, "1 of 2", true},
        {"appended, unknown", AppendUpdate(signedPdf.bytes), false, {5944, 5946, 5949}, 5966, "1 of 2", true},
        {"corrupted", corrupted, true, {5945, 5953, 5953}, 5964, "Unknown", false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one data folder. Without this, the root copied for the first row would
        // still be there for the second, which expects an unknown signer.
        fs::remove_all(m_folder / "data");
        if (c.trusted)
            TrustRoot();
        Zelk::SignatureValidator* validator = Open(c.bytes, "case" + std::to_string(index++) + ".pdf");
        ASSERT_NE(validator, nullptr);
        const SignatureStatusView view = SignatureStatusModel(validator).Refresh();
        EXPECT_TRUE(view.hasValues);
        EXPECT_EQ(std::vector<uint32_t>(std::begin(view.lines), std::end(view.lines)),
                  std::vector<uint32_t>(std::begin(c.lines), std::end(c.lines)));
        EXPECT_EQ(view.picture, c.picture);
        EXPECT_EQ(Utf8(view.revision), c.revision);
        EXPECT_EQ(view.canViewSignedVersion, c.canView);
        EXPECT_EQ(Utf8(view.location), "Unknown");
        EXPECT_EQ(Utf8(view.contact), "Unknown");
        // Only the corrupted row starts with 5945. Its signer, reason and date read Unknown too,
        // although its root is trusted.
        const bool invalid = c.lines[0] == 5945;
        EXPECT_EQ(Utf8(view.signedBy), invalid ? "Unknown" : "Direct Signer");
        EXPECT_EQ(Utf8(view.reason), invalid ? "Unknown" : "Testing");
        if (invalid)
            EXPECT_EQ(Utf8(view.date), "Unknown");
        else
            EXPECT_NE(Utf8(view.date).find(std::to_string(1900 +
                                                          [] {
                                                              // tm_year counts from 1900, so 125 stands for 2025.
                                                              // Just the year is looked for, since the signing
                                                              // moment changes from run to run.
                                                              const std::time_t now = std::time(nullptr);
                                                              return std::localtime(&now)->tm_year;
                                                          }())),
                      std::string::npos)
                << Utf8(view.date); // the certificate became valid today
    }
}

// A null validator is accepted: Refresh returns a view without values, and SaveSignedVersion
// returns an empty path even with no Refresh before it.
TEST_F(SignatureStatusTest, NoValidatorShowsNoValues)
{
    EXPECT_FALSE(SignatureStatusModel(nullptr).Refresh().hasValues);
    EXPECT_EQ(SignatureStatusModel(nullptr).SaveSignedVersion(), "");
}

TEST_F(SignatureStatusTest, SignedVersionIsTheCoveredRevision)
{
    const SignedPdf signedPdf = SignFixture(m_folder.Path(), m_pki.rootSigner);
    // The update adds a page, so that the versions differ in their page count.
    std::string updated = signedPdf.bytes;
    const size_t startxref = updated.rfind("startxref");
    // "startxref" and its line end take 10 characters; from there to the next line end stands the
    // offset of the earlier xref table, which /Prev needs below.
    const std::string previous =
        updated.substr(startxref + 10, updated.find('\n', startxref + 10) - startxref - 10);
    const size_t pages = updated.size();
    updated += "2 0 obj\n<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 >>\nendobj\n";
    const size_t page = updated.size();
    updated += "6 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>\nendobj\n";
    const size_t table = updated.size();
    char entries[64];
    // An xref entry must be exactly 20 bytes: ten digits, a space, five digits, a space, the
    // letter n and a line end of two characters.
    std::snprintf(entries, sizeof entries, "%010zu 00000 n\r\n", pages);
    updated += "xref\n2 1\n" + std::string(entries);
    std::snprintf(entries, sizeof entries, "%010zu 00000 n\r\n", page);
    // Objects 2 and 6 are not neighbours, so each has its own subsection. /Size is the highest
    // object number plus one, and /Prev leads to the objects this update leaves alone.
    updated += "6 1\n" + std::string(entries) + "trailer\n<< /Size 7 /Root 1 0 R /Prev " + previous +
               " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    Zelk::SignatureValidator* validator = Open(updated, "updated.pdf");
    ASSERT_NE(validator, nullptr);
    // Makes sure that an independent reader sees two pages in the updated file; otherwise one page
    // in the saved file would not show that the update was cut off.
    ASSERT_EQ(RunProcess({"pdfinfo", m_path.string()}).output.find("Pages:           2") != std::string::npos,
              true);

    SignatureStatusModel model(validator);
    ASSERT_TRUE(model.Refresh().canViewSignedVersion);
    const std::string saved = model.SaveSignedVersion();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(ReadFile(saved), signedPdf.bytes);
    EXPECT_NE(RunProcess({"pdfinfo", saved}).output.find("Pages:           1"), std::string::npos);
    const ProcessResult check = RunProcess({"pdfsig", saved});
    EXPECT_NE(check.output.find("Signature is Valid"), std::string::npos)
        << check.output << check.errorOutput;
    fs::remove(saved);
}
