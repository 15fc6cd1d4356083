// Opening documents: the password request, encrypted files of the corpus, encryption the engine
// cannot read, and the parts whose faults never fail an open.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFOutlineHierarchy.h"
#include "engine/document/structure/PDF_Document.h"
#include "engine/document/structure/PDF_Page_Labels.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

TEST(DocumentOpen, PlainFilesNeverAskForAPassword)
{
    ScratchFolder folder("document-plain");
    CountingDocument document("secret");
    ASSERT_TRUE(document.Open(PagesPdf(folder.Path(), 3)));
    EXPECT_EQ(document.requests, 0);
    EXPECT_EQ(document.GetPageCount(), 3);
    ASSERT_NE(document.GetPDFDocument(), nullptr);
    EXPECT_FALSE(document.GetSecurity().IsEncrypted());
    // Pages load on demand; one past the end is none, below zero an error of the list.
    EXPECT_NE(document.GetPage(2), nullptr);
    EXPECT_EQ(document.GetPage(3), nullptr);
    EXPECT_THROW(document.GetPage(-1), PageList::ZelkListException);
    // The builder's trailer has no ID: the one made on loading is never reported as the file's.
    EXPECT_TRUE(document.GetFileID().IsEmpty());
}

// Every encrypted file of the corpus whose password the MANIFEST knows opens with it, asking once
// and before anything was decrypted, with the page count pdfinfo gives; a plain Document declines.
TEST(DocumentOpen, EncryptedCorpusFilesOpenWithTheirPasswords)
{
    int opened = 0;
    for (const CorpusFile& entry : CorpusFiles()) {
        const std::optional<std::string> user = CorpusFile::Password(entry.userPassword);
        const bool readable = entry.HasTag("enc-r2") || entry.HasTag("enc-r3") || entry.HasTag("enc-r4") ||
                              entry.HasTag("enc-r5");
        if (!entry.IsEncrypted() || !user || !readable)
            continue;
        if (entry.HasTag("damaged") || !std::all_of(entry.pages.begin(), entry.pages.end(), ::isdigit) ||
            entry.pages.empty())
            continue;
        SCOPED_TRACE(entry.file);
        CountingDocument document(*user);
        ASSERT_TRUE(document.Open(CorpusPath(entry)));
        EXPECT_EQ(document.requests, 1);
        EXPECT_FALSE(document.keyBeforeRequest);
        EXPECT_EQ(document.GetPageCount(), std::stoi(entry.pages));
        ++opened;

        const std::optional<std::string> owner = CorpusFile::Password(entry.ownerPassword);
        if (owner && *owner != *user) {
            CountingDocument byOwner(*owner);
            EXPECT_TRUE(byOwner.Open(CorpusPath(entry)));
            EXPECT_TRUE(byOwner.GetSecurity().HasOwnerAccess());
        }

        CountingDocument declining;
        EXPECT_FALSE(declining.Open(CorpusPath(entry)));
        EXPECT_EQ(declining.requests, 1);
        EXPECT_EQ(declining.GetPDFDocument(), nullptr);
        EXPECT_EQ(declining.GetPageCount(), 0);
        Document plain;
        EXPECT_FALSE(plain.Load(WidePath(CorpusPath(entry)), DocumentInfoDefaults{}));
    }
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    EXPECT_GE(opened, 10);
}

TEST(DocumentOpen, AWrongPasswordDeclinesAndAnAnswerWithoutAPasswordIsRefused)
{
    const std::string path = CorpusFolder() + "/qpdf_qpdf/c-r2.pdf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << "no corpus";
    CountingDocument wrong("not-the-password");
    EXPECT_FALSE(wrong.Open(path));
    EXPECT_EQ(wrong.requests, 1);

    // A request that claims success without unlocking the record would read garbage.
    struct Liar : CountingDocument
    {
        bool RequestPassword() override { return true; }
    } liar;
    EXPECT_EQ(CatchEngineError([&] { liar.Open(path); }).code, 14);
    EXPECT_EQ(liar.GetPDFDocument(), nullptr);
}

