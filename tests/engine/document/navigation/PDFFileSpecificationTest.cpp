/*
 * These tests cover how a file specification is read from a PDF object, built from a path,
 * resolved to a full path and written back. The reading tests put the specification in object 20
 * of a small file and load it by reference, while the others construct it directly from a string.
 * Expected values show which of F and UF is used, how paths are normalised, and which inputs give
 * an empty result and which an error. The last test takes size and dates from a real file on disk.
 */
#include "engine/document/navigation/PDFFileSpecification.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine/document/navigation/EmbeddedFile.h"
#include "tests/engine/document/structure/StructureFiles.h"
#include "tests/support/RaisedError.h"

using namespace Zelk;
using ZelkTest::StructureFile;

namespace {

// The specification read from object 20 of a small file.
struct LoadedSpecification
{
    // The body is only stored here and the file is opened in Load, so a test can add further
    // objects to pdf in between.
    explicit LoadedSpecification(const std::string& body) { pdf.SetObject(20, body); }

    PDFFileSpecification Load()
    {
        CPDF_File& file = pdf.Open();
        PDFFileSpecification specification;
        const PDFObjectReference reference(20, 0);
        specification.Load(&reference, file);
        return specification;
    }

    StructureFile pdf;
};

} // namespace

TEST(PDFFileSpecification, StringsAndDictionariesGiveTheirNamesFormAndPath)
{
    struct Case
    {
        std::string object;
        std::string f;
        std::string uf;
        int32_t form;
        std::string name;
        std::string path; // resolved beside /srv/papers/doc.pdf
    };
    const std::vector<Case> cases = {
        {"(report.pdf)", "report.pdf", "", 0, "report.pdf", "/srv/papers/report.pdf"},
        {"<7375622f782e706466>", "sub/x.pdf", "", 0, "x.pdf", "/srv/papers/sub/x.pdf"},
        {"(someone@example.org)", "someone@example.org", "", 1, "someone@example.org", "someone@example.org"},
        {"<< /FS /URL /F (https://example.org/docs/a.pdf) >>", "https://example.org/docs/a.pdf", "", 1,
         "a.pdf", "https://example.org/docs/a.pdf"},
        {"<< /Type /Filespec /F (sub/x.pdf) /UF (sub//x.pdf) >>", "sub/x.pdf", "sub//x.pdf", 0, "x.pdf",
         "/srv/papers/sub/x.pdf"},
        {"<< /F (/C/dir/a.pdf) >>", "/C/dir/a.pdf", "", 0, "a.pdf", "/C/dir/a.pdf"},
        {"<< /F (old.txt) /UF <feff0047007200f600df0065002e007400780074> >>", "old.txt", "Größe.txt", 0,
         "Größe.txt", "/srv/papers/Größe.txt"},
        {"<< /UF 21 0 R /Desc (about) >>", "", "/abs/z.bin", 0, "z.bin", "/abs/z.bin"},
        {"42", "", "", 0, "", ""},
        {"/name.pdf", "", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        LoadedSpecification loaded(c.object);
        loaded.pdf.SetObject(21, "(/abs/z.bin)");
        const PDFFileSpecification specification = loaded.Load();
        EXPECT_EQ(specification.GetF().Str(), c.f) << c.object;
        EXPECT_EQ(specification.GetUF().ToUtf8(), c.uf) << c.object;
        EXPECT_EQ(specification.GetForm(), c.form) << c.object;
        EXPECT_EQ(specification.GetName().ToUtf8(), c.name) << c.object;
        EXPECT_EQ(specification.GetFileName(CUString(u"/srv/papers/doc.pdf")).ToUtf8(), c.path) << c.object;
        EXPECT_EQ(specification.GetEmbeddedFile(), nullptr);
    }
}

TEST(PDFFileSpecification, ARelativeNameNeedsTheDocumentsFolder)
{
    PDFFileSpecification specification(CUString(u"sub/x.pdf"));
    EXPECT_FALSE(specification.IsAbsolute());
    // A document name without a folder leaves nothing to resolve against, so the result is empty.
    // With "/doc.pdf" the folder is the root, and joining must not double its slash.
    EXPECT_EQ(specification.GetFileName(CUString(u"doc.pdf")).ToUtf8(), "");
    EXPECT_EQ(specification.GetFileName(CUString(u"/doc.pdf")).ToUtf8(), "/sub/x.pdf");
}

TEST(PDFFileSpecification, APathRoundTripsThroughAWrittenSpecification)
{
    struct Case
    {
        std::string path;
        std::string uf;
        std::string f; // the bytes of F: PDFDocEncoding, else UTF-16BE
    };
    // Doubled slashes become one and a trailing slash is dropped, so "//net/share/" turns into
    // "/net/share". Cyrillic letters do not fit PDFDocEncoding, so F holds UTF-16BE: 2 bytes of
    // byte order mark and 12 characters of 2 bytes make 26. The length is passed explicitly
    // because the literal contains zero bytes.
    const std::vector<Case> cases = {
        {"/docs/a b.txt", "/docs/a b.txt", "/docs/a b.txt"},
        {"dir//a.pdf", "dir/a.pdf", "dir/a.pdf"},
        {"//net/share/", "/net/share", "/net/share"},
        {"/tmp/мир.txt", "/tmp/мир.txt",
         std::string("\xFE\xFF\0/\0t\0m\0p\0/\x04\x3C\x04\x38\x04\x40\0.\0t\0x\0t", 26)},
    };
    for (const Case& c : cases) {
        StructureFile pdf;
        CPDF_File& file = pdf.Open();
        PDFFileSpecification specification(CUString::FromUtf8(c.path));
        EXPECT_EQ(specification.GetUF().ToUtf8(), c.uf) << c.path;
        EXPECT_EQ(specification.GetF().Str(), c.f) << c.path;
        EXPECT_EQ(specification.GetWindowsPath().ToUtf8(), c.uf) << c.path;
        specification.SetDesc(CUString::FromUtf8("Beschreibung ü"));
        // The specification is saved as an object of the open file and loaded again through its
        // reference, so nothing is written to disk.
        std::shared_ptr<PDFObjectReference> written = specification.Save(file);
        ASSERT_TRUE(written);
        const std::string text = ZelkTest::Written(*file.LoadObjByRef(*written));
        EXPECT_EQ(text.find("/Type"), std::string::npos) << text;
        PDFFileSpecification reread;
        reread.Load(written.get(), file);
        EXPECT_EQ(reread.GetUF().ToUtf8(), c.uf);
        EXPECT_EQ(reread.GetF().Str(), c.f);
        EXPECT_EQ(reread.GetDesc().ToUtf8(), "Beschreibung ü");
        EXPECT_EQ(reread.GetForm(), PDFFileSpecification::kFileForm);
    }
    // The URL form keeps the address as it is.
    PDFFileSpecification url;
    // The form is set before the path so that the path is taken as an address: both doubled
    // slashes stay, where a file path would lose them.
    url.SetForm(PDFFileSpecification::kURLForm);
    url.SetPath(CUString(u"https://example.org//x"));
    EXPECT_EQ(url.GetUF().ToUtf8(), "https://example.org//x");
    EXPECT_TRUE(url.IsAbsolute());
}

TEST(PDFFileSpecification, DocumentSuppliedNamesAreReducedToOneSafeComponent)
{
    // What remains is the part after the last slash, backslash or drive colon, so "/etc/" leaves
    // nothing. "." and ".." give an empty name, but "..." is an ordinary one. A control character
    // empties the whole name and is not just removed from it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"../../x", "x"},
        {"..\\..\\x.bat", "x.bat"},
        {"", ""},
        {".", ""},
        {"..", ""},
        {"C:\\x", "x"},
        {"C:x", "x"},
        {"C:", ""},
        {"/etc/", ""},
        {"a\tb.txt", ""},
        {"bell\x07.txt", ""},
        {"report 2024.pdf", "report 2024.pdf"},
        {"...", "..."},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(PDFFileSpecification::SafeFileName(CUString::FromUtf8(name)).ToUtf8(), safe) << name;
    }
}

