// zelktool fields, and the interactive form of real files read and saved through the document,
// checked against qpdf.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/tools/ToolOutput.h"
#include "tests/support/TestPaths.h"

using ZelkTest::ProcessResult;
using ZelkTest::RunProcess;

namespace {

const std::string kQpdfFields = std::string(ZELK_SOURCE_DIR) + "/tests/tools/qpdf_fields.py";

ProcessResult Tool(std::vector<std::string> args)
{
    return ZelkTest::RunTool(std::move(args));
}

using ZelkTest::Columns;
using ZelkTest::Lines;

// What qpdf reads of the form: one line per field (name, type, value); with xfa, first a line
// saying whether the form has XFA.
std::string QpdfFields(const std::string& path, const std::string& password, bool xfa = false)
{
    std::vector<std::string> command{"python3", kQpdfFields, path};
    if (!password.empty()) {
        command.push_back("--password");
        command.push_back(password);
    }
    if (xfa)
        command.push_back("--xfa");
    const ProcessResult result = RunProcess(command, 300);
    return result.exitCode == 0 ? result.output : "failed: " + result.errorOutput;
}

std::string PdfInfoPages(const std::string& path, const std::string& password)
{
    std::vector<std::string> command{"pdfinfo"};
    if (!password.empty())
        command.insert(command.end(), {"-upw", password});
    command.push_back(path);
    for (const std::string& line : Lines(RunProcess(command, 60).output))
        if (line.rfind("Pages:", 0) == 0)
            return line;
    return "no page count";
}

// The files of the corpus that have a form and open without a password or with the one listed.
std::vector<ZelkTest::CorpusFile> FormFiles()
{
    std::vector<ZelkTest::CorpusFile> files;
    for (const ZelkTest::CorpusFile& entry : ZelkTest::CorpusFiles())
        if (entry.HasTag("acroform") && ZelkTest::CorpusFile::Password(entry.userPassword))
            files.push_back(entry);
    return files;
}

std::vector<std::string> PasswordArguments(const ZelkTest::CorpusFile& entry)
{
    const std::string password = *ZelkTest::CorpusFile::Password(entry.userPassword);
    if (password.empty())
        return {};
    return {"--password", password};
}

} // namespace

TEST(ZelkToolFields, OneLinePerFieldWithoutKidFields)
{
    ZelkTest::ScratchFolder folder("fields");
    ZelkTest::PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm 20 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    pdf.SetObject(20, "<< /Fields [21 0 R 24 0 R 25 0 R 26 0 R 27 0 R] >>");
    pdf.SetObject(21, "<< /T (a) /Kids [22 0 R 23 0 R 30 0 R] >>");
    pdf.SetObject(22, "<< /T (b) /FT /Tx /Ff 4096 /V (one\\ntwo\\tthree\\\\four\\rfive) /Parent 21 0 R >>");
    pdf.SetObject(23, "<< /T (c) /FT /Ch /V [(x) <FEFF00E9> /N] /Parent 21 0 R /Ff 131072 >>");
    pdf.SetObject(24, "<< /T <FEFF004B00F6006C006E> /FT /Btn /V /Yes >>");
    pdf.SetObject(25, "<< /T (sig) /FT /Sig /V 28 0 R >>");
    pdf.SetObject(26, "<< /T (plain) >>");
    pdf.SetObject(27, "<< /T (ctl\\001) /FT /Tx /V 29 0 R /Ff 8 >>");
    pdf.SetObject(28, "<< /Type /Sig >>");
    pdf.SetObject(29, "(by reference)");
    pdf.SetObject(30, "<< /Subtype /Widget /Rect [0 0 1 1] /Parent 21 0 R >>");
    const std::string path = (folder / "form.pdf").string();
    ZelkTest::WriteFile(path, pdf.Build("/Root 1 0 R"));
    ProcessResult result = Tool({"fields", path});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "a.b\tTx\t4096\tone\\ntwo\\tthree\\\\four\\rfive\n"
                             "a.c\tCh\t131072\tx|\u00e9|/N\n"
                             "K\u00f6ln\tBtn\t0\t/Yes\n"
                             "sig\tSig\t0\t28 0 R\n"
                             "plain\t-\t0\t-\n"
                             "ctl\\x01\tTx\t8\tby reference\n");
    EXPECT_EQ(result.errorOutput, "");

    // No form: nothing; a file that is no PDF: refused; wrong arguments: usage.
    ZelkTest::PdfBuilder plain;
    plain.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    plain.SetObject(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    const std::string none = (folder / "none.pdf").string();
    ZelkTest::WriteFile(none, plain.Build("/Root 1 0 R"));
    result = Tool({"fields", none});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "");
    const std::string junk = (folder / "junk.pdf").string();
    ZelkTest::WriteFile(junk, "not a pdf");
    result = Tool({"fields", junk});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errorOutput.rfind("error: ", 0), 0u) << result.errorOutput;
    EXPECT_EQ(Tool({"fields", path, "extra"}).exitCode, 2);
    EXPECT_EQ(Tool({"fields"}).exitCode, 2);
}