// An encryption the engine cannot read is refused before anything is asked or decrypted, never
// read as if the file were plain; a file without ID is keyed with an empty one, as readers do.
// Revision 6 (PDF 2.0's 256-bit AES) opens with its password as the earlier revisions do; a
// wrong one is asked for again.
TEST(DocumentOpen, RevisionSixOpensAndAMissingIdIsKeyedEmpty)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    struct Case
    {
        const char* file;
        const char* password;
    };
    for (const Case& c : {Case{"MatthiasValvekens_pyHanko/minimal-aes256.pdf", "usersecret"},
                          Case{"qpdf_qpdf/nontrivial-crypt-filter.pdf", "asdfqwer"}}) {
        SCOPED_TRACE(c.file);
        CountingDocument document(c.password);
        ASSERT_TRUE(document.Open(CorpusFolder() + "/" + c.file));
        EXPECT_EQ(document.requests, 1);
        EXPECT_EQ(document.GetPageCount(), 1);
        CountingDocument wrong(std::string(c.password) + "x");
        EXPECT_NE(CatchEngineError([&] { wrong.Open(CorpusFolder() + "/" + c.file); }).code, 0);
        EXPECT_GE(wrong.requests, 1);
    }

    CountingDocument noId("");
    ASSERT_TRUE(noId.Open(CorpusFolder() + "/py-pdf_pypdf/encrypted_doc_no_id.pdf"));
    EXPECT_EQ(noId.requests, 1);
    EXPECT_TRUE(noId.GetFileID().IsEmpty());
    EXPECT_EQ(noId.GetPageCount(), 3);
    // Decrypted with the right key: the information's strings read as text.
    ASSERT_NE(noId.GetFileInfo(), nullptr);
}

TEST(DocumentOpen, AnEncryptDictionaryOfAnUnknownCryptFilterMethodIsRefused)
{
    ScratchFolder folder("document-cfm");
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    pdf.SetObject(3, "<< /Filter /Standard /V 4 /R 4 /Length 128 /P -4 /CF << /StdCF << /CFM /Rot13 >> >> "
                     "/StmF /StdCF /StrF /StdCF /O <" +
                         std::string(64, '1') + "> /U <" + std::string(64, '2') + "> >>");
    WriteFile(folder.Path() / "cfm.pdf", pdf.Build("/Root 1 0 R /Encrypt 3 0 R /ID [<00112233> <00112233>]"));
    CountingDocument document("");
    EXPECT_EQ(CatchEngineError([&] { document.Open(folder.Path() / "cfm.pdf"); }).code, 9);
    EXPECT_EQ(document.requests, 0);
}

// Page labels and the outline never fail an open: a PageLabels that leads to no dictionary and an
// Outlines that leads to no dictionary leave the document without them.
TEST(DocumentOpen, BrokenLabelsAndOutlineLeaveTheOpenIntact)
{
    ScratchFolder folder("document-broken-parts");
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /PageLabels 5 0 R /Outlines 6 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
    pdf.SetObject(5, "[/not /a /dictionary]");
    pdf.SetObject(6, "42");
    WriteFile(folder.Path() / "broken.pdf", pdf.Build("/Root 1 0 R /ID [<0A0B> <0A0B>]"));

    CountingDocument document;
    ASSERT_TRUE(document.Open(folder.Path() / "broken.pdf"));
    EXPECT_EQ(document.GetPageCount(), 1);
    ASSERT_NE(document.GetPageLabels(), nullptr);
    EXPECT_FALSE(document.GetPageLabels()->HasLabels());
    EXPECT_EQ(document.GetOutlines(false), nullptr);
    // Asked to, the document makes a new empty outline of its own.
    PDFOutlineHierarchy* made = document.GetOutlines(true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetFirstChild(nullptr), nullptr);
    EXPECT_EQ(document.GetOutlines(false), made);
    EXPECT_NE(made->GetReference().GetObjectNumber(), 6u);
    EXPECT_EQ(document.GetFileID(), CAString("\x0A\x0B"));
}

TEST(DocumentOpen, PagesAreFoundByTheirDictionaryReference)
{
    ScratchFolder folder("document-find");
    CountingDocument document;
    ASSERT_TRUE(document.Open(PagesPdf(folder.Path(), 3)));
    EXPECT_EQ(document.FindPageByReference(PDFObjectReference(14, 0)), 3);
    EXPECT_EQ(document.FindPageByReference(PDFObjectReference(10, 0)), 1);
    EXPECT_EQ(document.FindPageByReference(PDFObjectReference(11, 0)), -1);
    EXPECT_EQ(document.IndexOfPage(document.GetPageList().PageAt(1)), 1);
}

} // namespace
