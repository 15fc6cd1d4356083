// zelktool export-fdf as a process over real form files: the FDF it writes reads back (through the
// engine and, independently, through mutool) as qpdf reads the source's fields; the URL-encoded
// body is the FDF's fields escaped; real FDF files fill their forms as the files filled by others
// show; and every form of the corpus survives an export filled back into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/document/forms/FdfDocument.h"
#include "tests/support/Corpus.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"
#include "tests/tools/FormValues.h"
#include "tests/tools/ToolOutput.h"

using namespace ZelkTest;

namespace {

const std::string kMutoolFields = std::string(ZELK_SOURCE_DIR) + "/tests/tools/mutool_fdf_fields.py";

using Values = std::map<std::string, std::string>;

// qpdf's values as an export gives them: a name without its "/", none as empty.
Values AsExported(const Values& qpdf)
{
    Values values;
    for (const auto& [name, value] : qpdf)
        values[name] = value == "null" ? "" : value.substr(0, 1) == "/" ? value.substr(1) : value;
    return values;
}

// An empty value (an empty string or name) as none.
Values EmptyAsNone(Values values)
{
    for (auto& [name, value] : values)
        if (value.empty() || value == "/")
            value = "null";
    return values;
}

Values EngineRead(const std::filesystem::path& fdf)
{
    Values values;
    const std::unique_ptr<Zelk::FdfDocument> document = Zelk::FdfDocument::Open(WidePath(fdf));
    EXPECT_TRUE(document) << fdf;
    if (document)
        for (const Zelk::FdfField& field : document->GetFields())
            values[field.name.ToUtf8()] = field.values.empty() ? "" : field.values.front().ToUtf8();
    return values;
}

Values MutoolRead(const std::filesystem::path& fdf)
{
    const ProcessResult read = RunProcess({"python3", kMutoolFields, fdf.string()}, 120);
    EXPECT_EQ(read.exitCode, 0) << read.errorOutput;
    Values values;
    for (const std::string& line : Lines(read.output))
        if (const std::vector<std::string> columns = Columns(line); columns.size() == 2)
            values[columns[0]] = columns[1];
    return values;
}

// "%XX" back to bytes.
std::string Unescape(const std::string& text)
{
    std::string bytes;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size()) {
            bytes += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else {
            bytes += text[at];
        }
    }
    return bytes;
}

std::vector<std::string> PasswordArgs(const CorpusFile& entry)
{
    const std::optional<std::string> password = CorpusFile::Password(entry.userPassword);
    if (!password || password->empty())
        return {};
    return {"--password", *password};
}

} // namespace

TEST(ZelkToolExportFdf, TheFdfReadsBackAsQpdfReadsTheSource)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("zelktool-export-fdf");
    for (const char* file : {"tcocca_active_pdftk/spec.pdf", "mikehaertl_php-pdftk/filledform.pdf",
                             "py-pdf_sample-files/libreoffice-form.pdf"}) {
        SCOPED_TRACE(file);
        const std::optional<CorpusFile> entry = FindCorpusFile(file);
        ASSERT_TRUE(entry);
        const auto out = folder / "out.fdf";
        const ProcessResult exported = RunTool({"export-fdf", CorpusPath(*entry), out.string()});
        ASSERT_EQ(exported.exitCode, 0) << exported.errorOutput;
        const Values expected = AsExported(QpdfValues(CorpusPath(*entry)));
        EXPECT_EQ(exported.output, "exported " + std::to_string(expected.size()) + " fields\n");
        EXPECT_EQ(ReadFile(out).substr(0, 9), "%FDF-1.2\n");
        EXPECT_EQ(EngineRead(out), expected);
        EXPECT_EQ(MutoolRead(out), expected);
    }
}

// The body is the FDF export's fields, in order, escaped byte by byte, without the last "&".
TEST(ZelkToolExportFdf, TheUrlEncodedBodyIsWhatASubmissionSends)
{
    const std::optional<CorpusFile> entry = FindCorpusFile("mikehaertl_php-pdftk/filledform.pdf");
    if (!entry)
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("zelktool-export-url");
    const auto body = folder / "body.txt";
    const auto fdf = folder / "out.fdf";
    const ProcessResult url = RunTool({"export-fdf", CorpusPath(*entry), body.string(), "--urlencoded"});
    ASSERT_EQ(url.exitCode, 0) << url.errorOutput;
    ASSERT_EQ(RunTool({"export-fdf", CorpusPath(*entry), fdf.string()}).exitCode, 0);
    EXPECT_EQ(url.output, "exported 5 fields\n");
    const std::string text = ReadFile(body);
    // The fields in their form's order, "@" and "." escaped too; no newline.
    EXPECT_EQ(
        text,
        "checkbox%201=Yes&checkbox%202=0&radio%201=2&email=test%40email%2Ecom&name=J%C3%BCrgen%20"
        "%C4%8D%C3%A1rka%20%C4%8D%C4%8C%C4%87%C4%86%C4%91%C4%90%20%D0%BC%D0%B8%D1%80%D0%B0%D0%BD%D0%BE");
    std::string fromFdf;
    const std::unique_ptr<Zelk::FdfDocument> document = Zelk::FdfDocument::Open(WidePath(fdf));
    ASSERT_TRUE(document);
    for (const Zelk::FdfField& field : document->GetFields())
        fromFdf += (fromFdf.empty() ? "" : "&") + field.name.ToUtf8() + "=" + field.values.at(0).ToUtf8();
    EXPECT_EQ(Unescape(text), fromFdf);
}

