// The signature tool on a page built for the test, with a digital ID made in a data folder of the
// test's own and the dialogs answered by the test: the signed copy that pdfsig finds valid under
// the signer's name, the chosen reason whole and the signing time a PDF date as qpdf reads them,
// the document going on with the copy as its own file; a target that cannot be written leaving
// neither field nor widget; the dialogs' answers that end it quietly; the ".pdf" the save dialog's
// path gets.
#include "app/view/core/SignatureFieldCreation.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "app/interactive/widgets/core/GUIWidgetAnnotationsManager.h"
#include "app/operations/core/CertificateStore.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/annotations/AnnotationsManager.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/signatures/DigitalId.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "tests/app/view/core/EditedDocument.h"
#include "tests/app/view/core/RecordingInteractionHost.h"
#include "tests/engine/interactive/signatures/SigningFixtures.h"
#include "tests/support/Environment.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/support/view/FakeWrapperHost.h"

using namespace Zelk;
using namespace Zelk::Gui;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// The dialogs as the test answers them; what the tool told them is recorded.
class AnsweringDialogs final : public SignatureFieldHost
{
public:
    AnsweringDialogs(App::PDFDocument& document, const App::Store::Certificate* certificate)
        : m_document(document), m_certificate(certificate)
    {
    }

    std::optional<SignerChoice> AskSigner(Document&) override
    {
        log.push_back("sign dialog");
        if (!signs || !m_certificate)
            return std::nullopt;
        return SignerChoice{std::make_unique<DigitalId>(m_certificate->GetCertificate(), m_certificate->GetKey()),
                            name, reason};
    }
    std::optional<std::string> AskSignedCopyPath() override
    {
        log.push_back("path dialog");
        return path;
    }
    void TakeSignedCopyPath(const std::string& taken) override
    {
        log.push_back("take path");
        // What the window's document does: the path is its own, saved.
        static_cast<FakePDFDocument&>(m_document).pathName = taken;
        m_document.SetModifiedFlag(false);
    }
    void ShowSaveFailure(uint32_t textId, std::string_view) override
    {
        log.push_back("failure " + std::to_string(textId));
    }

    bool signs = true;
    CUString name;
    CUString reason;
    std::optional<std::string> path;
    std::vector<std::string> log;

private:
    App::PDFDocument& m_document;
    const App::Store::Certificate* m_certificate;
};

CertificateInfo SignerInfo(const char* name)
{
    CertificateInfo info;
    info.numbers[CertificateInfo::kKeyBits] = 2048;
    info.numbers[App::CertsManager::kValidityDays] = 30;
    info.texts[App::CertsManager::kCommonName] = CUString::FromUtf8(name);
    return info;
}

// What qpdf reads of the file's annotations (page, subtype, rectangle) and of its form fields.
std::string Listed(const char* script, const fs::path& file)
{
    const ProcessResult listed =
        RunProcess({"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/tools/" + script, file.string()}, 60);
    EXPECT_EQ(listed.exitCode, 0) << listed.errorOutput;
    return listed.output;
}

// A data folder of the test's own holding one digital ID.
class SignatureFieldCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        App::CertsManager manager;
        ASSERT_TRUE(manager.CreateInSystemStore(SignerInfo("Jane Roe")));
        m_store.Reload();
        ASSERT_EQ(m_store.GetCount(), 1);
    }

    const App::Store::Certificate* Signer() const { return m_store.GetAt(0); }

    ScratchFolder m_data{"signature-tool-data"};
    ScopedEnvironment m_dataHome{"XDG_DATA_HOME", m_data.Path().string()};
    ScratchFolder m_files{"signature-tool-files"};
    App::Store m_store;
};

} // namespace

