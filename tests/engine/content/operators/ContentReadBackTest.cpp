// A page's content read, the file saved to a new path, and the content read again: in the same
// session (from the file just written) and from the written file opened anew, for a plain file,
// one with object streams and an encrypted one, with the content stream held from before the save
// (read, or only loaded), not held at all, or rewritten as a new stream in memory (never encrypted,
// so never decrypted). Every read gives the operators read at first.
#include <gtest/gtest.h>

#include <string>

#include "engine/content/operators/PDF_Content_Stream.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "tests/support/FileChecks.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/PageObjects.h"
#include "tests/support/PdfFixture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;

namespace {

// The page's content as operators written out; "" when there is none.
std::string ContentText(CPDF_File& file)
{
    const std::vector<uint32_t> pages = ZelkTest::PageObjectsInOrder(file);
    if (pages.empty())
        return "";
    std::shared_ptr<PDFObject> held = file.LoadObjByRef(pages.front(), 0);
    auto* page = ObjectCast<PDFObjectDictionary>(held.get());
    PDFObject* contents = page ? page->Get("Contents") : nullptr;
    if (!contents)
        return "";
    OperatorList operators;
    CPDF_Content_Stream::Read(*contents, file, operators);
    CMemory_Output_Buffer out;
    for (const auto& op : operators)
        op->Write(out);
    return out.GetData();
}

enum class Held
{
    None,   // nothing of the page held across the save
    Loaded, // the content stream loaded by reference, its data untouched
    Read,   // the content read into operators (its data decoded, then released)
    Rewritten, // the content read and written as a new stream that the page's Contents names
};

TEST(ContentReadBack, AfterASaveThePageContentReadsAsBefore)
{
    ZelkTest::ScratchFolder folder("content-read-back");
    std::string content;
    for (int i = 0; i < 200; ++i)
        content += "q 1 0 0 1 " + std::to_string(i) + " 0 cm 0 0 10 10 re f Q\n";
    ZelkTest::PdfFixture pdf;
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents[4 0 R 5 0 R]>>");
    pdf.Stream(4, "", content);
    pdf.Stream(5, "", "BT /F1 12 Tf (last) Tj ET\n");
    pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4, 5}, "/Size 6/Root 1 0 R"));
    const std::filesystem::path plain = folder.Path() / "plain.pdf";
    const std::filesystem::path packed = folder.Path() / "packed.pdf";
    const std::filesystem::path encrypted = folder.Path() / "encrypted.pdf";
    ZelkTest::WriteFile(plain, pdf.Bytes());
    ASSERT_EQ(ZelkTest::RunProcess({"qpdf", "--object-streams=generate", "--compress-streams=y", plain.string(),
                                    packed.string()})
                  .exitCode,
              0);
    ASSERT_EQ(ZelkTest::RunProcess({"qpdf", "--encrypt", "user", "owner", "128", "--use-aes=y", "--",
                                    packed.string(), encrypted.string()})
                  .exitCode,
              0);

    int saved = 0;
    for (const auto& [path, password] : {std::pair{plain, ""}, std::pair{packed, ""}, std::pair{encrypted, "user"}}) {
        for (Held held : {Held::None, Held::Loaded, Held::Read, Held::Rewritten}) {
            SCOPED_TRACE(path.filename().string() + ", held " + std::to_string(static_cast<int>(held)));
            auto open = ZelkTest::OpenWithPassword(path.string(), password);
            const std::string before = ContentText(open->file);
            ASSERT_NE(before.find("(last) Tj"), std::string::npos);
            std::vector<std::shared_ptr<PDFObject>> keep;
            if (held == Held::Rewritten) {
                const std::vector<uint32_t> pages = ZelkTest::PageObjectsInOrder(open->file);
                std::shared_ptr<PDFObject> pageObject = open->file.LoadObjByRef(pages.front(), 0);
                auto* page = ObjectCast<PDFObjectDictionary>(pageObject.get());
                ASSERT_TRUE(page);
                OperatorList operators;
                CPDF_Content_Stream::Read(*page->Get("Contents"), open->file, operators);
                std::shared_ptr<PDFObjectReference> written = CPDF_Content_Stream::WriteOperators(operators, open->file);
                keep.push_back(open->file.LoadObjByRef(*written));
                page->Set("Contents", written->Clone());
                open->file.MarkChanged(pages.front());
                EXPECT_EQ(ContentText(open->file), before);
            } else if (held != Held::None) {
                const std::vector<uint32_t> pages = ZelkTest::PageObjectsInOrder(open->file);
                auto* page = ObjectCast<PDFObjectDictionary>(open->file.LoadObjByRef(pages.front(), 0).get());
                ASSERT_TRUE(page);
                for (const auto& element : *ObjectCast<PDFObjectArray>(page->Get("Contents")))
                    keep.push_back(open->file.LoadObjByRef(*ObjectCast<PDFObjectReference>(element.get())));
                if (held == Held::Read) {
                    EXPECT_EQ(ContentText(open->file), before);
                }
            } else {
                open->file.Clear_Object_Cache();
            }
            const std::filesystem::path output = folder.Path() / ("saved" + std::to_string(++saved) + ".pdf");
            ASSERT_TRUE(ZelkTest::SaveFile(open->file, output));
            std::string after;
            EXPECT_NO_THROW(after = ContentText(open->file));
            EXPECT_EQ(after, before);
            auto reopened = ZelkTest::OpenWithPassword(output.string(), password);
            std::string reread;
            EXPECT_NO_THROW(reread = ContentText(reopened->file));
            EXPECT_EQ(reread, before);
            for (const auto& object : keep) {
                std::string data;
                ASSERT_TRUE(open->file.Read_Decoded_Data(*ObjectCast<PDFObjectStream>(object.get()), data));
                EXPECT_FALSE(data.empty());
            }
        }
    }
}

} // namespace