// FDF files and the forms others filled with them.
TEST(ZelkToolExportFdf, RealFdfFilesFillTheirFormsAsOthersFilledThem)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("zelktool-fdf-pairs");
    struct Pair
    {
        const char* form;
        const char* fdf;
        const char* filled;
        std::vector<std::string> shown; // values the filled page shows
    };
    const Pair pairs[] = {
        {"mikehaertl_php-pdftk/form.pdf",
         "mikehaertl_php-pdftk/data.fdf",
         "mikehaertl_php-pdftk/filledform.pdf",
         {"test@email.com"}},
        {"tcocca_active_pdftk/spec.pdf",
         "tcocca_active_pdftk/spec.fdf",
         "tcocca_active_pdftk/fill_form__expect.pdf",
         {"text_not_required", "text_required"}},
    };
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.form);
        const auto out = folder / "filled.pdf";
        const ProcessResult filled = RunTool({"fill", CorpusFolder() + "/" + pair.form, out.string(), "--fdf",
                                              CorpusFolder() + "/" + pair.fdf});
        ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
        EXPECT_EQ(filled.errorOutput, "");
        EXPECT_EQ(RunProcess({"qpdf", "--check", out.string()}, 120).exitCode, 0);
        EXPECT_EQ(QpdfValues(out), QpdfValues(CorpusFolder() + "/" + pair.filled));
        // Every widget shows the value imported, not the text it was read with.
        const ProcessResult text = RunProcess({"mutool", "draw", "-q", "-F", "txt", out.string()}, 120);
        for (const std::string& value : pair.shown)
            EXPECT_NE(text.output.find(value), std::string::npos) << value << " not in:\n" << text.output;
    }
    // The export names the fields the FDF file made from the same form names.
    const auto out = folder / "spec.fdf";
    ASSERT_EQ(
        RunTool({"export-fdf", CorpusFolder() + "/tcocca_active_pdftk/spec.pdf", out.string()}).exitCode, 0);
    std::set<std::string> ours, theirs;
    for (const auto& [name, value] : EngineRead(out))
        ours.insert(name);
    for (const auto& [name, value] : EngineRead(CorpusFolder() + "/tcocca_active_pdftk/expect.fdf"))
        theirs.insert(name);
    EXPECT_EQ(ours, theirs);
}

// Every form of the corpus that opens with a known password: its values exported and filled back
// into it leave qpdf reading the same values. One test each, so that they run side by side.
namespace {

std::vector<CorpusFile> CorpusForms()
{
    std::vector<CorpusFile> forms;
    for (const CorpusFile& entry : CorpusFiles())
        if (entry.HasTag("acroform") && CorpusFile::Password(entry.userPassword))
            forms.push_back(entry);
    return forms;
}

class CorpusFormExport : public testing::TestWithParam<CorpusFile>
{};

} // namespace