// Every form of the corpus: the fields zelktool prints are those qpdf finds, of the same types.
// Saved through the document with nothing changed, the form keeps every field, type and value as
// qpdf reads them, the file passes qpdf --check and keeps its pages; XFA is not written again.
class CorpusForm : public testing::TestWithParam<ZelkTest::CorpusFile>
{
};

TEST_P(CorpusForm, FieldsAgreeWithQpdfAndSurviveAnUnchangedSave)
{
    const ZelkTest::CorpusFile& entry = GetParam();
    const std::string path = ZelkTest::CorpusPath(entry);
    const std::string password = *ZelkTest::CorpusFile::Password(entry.userPassword);
    const bool xfa = entry.HasTag("xfa");
    std::string before = QpdfFields(path, password, xfa);
    if (xfa) {
        EXPECT_EQ(before.rfind("xfa yes\n", 0), 0u) << before.substr(0, 200);
        before = "xfa no\n" + before.substr(before.find('\n') + 1);
    }

    std::vector<std::string> args{"fields", path};
    for (const std::string& arg : PasswordArguments(entry))
        args.push_back(arg);
    const ProcessResult result = Tool(args);
    // A file the document refuses (its page tree cannot be read) has no form to show.
    if (result.exitCode == 1 && result.errorOutput.rfind("error: ", 0) == 0) {
        args[0] = "info";
        if (Tool(args).errorOutput == result.errorOutput)
            GTEST_SKIP() << result.errorOutput;
    }
    ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
    std::map<std::string, std::string> ours;
    for (const std::string& line : Lines(result.output)) {
        const std::vector<std::string> columns = Columns(line);
        ASSERT_EQ(columns.size(), 4u) << line;
        ours[columns[0]] = columns[1];
    }
    std::map<std::string, std::string> theirs;
    for (const std::string& line : Lines(before)) {
        const std::vector<std::string> columns = Columns(line);
        if (columns.size() == 3)
            theirs[columns[0]] = columns[1];
    }
    EXPECT_EQ(ours, theirs);

    ZelkTest::ScratchFolder folder("fields-saved");
    const std::string out = (folder / "out.pdf").string();
    args = {"resave", path, out, "--through-document"};
    for (const std::string& arg : PasswordArguments(entry))
        args.push_back(arg);
    const ProcessResult saved = Tool(args);
    ASSERT_EQ(saved.exitCode, 0) << saved.errorOutput;
    EXPECT_EQ(ZelkTest::QpdfCheckFailure(out, password), "");
    EXPECT_EQ(QpdfFields(out, password, xfa), before);
    EXPECT_EQ(PdfInfoPages(out, password), PdfInfoPages(path, password));
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusForm, testing::ValuesIn(FormFiles()),
                         [](const testing::TestParamInfo<ZelkTest::CorpusFile>& info) {
                             return info.param.testName;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusForm);
