// A save through the document writes back what the document does not model as it was read: the
// named scripts and attachments it cannot read, the keys of a file specification it has no field
// for, the resources of pages an optimised save never loaded, and references to objects the file
// lacks. Each file is read by qpdf before and after the save.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "engine/document/navigation/EmbeddedFilesManager.h"
#include "engine/document/pages/Page.h"
#include "engine/objects/file/OptimizeSettings.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestPaths.h"

using namespace Zelk;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// What qpdf reads of the named scripts and attachments (see qpdf_kept.py).
std::string QpdfKept(const fs::path& path)
{
    const ProcessResult result = RunProcess(
        {"python3", "-S", std::string(ZELK_TEST_SOURCE_DIR) + "/engine/document/document/qpdf_kept.py", path.string()});
    return result.exitCode == 0 ? result.output : "failed: " + result.errorOutput;
}

// One object of the file as qpdf --json shows it (its "value" or a stream's "dict"); "absent"
// when qpdf lists no such object.
std::string QpdfObject(const fs::path& path, int number)
{
    const std::string script = "import json,subprocess,sys\n"
                               "r=subprocess.run(['qpdf','--json=2','--json-key=qpdf',sys.argv[1]],"
                               "capture_output=True,text=True)\n"
                               "o=json.loads(r.stdout)['qpdf'][1].get('obj:" +
                               std::to_string(number) +
                               " 0 R')\n"
                               "print('absent' if o is None else json.dumps(o.get('value',o.get('stream',{}).get('dict')),"
                               "sort_keys=True))\n";
    const ProcessResult shown = RunProcess({"python3", "-S", "-c", script, path.string()});
    return shown.exitCode == 0 ? shown.output.substr(0, shown.output.size() - 1) : "failed: " + shown.errorOutput;
}

// A line of pdfinfo's, its words one space apart; "none" without it.
std::string Pdfinfo(const fs::path& path, const std::string& field)
{
    const std::string info = RunProcess({"pdfinfo", path.string()}).output;
    const size_t at = info.find(field + ":");
    if (at == std::string::npos)
        return "none";
    std::istringstream words(info.substr(at, info.find('\n', at) - at));
    std::string line;
    for (std::string word; words >> word;)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

// Turns the optimise switch on for the scope.
struct OptimisedSave
{
    OptimisedSave() { OptimizeSettingsBase::SetOptimizeEnabled(true); }
    ~OptimisedSave() { OptimizeSettingsBase::SetOptimizeEnabled(false); }
};

} // namespace

// Scripts: one whose Next chain comes back to its first action, one without S, one that is no
// dictionary, one well formed. Attachments: one the catalog's AF names too, with keys the
// document has no field for, and one whose UF is a number.
TEST(SaveKeepsWhatItDoesNotModel, NamedScriptsAndAttachmentsComeBackAsRead)
{
    ScratchFolder folder("save-keeps-names");
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /Names 4 0 R /AF [20 0 R] >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>");
    pdf.SetObject(4, "<< /JavaScript 5 0 R /EmbeddedFiles 6 0 R >>");
    pdf.SetObject(5, "<< /Names [(loop) 10 0 R (noS) 12 0 R (notdict) (just text) (plain) 13 0 R] >>");
    pdf.SetObject(6, "<< /Names [(af.txt) 20 0 R (baduf.txt) 21 0 R] >>");
    pdf.SetObject(10, "<< /Type /Action /S /JavaScript /JS (app.alert\\('a'\\)) /Next 11 0 R >>");
    pdf.SetObject(11, "<< /Type /Action /S /JavaScript /JS (app.alert\\('b'\\)) /Next 10 0 R >>");
    pdf.SetObject(12, "<< /JS (no kind) >>");
    pdf.SetObject(13, "<< /Type /Action /S /JavaScript /JS (app.alert\\('c'\\)) >>");
    pdf.SetObject(20, "<< /Type /Filespec /F (af.txt) /UF (af.txt) /Desc (kept) /AFRelationship /Data "
                      "/CI << /URL (https://example.org) >> /Thumb 24 0 R /EF << /F 22 0 R >> >>");
    pdf.SetObject(21, "<< /Type /Filespec /F (bad.txt) /UF 5 /EF << /F 22 0 R >> >>");
    pdf.SetStream(22, "/Type /EmbeddedFile", "hello");
    pdf.SetStream(24, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray "
                      "/BitsPerComponent 8",
                  "\x80");
    const fs::path original = folder / "in.pdf";
    WriteFile(original, pdf.Build("/Root 1 0 R"));
    const std::string before = QpdfKept(original);
    ASSERT_NE(before.find(" ; loops"), std::string::npos) << before;

    const fs::path saved = folder / "out.pdf";
    {
        CountingDocument document;
        ASSERT_TRUE(document.Open(original));
        // Only what can be read is modelled; the rest waits to be written back.
        EXPECT_EQ(document.GetNamedScripts().size(), 2u);
        EXPECT_EQ(document.GetEmbeddedFilesManager()->GetCount(), 1);
        ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    }
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    // The loop is written once; everything else reads as before, the AF element and the tree
    // naming one object still.
    EXPECT_EQ(QpdfKept(saved), std::regex_replace(before, std::regex(" ; loops"), ""));
    EXPECT_NE(before.find("af\t0\t<</AFRelationship \"/Data\" /CI <</URL \"u:https://example.org\">> /Desc "
                          "\"u:kept\" /F \"u:af.txt\" /Thumb R /Type \"/Filespec\" /UF \"u:af.txt\">>\tu:af.txt"),
              std::string::npos)
        << before;
}