TEST_F(SignatureFieldCreationTest, TheSignedCopyIsValidUnderTheSignersNameAndTheDocumentGoesOnWithIt)
{
    const std::string longReason(300, 'r');
    const struct
    {
        const char* label;
        bool atPoint;
        std::string reason;
        const char* rect;
    } cases[] = {
        {"band", false, "I approve this document", "1\tWidget\t100.0 500.0 300.0 560.0"},
        {"click, a reason longer than 256 bytes", true, longReason, "1\tWidget\t100.0 500.8 159.2 560.0"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.label);
        const fs::path folder = m_files.Path() / (one.atPoint ? "point" : "band");
        fs::create_directories(folder);
        EditedDocument edited(BlankLetterPage(folder));
        ASSERT_TRUE(edited.opened);
        edited.app.pathName = (folder / "letter.pdf").string();
        edited.app.modified = true;
        RecordingHost host;
        ZelkTest::FakeWrapperHost fieldView(edited.app);
        Zelk::Gui::GUIWidgetAnnotationsManager widgets(fieldView);
        AnsweringDialogs dialogs(edited.app, Signer());
        dialogs.name = CUString(u"Jane Roe");
        dialogs.reason = CUString::FromUtf8(one.reason);
        const fs::path copy = folder / "signed copy.pdf";
        dialogs.path = copy.string();

        const bool signedNow =
            one.atPoint ? CreateSignatureFieldAtPoint(host, dialogs, widgets, edited.app, 0, Point{100, 560})
                        : CreateSignatureFieldInRect(host, dialogs, widgets, edited.app, 0,
                                                     Rectangle::ConstructFromValues(100, 560, 300, 500));
        ASSERT_TRUE(signedNow) << testing::PrintToString(dialogs.log);
        EXPECT_EQ(dialogs.log, (std::vector<std::string>{"sign dialog", "path dialog", "take path"}));
        EXPECT_EQ(host.log, (std::vector<std::string>{"hierarchy", "layout", "command 57603", "command 2366"}));
        EXPECT_EQ(edited.app.pathName, copy.string());
        EXPECT_FALSE(edited.app.modified);
        ASSERT_EQ(widgets.GetWrappers().size(), 1u);

        const std::string pdfsig = PdfSig(copy);
        EXPECT_NE(pdfsig.find("Signature is Valid."), std::string::npos) << pdfsig;
        EXPECT_NE(pdfsig.find("Signer Certificate Common Name: Jane Roe"), std::string::npos) << pdfsig;
        const std::string annots = Listed("qpdf_annots.py", copy);
        EXPECT_EQ(annots.substr(0, annots.find('\t', annots.find('\t', annots.find('\t') + 1) + 1)), one.rect)
            << annots;

        // qpdf reads the signer's name and the whole reason; the signing time is a PDF date whose
        // parts are a real date and time.
        const std::string signature = Listed("qpdf_signatures.py", copy);
        std::smatch m;
        const std::regex line("Jane Roe\t" + one.reason +
                              R"(\tD:(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})([+-])(\d{2})'(\d{2})'\n)");
        ASSERT_TRUE(std::regex_match(signature, m, line)) << signature;
        EXPECT_GE(std::stoi(m[1]), 2024);
        EXPECT_TRUE(std::stoi(m[2]) >= 1 && std::stoi(m[2]) <= 12);
        EXPECT_TRUE(std::stoi(m[3]) >= 1 && std::stoi(m[3]) <= 31);
        EXPECT_LE(std::stoi(m[4]), 23);
        EXPECT_LE(std::stoi(m[5]), 59);
        EXPECT_LE(std::stoi(m[8]), 14);
        EXPECT_NE(pdfsig.find("Signing Time: "), std::string::npos) << pdfsig;
    }
}