TEST_P(CorpusFormExport, TakesItsOwnExportBack)
{
    const CorpusFile& entry = GetParam();
    ScratchFolder folder("zelktool-fdf-corpus");
    const std::string password = CorpusFile::Password(entry.userPassword).value();
    const auto fdf = folder / "export.fdf";
    const auto out = folder / "filled.pdf";
    std::vector<std::string> exportArgs = {"export-fdf", CorpusPath(entry), fdf.string()};
    std::vector<std::string> fillArgs = {"fill", CorpusPath(entry), out.string(), "--fdf", fdf.string()};
    for (const std::string& arg : PasswordArgs(entry)) {
        exportArgs.push_back(arg);
        fillArgs.push_back(arg);
    }
    const ProcessResult exported = RunTool(exportArgs);
    if (exported.exitCode != 0) {
        // A file the engine refuses is refused by fill too: nothing to compare.
        EXPECT_EQ(exported.exitCode, 1) << exported.errorOutput;
        return;
    }
    const ProcessResult filled = RunTool(fillArgs);
    ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
    // FDF carries no difference between an empty value and none: an empty V may come back as
    // no V.
    EXPECT_EQ(EmptyAsNone(QpdfValues(out, password)), EmptyAsNone(QpdfValues(CorpusPath(entry), password)));
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFormExport, testing::ValuesIn(CorpusForms()),
                         [](const testing::TestParamInfo<CorpusFile>& info) { return info.param.testName; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CorpusFormExport);

// A list box with several values selected: both exports carry every value (the FDF an array,
// the body one pair per value), and each filled back into the form leaves qpdf reading the same
// array.
TEST(ZelkToolExportFdf, EverySelectedValueOfAListBoxSurvivesBothExports)
{
    ScratchFolder folder("zelktool-export-multiple");
    ZelkTest::PdfBuilder fixture;
    fixture.SetObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>");
    fixture.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    fixture.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>");
    fixture.SetObject(4, "<< /Type /Annot /Subtype /Widget /Rect [10 10 110 90] /P 3 0 R /FT /Ch /T (city) "
                         "/Ff 2097152 /Opt [(Oslo) (Lima) (Pune) (Kyiv)] /V [(Lima) (Kyiv)] /I [1 3] >>");
    const auto fixturePath = folder / "fixture.pdf";
    std::ofstream(fixturePath, std::ios::binary) << fixture.Build("/Root 1 0 R");

    struct Case
    {
        std::string form;
        std::string field;
        std::vector<std::string> select; // values filled in first; none: the form's own
        std::string expected;            // the array as qpdf reads it
    };
    std::vector<Case> cases = {{fixturePath.string(), "city", {}, "['u:Lima', 'u:Kyiv']"}};
    if (const std::optional<CorpusFile> entry = FindCorpusFile("mozilla_pdf.js/issue15096.pdf"))
        cases.push_back({CorpusPath(*entry), "List Box8", {"item2", "item4"}, "['u:item2', 'u:item4']"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        std::string selected = c.form;
        if (!c.select.empty()) {
            selected = (folder / "selected.pdf").string();
            std::vector<std::string> fill = {"fill", c.form, selected};
            for (const std::string& value : c.select)
                fill.push_back(c.field + "=" + value);
            const ProcessResult filled = RunTool(fill);
            ASSERT_EQ(filled.exitCode, 0) << filled.errorOutput;
            EXPECT_EQ(filled.output, c.field + "\n");
        }
        ASSERT_EQ(QpdfValues(selected)[c.field], c.expected);

        const auto fdf = folder / "export.fdf";
        ASSERT_EQ(RunTool({"export-fdf", selected, fdf.string()}).exitCode, 0);
        const std::unique_ptr<Zelk::FdfDocument> document = Zelk::FdfDocument::Open(WidePath(fdf));
        ASSERT_TRUE(document);
        bool array = false;
        for (const Zelk::FdfField& field : document->GetFields())
            array = array || (field.name.ToUtf8() == c.field && field.kind == Zelk::FdfField::Kind::Array &&
                              field.values.size() == 2);
        EXPECT_TRUE(array);
        const auto fromFdf = folder / "from-fdf.pdf";
        ASSERT_EQ(RunTool({"fill", c.form, fromFdf.string(), "--fdf", fdf.string()}).exitCode, 0);
        EXPECT_EQ(QpdfValues(fromFdf)[c.field], c.expected);

        // The body's pairs of the list, filled back as a submission's receiver would take them.
        const auto body = folder / "body.txt";
        ASSERT_EQ(RunTool({"export-fdf", selected, body.string(), "--urlencoded"}).exitCode, 0);
        std::vector<std::string> fill = {"fill", c.form, (folder / "from-body.pdf").string()};
        int pairs = 0;
        const std::string text = ReadFile(body);
        for (size_t at = 0; at <= text.size();) {
            const size_t end = std::min(text.find('&', at), text.size());
            const std::string pair = Unescape(text.substr(at, end - at));
            if (pair.rfind(c.field + "=", 0) == 0) {
                fill.push_back(pair);
                ++pairs;
            }
            at = end + 1;
        }
        EXPECT_EQ(pairs, 2) << text;
        ASSERT_EQ(RunTool(fill).exitCode, 0);
        EXPECT_EQ(QpdfValues(folder / "from-body.pdf")[c.field], c.expected);
    }
}

TEST(ZelkToolExportFdf, RefusalsLeaveOutAsItWas)
{
    const std::optional<CorpusFile> entry = FindCorpusFile("tcocca_active_pdftk/spec.pdf");
    if (!entry)
        GTEST_SKIP() << "no corpus";
    ScratchFolder folder("zelktool-export-refused");
    const auto out = folder / "out.fdf";
    const std::string in = CorpusPath(*entry);
    const std::vector<ToolRefusal> refusals = {
        {{in}, 2, "zelktool: export-fdf needs FILE and OUT"},
        {{in, out.string(), "--urlencode"}, 2, "zelktool: unknown option '--urlencode'"},
        {{in, out.string(), "--password"}, 2, "zelktool: --password needs a value"},
        {{(folder / "missing.pdf").string(), out.string()}, 1, ""},
        {{in, (folder / "no folder" / "out.fdf").string()},
         1,
         "error: cannot write " + (folder / "no folder" / "out.fdf").string()},
        {{in, (folder / "no folder" / "out.txt").string(), "--urlencoded"}, 1, ""},
    };
    ExpectRefusalsKeepOut({"export-fdf"}, refusals, out);
}