// References to objects the file lacks read as null before and after the save: the new objects
// the save makes (the catalog, the information) take other numbers.
TEST(SaveKeepsWhatItDoesNotModel, DanglingReferencesStayDangling)
{
    ScratchFolder folder("save-keeps-dangling");
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [5 0 R 6 0 R] >>");
    const fs::path original = folder / "in.pdf";
    WriteFile(original, pdf.Build("/Root 1 0 R /Info 7 0 R"));
    const fs::path saved = folder / "out.pdf";
    {
        CountingDocument document;
        ASSERT_TRUE(document.Open(original));
        ASSERT_NE(document.GetPage(0), nullptr);
        ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    }
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    EXPECT_EQ(Pdfinfo(saved, "Pages"), "Pages: 1");
    // The page still names 5 and 6, which qpdf reads as null; the information the save writes
    // takes the number the trailer named for it.
    EXPECT_NE(QpdfObject(saved, 3).find("\"/Annots\": [\"5 0 R\", \"6 0 R\"]"), std::string::npos)
        << QpdfObject(saved, 3);
    for (int dangling : {5, 6})
        EXPECT_EQ(QpdfObject(saved, dangling), "null") << dangling;
    EXPECT_NE(QpdfObject(saved, 7).find("/ModDate"), std::string::npos);
}

// An optimised save of a document whose pages were never loaded, and of one whose first page
// was: every page keeps each font, image, graphics state, property list and procedure set of
// its resources, also those its content never names; fonts, given by reference or as a direct
// dictionary, are kept as read (pdffonts lists the same).
TEST(SaveKeepsWhatItDoesNotModel, AnOptimisedSaveKeepsEveryPagesResources)
{
    ScratchFolder folder("save-keeps-resources");
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    std::string kids;
    for (int i = 0; i < 3; ++i) {
        const int page = 10 + 2 * i;
        pdf.SetObject(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                                std::to_string(page + 1) +
                                " 0 R /Resources << /ProcSet [/PDF /Text /ImageB] /Font << /F1 3 0 R /F2 4 0 R "
                                "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> >> "
                                "/XObject << /Im1 5 0 R >> /ExtGState << /G1 6 0 R >> /Properties << /P1 7 0 R >> "
                                ">> >>");
        pdf.SetStream(page + 1, "",
                      "/G1 gs BT /F1 12 Tf 20 100 Td (Page " + std::to_string(i + 1) +
                          ") Tj /F3 12 Tf 0 20 Td (direct) Tj ET q 50 0 0 50 100 20 cm /Im1 Do Q");
        kids += std::to_string(page) + " 0 R ";
    }
    pdf.SetObject(2, "<< /Type /Pages /Kids [" + kids + "] /Count 3 >>");
    pdf.SetObject(3, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.SetObject(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
    pdf.SetStream(5, "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                  "\x40");
    pdf.SetObject(6, "<< /Type /ExtGState /CA 0.5 >>");
    pdf.SetObject(7, "<< /Type /OCG /Name (layer) >>");
    const fs::path original = folder / "in.pdf";
    WriteFile(original, pdf.Build("/Root 1 0 R"));

    for (bool loadFirst : {false, true}) {
        SCOPED_TRACE(loadFirst ? "first page loaded" : "no page loaded");
        const fs::path saved = folder / "out.pdf";
        {
            CountingDocument document;
            ASSERT_TRUE(document.Open(original));
            if (loadFirst) {
                ASSERT_NE(document.GetPage(0), nullptr);
            }
            OptimisedSave optimised;
            ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
        }
        EXPECT_EQ(QpdfCheckFailure(saved), "");
        for (int page = 1; page <= 3; ++page) {
            const std::string number = std::to_string(page);
            const ProcessResult fontsBefore = RunProcess({"pdffonts", "-f", number, "-l", number, original.string()});
            const ProcessResult fontsAfter = RunProcess({"pdffonts", "-f", number, "-l", number, saved.string()});
            EXPECT_EQ(fontsAfter.output, fontsBefore.output) << "page " << page;
            // The resource dictionary names the same resources of each kind.
            const std::string resources = QpdfObject(saved, 10 + 2 * (page - 1));
            for (const char* name : {"/F1", "/F2", "/F3", "/Im1", "/G1", "/P1", "/ImageB"})
                EXPECT_NE(resources.find(name), std::string::npos) << name << " on page " << page << ": " << resources;
        }
    }
}

// A real or an integer of any length in a page dictionary reads as the nearest value: the page
// is not lost.
TEST(SaveKeepsWhatItDoesNotModel, LongNumbersInAPageDictionaryRead)
{
    ScratchFolder folder("save-keeps-numbers");
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612.00000000000000000000000000000000001 " +
                         std::string(40, '0') + "792] /UserUnit 1." + std::string(60, '0') + " >>");
    const fs::path original = folder / "in.pdf";
    WriteFile(original, pdf.Build("/Root 1 0 R"));
    CountingDocument document;
    ASSERT_TRUE(document.Open(original));
    ASSERT_EQ(document.GetPageCount(), 1);
    const fs::path saved = folder / "out.pdf";
    ASSERT_EQ(document.Save(WidePath(saved), DocumentInfoDefaults{}), Document::kSaved);
    EXPECT_EQ(QpdfCheckFailure(saved), "");
    EXPECT_EQ(Pdfinfo(saved, "Page size"), "Page size: 612 x 792 pts (letter)");
}