TEST(PDFFileSpecification, ATextEntryOfAnotherKindIsAnError)
{
    // A wrong type inside the dictionary raises an error, unlike a specification object that is
    // itself of a wrong type. F is valid in both bodies, so the error comes from UF or Desc.
    for (const char* body : {"<< /F (a) /UF 5 >>", "<< /F (a) /Desc /Name >>"}) {
        LoadedSpecification loaded(body);
        const ZelkTest::RaisedError raised = ZelkTest::CatchEngineError([&] { loaded.Load(); });
        EXPECT_EQ(raised.code, 15) << body;
        EXPECT_TRUE(raised.HasLine("Message: Object type must be literal or hex string")) << raised.text;
    }
}

TEST(PDFFileSpecification, SizeAndDatesComeFromTheDiskFileWithoutAnEmbeddedOne)
{
    StructureFile pdf;
    CPDF_File& file = pdf.Open();
    // The file lies in the document's folder, so the bare name "beside.bin" resolves to it.
    const auto beside = pdf.Folder() / "beside.bin";
    ZelkTest::WriteFile(beside, ZelkTest::PatternBytes(12345));
    struct stat info
    {
    };
    ASSERT_EQ(::stat(beside.c_str(), &info), 0);
    // The expected date is the file's modification time in local time. The tm fields count years
    // from 1900 and months from zero, hence the offsets in the comparisons.
    std::tm local{};
    ::localtime_r(&info.st_mtim.tv_sec, &local);

    PDFFileSpecification specification(CUString(u"beside.bin"));
    EXPECT_EQ(specification.GetSize(file), 12345);
    const std::optional<PDFDate> modified = specification.GetModDate(file);
    ASSERT_TRUE(modified);
    EXPECT_EQ(modified->year, local.tm_year + 1900);
    EXPECT_EQ(modified->month, local.tm_mon + 1);
    EXPECT_EQ(modified->day, local.tm_mday);
    EXPECT_EQ(modified->hour, local.tm_hour);
    EXPECT_EQ(modified->minute, local.tm_min);
    EXPECT_EQ(modified->second, local.tm_sec);
    // Only the presence of a creation date is checked, not its value.
    EXPECT_TRUE(specification.GetCreationDate(file));

    // A file that does not exist gives no size and no date, and raises no error.
    PDFFileSpecification missing(CUString(u"missing.bin"));
    EXPECT_FALSE(missing.GetSize(file));
    EXPECT_FALSE(missing.GetModDate(file));
}
