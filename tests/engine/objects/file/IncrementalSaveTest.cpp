// The update writer: a file written as an incremental update keeps every byte of the file read,
// appends the changed objects and a section of the newest kind the file has, and reads back
// (here and in qpdf) as the changed document. Files of every cross-reference kind and encrypted
// files, from the corpus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/objects/file/PDF_File.h"
#include "engine/objects/io/Disk_File.h"
#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/OpenedFiles.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

bool SaveUpdate(CPDF_File& file, const std::filesystem::path& path)
{
    CDisk_File output;
    if (!output.Create(WidePath(path)))
        return false;
    const bool saved = file.SaveIncremental(output);
    return output.Close() && saved;
}

} // namespace

TEST(IncrementalSave, AppendsTheChangesToEveryKindOfFile)
{
    struct Case
    {
        const char* file;
        const char* kind;
        const char* password;
    };
    const std::vector<Case> cases = {
        {"MatthiasValvekens_pyHanko/ed448-disallowed-hash.pdf", "table", ""},
        {"Hopding_pdf-lib/sample_form.pdf", "stream", ""},
        {"MatthiasValvekens_pyHanko/minimal-hybrid-xref.pdf", "table", ""}, // hybrid: a table with XRefStm
        {"mozilla_pdf.js/prefilled_f1040.pdf", "stream", ""},               // a stream over an older hybrid
        {"MatthiasValvekens_pyHanko/minimal-with-field-rc4.pdf", "table", "usersecret"},
        {"mozilla_pdf.js/issue17069.pdf", "stream", ""}, // AES-128, empty user password
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path in = std::filesystem::path(ZELK_CORPUS_DIR) / c.file;
        const std::string original = ReadFile(in);
        ASSERT_EQ(NewestSectionKind(original), c.kind);
        auto open = OpenWithPassword(in.string(), c.password);
        CPDF_File& file = open->file;
        const auto* root = ObjectCast<PDFObjectReference>(file.GetXrefTable()->GetRoot());
        ASSERT_TRUE(root);
        // A changed catalog (a new entry holding a text string, encrypted in an encrypted file),
        // a new object it refers to and one that new object refers to; and a new object that
        // nothing refers to, which is not appended.
        auto* catalog = ObjectCast<PDFObjectDictionary>(file.LoadObjByRef(*root).get());
        ASSERT_TRUE(catalog);
        const std::shared_ptr<PDFObjectReference> deeper =
            file.Add_Object(std::make_shared<PDFObjectArray>());
        const std::shared_ptr<PDFObjectReference> orphan =
            file.Add_Object(std::make_shared<PDFObjectDictionary>());
        auto added = std::make_shared<PDFObjectDictionary>();
        added->Set(CAString("Note"), std::make_unique<PDFObjectLiteral>(CAString("appended by an update")));
        added->Set(CAString("Deeper"), *deeper);
        const std::shared_ptr<PDFObjectReference> reference = file.Add_Object(added);
        catalog->Set(CAString("ZelkUpdate"), *reference);
        file.MarkChanged(root->GetObjectNumber());
        const uint32_t oldSize = static_cast<uint32_t>(file.GetXrefTable()->GetSize());

        ScratchFolder folder("incremental");
        const std::filesystem::path out = folder / "out.pdf";
        ASSERT_TRUE(SaveUpdate(file, out));
        const std::string saved = ReadFile(out);
        ASSERT_GT(saved.size(), original.size());
        EXPECT_EQ(saved.compare(0, original.size(), original), 0);
        EXPECT_EQ(NewestSectionKind(saved), c.kind);
        EXPECT_EQ(QpdfCheckFailure(out, c.password), "");
        // The record reads the written file now, and a fresh reader reads the change.
        EXPECT_GE(static_cast<uint32_t>(file.GetXrefTable()->GetSize()),
                  std::max(oldSize, reference->GetObjectNumber() + 1));
        auto reread = OpenWithPassword(out.string(), c.password);
        const auto* rereadRoot = ObjectCast<PDFObjectReference>(reread->file.GetXrefTable()->GetRoot());
        auto* rereadCatalog = ObjectCast<PDFObjectDictionary>(reread->file.LoadObjByRef(*rereadRoot).get());
        ASSERT_TRUE(rereadCatalog);
        const auto* note = ObjectCast<PDFObjectReference>(rereadCatalog->Get("ZelkUpdate"));
        ASSERT_TRUE(note);
        auto* noteObject = ObjectCast<PDFObjectDictionary>(reread->file.LoadObjByRef(*note).get());
        ASSERT_TRUE(noteObject);
        EXPECT_EQ(dynamic_cast<PDFObjectString*>(noteObject->Get("Note"))->GetString(),
                  CAString("appended by an update"));
        XrefEntry entry;
        EXPECT_TRUE(reread->file.GetXrefTable()->FindEntry(deeper->GetObjectNumber(), entry));
        EXPECT_FALSE(reread->file.GetXrefTable()->FindEntry(orphan->GetObjectNumber(), entry));
        // The trailer keeps the first ID.
        const ProcessResult trailer = RunProcess(
            {"qpdf", "--password=" + std::string(c.password), "--show-object=trailer", out.string()}, 60);
        const ProcessResult oldTrailer = RunProcess(
            {"qpdf", "--password=" + std::string(c.password), "--show-object=trailer", in.string()}, 60);
        const auto firstId = [](const std::string& text) {
            const size_t at = text.find("/ID [");
            return at == std::string::npos ? std::string() : text.substr(at, text.find('>', at) - at);
        };
        EXPECT_EQ(firstId(trailer.output), firstId(oldTrailer.output));
    }
}