TEST_F(SignatureFieldCreationTest, ATargetThatCannotBeWrittenLeavesNeitherFieldNorWidget)
{
    EditedDocument edited(BlankLetterPage(m_files.Path()));
    ASSERT_TRUE(edited.opened);
    edited.app.pathName = (m_files.Path() / "letter.pdf").string();
    edited.app.modified = true;
    Page& page = edited.GetPage();
    RecordingHost host;
    ZelkTest::FakeWrapperHost fieldView(edited.app);
    Zelk::Gui::GUIWidgetAnnotationsManager widgets(fieldView);
    AnsweringDialogs dialogs(edited.app, Signer());
    dialogs.name = CUString(u"Jane Roe");
    // A folder that is a file: nobody can write there.
    WriteFile(m_files.Path() / "plain", "x");
    dialogs.path = (m_files.Path() / "plain" / "copy.pdf").string();

    EXPECT_FALSE(CreateSignatureFieldInRect(host, dialogs, widgets, edited.app, 0,
                                            Rectangle::ConstructFromValues(100, 560, 300, 500)));
    // The save's own message for a target that cannot be written.
    EXPECT_EQ(dialogs.log, (std::vector<std::string>{"sign dialog", "path dialog", "failure 503"}));
    EXPECT_TRUE(host.log.empty()) << testing::PrintToString(host.log);
    EXPECT_TRUE(widgets.GetWrappers().empty());
    EXPECT_TRUE(edited.document.GetAcroForm()->GetRootFields().empty());
    for (const auto& widget : page.GetAnnotationsManager().GetWidgetAnnotations())
        EXPECT_TRUE(widget->IsDeleted());
    EXPECT_EQ(edited.app.pathName, (m_files.Path() / "letter.pdf").string());
    EXPECT_TRUE(edited.app.modified);
    EXPECT_FALSE(fs::exists(m_files.Path() / "plain" / "copy.pdf"));

    // Saved elsewhere, the document has no field and the page no annotation.
    const fs::path saved = m_files.Path() / "after.pdf";
    ASSERT_EQ(edited.document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    EXPECT_EQ(Listed("qpdf_annots.py", saved), "");
    EXPECT_EQ(Listed("qpdf_fields.py", saved), "");
}

TEST_F(SignatureFieldCreationTest, ACancelledDialogOrAMissingPageMakesNothing)
{
    const struct
    {
        const char* label;
        bool signs;
        bool path;
        int32_t page;
        std::vector<std::string> log;
    } cases[] = {
        {"signing dialog cancelled", false, true, 0, {"sign dialog"}},
        {"save dialog cancelled", true, false, 0, {"sign dialog", "path dialog"}},
        {"no such page", true, true, 4, {}},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.label);
        EditedDocument edited(BlankLetterPage(m_files.Path()));
        ASSERT_TRUE(edited.opened);
        RecordingHost host;
        ZelkTest::FakeWrapperHost fieldView(edited.app);
        Zelk::Gui::GUIWidgetAnnotationsManager widgets(fieldView);
        AnsweringDialogs dialogs(edited.app, Signer());
        dialogs.signs = one.signs;
        if (one.path)
            dialogs.path = (m_files.Path() / "never.pdf").string();
        EXPECT_FALSE(CreateSignatureFieldAtPoint(host, dialogs, widgets, edited.app, one.page, Point{50, 50}));
        EXPECT_EQ(dialogs.log, one.log);
        EXPECT_TRUE(host.log.empty());
        EXPECT_TRUE(edited.document.GetAcroForm()->GetRootFields().empty());
        EXPECT_FALSE(fs::exists(m_files.Path() / "never.pdf"));
    }
}

TEST(SignedCopyPath, PdfIsAppendedUnlessThePathEndsSo)
{
    const struct
    {
        const char* chosen;
        const char* path;
    } cases[] = {
        {"/tmp/signed", "/tmp/signed.pdf"},
        {"/tmp/signed.pdf", "/tmp/signed.pdf"},
        {"/tmp/SIGNED.PDF", "/tmp/SIGNED.PDF"},
        {"/tmp/signed.pdf.txt", "/tmp/signed.pdf.txt.pdf"},
        {"/tmp/a.b/pdf", "/tmp/a.b/pdf.pdf"},
        {"", ""},
    };
    for (const auto& one : cases)
        EXPECT_EQ(WithPdfExtension(one.chosen), one.path) << one.chosen;
}
