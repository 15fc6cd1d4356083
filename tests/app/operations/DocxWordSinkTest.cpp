// The Word documents the export writes, read back by other programs: python-docx reads the
// sections, runs and pictures of a .docx built call by call; LibreOffice reads the export of a
// text file (its text holds the lines pdftotext finds, in order) and the Word 97-2003 file of a
// ".doc" target; zelktool export-word runs the same export on the command line.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/operations/core/ConvertManager.h"
#include "app/operations/core/DocxWordSink.h"
#include "app/operations/core/OfficeConverter.h"
#include "app/operations/core/PageImageExport.h"
#include "engine/content/images/Image.h"
#include "tests/app/operations/WordExportFixtures.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace Zelk::App;
using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// The LibreOffice and command line tests both export this file, found under ZELK_CORPUS_DIR; the
// other two tests build their own input. A replacement must hold more than 100 lines of text, have
// pages 2 and 4, and have no page 99.
constexpr const char* kTextManual = "py-pdf_sample-files/pdflatex-outline.pdf";

// A newline at the end of the text adds no empty last entry, so a program's output can be compared
// whole with a list of expected lines. Blank lines in between are kept as empty strings.
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The words of the text joined by single spaces.
std::string Normalised(const std::string& text)
{
    std::istringstream stream(text);
    std::string out;
    // Extraction skips any run of white space, including the form feeds pdftotext puts between
    // pages, so "a  b\f" becomes "a b" and a line of blanks becomes empty.
    for (std::string word; stream >> word;)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

std::vector<std::string> Files(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted to be comparable with a
    // literal list. Hidden files are listed too, which lets a leftover temporary file show.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(DocxWordSink, PythonDocxReadsSectionsRunsAndPictures)
{
    ScratchFolder scratch("docx");
    DocxWordSink sink("");
    ASSERT_TRUE(sink.Open());
    ASSERT_EQ(sink.AddDocument(), "Document1");
    // Appends text and formats just that text. The end position counts the closing paragraph mark,
    // so both bounds are moved back by one: with an end of 1 before, the 14 characters of "Red
    // Helvetica " move it to 15 and the font goes on 0 to 14. A size of 0 leaves the run without a
    // font of its own.
    auto write = [&](std::u16string_view text, const char* font, int32_t size, uint32_t colour,
                     bool bold = false, bool italic = false) {
        const int32_t start = sink.LastParagraphEnd();
        sink.InsertAfterLastParagraph(text);
        if (size != 0)
            sink.SetFont(start - 1, sink.LastParagraphEnd() - 1, font, size, colour, bold, italic);
    };
    const float cm = sink.CentimetersToPoints(1.0f);
    sink.SetLastSectionPageSize(21.0f * cm, 29.7f * cm);
    // Colours carry red in the lowest byte: 0x000000FF is read back as FF0000 and 0x00FF0000 as
    // 0000FF. The ampersand and angle brackets in the next run would break the document's XML if
    // they were not escaped.
    write(u"Red Helvetica ", "Helvetica", 12, 0x000000FFu);
    write(u"blue & <Times>", "Times Roman", 9, 0x00FF0000u, true, true);
    write(u" italic", "Times Roman", 9, 0x00FF0000u, false, true);
    sink.InsertParagraphAfter();
    // The break comes before the new page size because the size goes to the last section; in the
    // other order the portrait section just filled would turn landscape.
    sink.InsertBreak(WordBreak::NextPageSection);
    sink.SetLastSectionPageSize(29.7f * cm, 21.0f * cm);
    // The vertical tab is a line break within the paragraph: the reader shows one run with a
    // newline in it, not two paragraphs.
    write(u"plain\vline", "", 0, 0);
    sink.InsertParagraphAfter();
    sink.InsertBreak(WordBreak::NextPageSection);
    sink.SetLastSectionPageSize(21.0f * cm, 29.7f * cm);
    // A picture of 40 x 20 pixels (30 x 15 points as placed), scaled to 4 x 1 cm and turned.
    const std::string png = (scratch / "picture.png").string();
    ASSERT_TRUE(WritePageImage(Zelk::Image::CreateBlank(40, 20), png, "png"));
    WordShape* shape = sink.AddPicture(png);
    ASSERT_NE(shape, nullptr);
    EXPECT_FLOAT_EQ(shape->Width(), 30.0f);
    EXPECT_FLOAT_EQ(shape->Height(), 15.0f);
    // Each factor is the wanted size over the present size in centimetres. 30 points are about
    // 1.06 cm, giving a factor near 3.78 for 4 cm; 15 points are about 0.53 cm, giving about 1.89
    // for 1 cm. The factors differ, so scaling one side must leave the other alone.
    shape->ScaleWidth(4.0f / (shape->Width() / cm));
    shape->ScaleHeight(1.0f / (shape->Height() / cm));
    shape->SetRotation(-30.0f);
    sink.InsertParagraphAfter();
    sink.SetProofingChecked();
    // A picture that cannot be read gives null and leaves no trace in the document: the reader
    // below finds a single shape.
    EXPECT_EQ(sink.AddPicture((scratch / "missing.png").string()), nullptr);

    const fs::path out = scratch / "built.docx";
    ASSERT_TRUE(sink.SaveAs(0, out.string()));
    EXPECT_EQ(sink.DocumentFullName(0), out.string());
    // Written beside the target and renamed: nothing else is left in the folder.
    EXPECT_EQ(Files(scratch.Path()), (std::vector<std::string>{"built.docx", "picture.png"}));

    const ProcessResult read = RunProcess(
        {"/usr/bin/python3", std::string(ZELK_TEST_SOURCE_DIR) + "/tools/read_docx.py", out.string()}, 60);
    // The reader script ends with 77 when its library is absent. The skip also leaves out the
    // checks on the raw parts at the end of the test.
    if (read.exitCode == 77)
        GTEST_SKIP() << "python3-docx not installed";
    ASSERT_EQ(read.exitCode, 0) << read.errorOutput;
    // Page sizes are in twentieths of a point: 21 cm is 595.3 points, hence 11906, and 29.7 cm
    // gives 16838. The run without a font reads as None with dashes.
    const std::vector<std::string> expected = {
        "section 11906 16838 PORTRAIT (0)",
        "section 16838 11906 LANDSCAPE (1)",
        "section 11906 16838 PORTRAIT (0)",
        "run 'Red Helvetica ' Helvetica 12.0 FF0000",
        "run 'blue & <Times>' Times Roman 9.0 0000FF bold italic",
        "run ' italic' Times Roman 9.0 0000FF italic",
        "run 'plain\\nline' None - -",
        // 4 cm and 1 cm in EMU.
        "shape 1440000 360000",
    };
    EXPECT_EQ(SplitLines(read.output), expected);
    // The parts are taken by position, 2 for the document's text and 4 for the proofing state, so
    // a change in their order breaks these checks. Rotation is stored in 60000ths of a degree and
    // not negative: -30 becomes 330, and 330 x 60000 is 19800000.
    const std::string document = sink.GetParts(0)[2].second;
    EXPECT_NE(document.find("<a:xfrm rot=\"19800000\">"), std::string::npos);
    EXPECT_NE(sink.GetParts(0)[4].second.find("w:spelling=\"clean\""), std::string::npos);
}

TEST(DocxWordSink, LibreOfficeReadsTheExport)
{
    std::unique_ptr<PDFUtilities> office = PDFUtilities::Create();
    if (!office)
        GTEST_SKIP() << "LibreOffice (soffice) not installed";
    // Convert is called on the derived class. The cast is unchecked, so it holds only while Create
    // makes an OfficeConverter.
    auto& converter = static_cast<OfficeConverter&>(*office);
    ScratchFolder scratch("docx-office");
    const std::string manual = std::string(ZELK_CORPUS_DIR) + "/" + kTextManual;

    // The .docx as text holds every line pdftotext finds in the source, in order.
    OpenedWordTestDocument opened(manual);
    ASSERT_TRUE(opened.loaded);
    DocxWordSink sink;
    RecordingConvertHost host;
    ConvertManager manager(opened.Engine(), sink, host, (scratch / "manual.docx").string());
    ASSERT_EQ(manager.Run(), 1);
    ASSERT_EQ(converter.Convert((scratch / "manual.docx").string(), (scratch / "manual.txt").string(),
                                "txt:Text (encoded):UTF8", ".txt"),
              PDFUtilities::kPrinted);
    const std::string text = Normalised(ReadFile(scratch / "manual.txt"));
    const ProcessResult peer = RunProcess({"pdftotext", manual, "-"}, 60);
    ASSERT_EQ(peer.exitCode, 0);
    // The search resumes after each hit, so lines must come in the source's order and a line that
    // occurs twice must be found twice. Both sides are normalised first, since the two programs
    // wrap and space text differently.
    size_t from = 0;
    int lines = 0;
    for (const std::string& line : SplitLines(peer.output)) {
        const std::string wanted = Normalised(line);
        if (wanted.empty())
            continue;
        ++lines;
        const size_t at = text.find(wanted, from);
        ASSERT_NE(at, std::string::npos) << "line " << lines << ": " << wanted;
        from = at + wanted.size();
    }
    // Without this count, an empty answer from pdftotext would let the loop pass with nothing
    // compared.
    EXPECT_GT(lines, 100);

    // A ".doc" target is a Word 97-2003 file, converted through the private temporary folder.
    RecordingConvertHost docHost;
    // The target has no extension and the manager completes it to ".doc". The sink is the one that
    // already holds the first export, so this also covers a second document in the same sink.
    ConvertManager doc(opened.Engine(), sink, docHost, (scratch / "manual").string());
    ASSERT_EQ(doc.Run(), 1);
    EXPECT_EQ(doc.GetTargetPath(), (scratch / "manual.doc").string());
    const ProcessResult kind = RunProcess({"file", "-b", (scratch / "manual.doc").string()}, 60);
    EXPECT_NE(kind.output.find("Composite Document File V2"), std::string::npos) << kind.output;
    // The host is shown the final path once, not the intermediate file the conversion goes
    // through.
    EXPECT_EQ(docHost.shown, std::vector<std::string>{(scratch / "manual.doc").string()});
}

TEST(DocxWordSink, ADocTargetWithoutLibreOfficeIsToldAndNothingWritten)
{
    ScratchFolder scratch("docx-no-office");
    WriteWordTestPdf(scratch / "in.pdf", {{595.0f, 842.0f, "BT /F1 12 Tf 50 700 Td (Text) Tj ET", 0}});
    OpenedWordTestDocument opened(scratch / "in.pdf");
    ASSERT_TRUE(opened.loaded);
    DocxWordSink sink("");
    RecordingConvertHost host;
    ConvertManager manager(opened.Engine(), sink, host, (scratch / "report").string());
    EXPECT_EQ(manager.Run(), 0);
    EXPECT_EQ(host.messages, std::vector<std::string>{"504 " + (scratch / "report.doc").string()});
    // A failed save is told through the host and gives a count of 0, but it is not the same as a
    // stopped export.
    EXPECT_FALSE(manager.IsStopped());
    // Neither the ".doc" nor an intermediate file may stay behind; only the input is left.
    EXPECT_EQ(Files(scratch.Path()), std::vector<std::string>{"in.pdf"});

    // A folder that cannot be written: told, and the document is not taken as saved.
    ConvertManager unwritable(opened.Engine(), sink, host,
                              (scratch / "no-such-folder" / "out.docx").string());
    EXPECT_EQ(unwritable.Run(), 0);
    EXPECT_EQ(host.messages.back(), "504 " + (scratch / "no-such-folder" / "out.docx").string());
    // The host served both runs, so this covers both failures: neither document was shown.
    EXPECT_TRUE(host.shown.empty());
}

TEST(DocxWordSink, CommandLineExport)
{
    ScratchFolder scratch("docx-tool");
    const std::string manual = std::string(ZELK_CORPUS_DIR) + "/" + kTextManual;
    const std::string out = (scratch / "manual.docx").string();
    const ProcessResult run = RunProcess({ZELK_TOOL_PATH, "export-word", manual, out, "--pages", "2,4"}, 120);
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    // The whole standard output is compared, so progress has to go to the error stream for this to
    // hold.
    EXPECT_EQ(run.output, "wrote " + out + "\n");
    EXPECT_NE(run.errorOutput.find("progress 100%"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(out));

    // Exit code 1 stands for an export that failed and 2 for wrong arguments. The text need only
    // occur somewhere in the error output.
    const struct
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* error;
    } refusals[] = {
        {{manual, out}, 1, "lock file"}, // the lock file below
        {{(scratch / "missing.pdf").string(), (scratch / "x.docx").string()}, 1, "error: "},
        {{manual, (scratch / "x.docx").string(), "--pages", "99"}, 1, "no page 99"},
        {{manual}, 2, "needs IN and OUT"},
    };
    // The lock is made only after the first export, which would otherwise be refused as well. Its
    // name belongs to manual.docx, so the rows that write x.docx fail for their own reasons.
    std::ofstream(scratch / ".~lock.manual.docx#") << "user,host\n";
    const auto before = fs::last_write_time(out);
    for (const auto& c : refusals) {
        std::vector<std::string> command = {ZELK_TOOL_PATH, "export-word"};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        const ProcessResult refused = RunProcess(command, 120);
        EXPECT_EQ(refused.exitCode, c.exitCode) << c.error;
        EXPECT_NE(refused.errorOutput.find(c.error), std::string::npos) << refused.errorOutput;
    }
    // An unchanged time shows that the refused export left the existing document alone; the
    // missing x.docx shows the same for the rows that name a new target.
    EXPECT_EQ(fs::last_write_time(out), before);
    EXPECT_FALSE(fs::exists(scratch / "x.docx"));
}
