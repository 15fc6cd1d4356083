#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/Corpus.h"
#include "tests/support/Environment.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/PdfFixture.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using ZelkTest::PdfFixture;
using ZelkTest::ProcessResult;
using ZelkTest::RunProcess;

namespace {

const std::string kTool = ZELK_TOOL_PATH;
const std::string kSample = std::string(ZELK_SOURCE_DIR) + "/tools/samples/hello.pdf";
// Crafted files, made by tests/generators/make_hostile_fixtures.py.
const std::string kHostile = std::string(ZELK_SOURCE_DIR) + "/tests/engine/objects/fixtures/hostile/";

ProcessResult Tool(std::vector<std::string> args)
{
    args.insert(args.begin(), kTool);
    return RunProcess(args);
}

// The one line a refused file gives: "error: <message>" and nothing else.
bool IsRefusal(const ProcessResult& result)
{
    return result.exitCode == 1 && result.output.empty() && result.errorOutput.rfind("error: ", 0) == 0 &&
           result.errorOutput.find('\n') == result.errorOutput.size() - 1;
}

void AddBasicObjects(PdfFixture& pdf)
{
    pdf.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    pdf.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    pdf.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>");
}

// What qpdf --check finds wrong with a written file; "" when nothing.
std::string QpdfCheck(const std::string& path)
{
    ProcessResult check = RunProcess({"qpdf", "--check", path});
    if (check.exitCode == 0)
        return "";
    std::string problems = check.exitCode == 3 ? "" : "exit " + std::to_string(check.exitCode) + "\n";
    std::istringstream lines(check.output + check.errorOutput);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("WARNING", 0) == 0)
            problems += line + "\n";
    return problems;
}

} // namespace

// The tool takes libcrypto and ICU's common library from their static archives, so that a run that
// neither signs nor searches does not map, bind and keep resident their shared libraries (signing,
// checking and searching through the tool are tested with their commands).
TEST(ZelkTool, NeedsNeitherTheSharedCryptoNorTheSharedUnicodeLibrary)
{
    const ProcessResult dynamic = RunProcess({"readelf", "--dynamic", "--wide", kTool});
    ASSERT_EQ(dynamic.exitCode, 0) << dynamic.errorOutput;
    ASSERT_NE(dynamic.output.find("(NEEDED)"), std::string::npos);
    for (const char* library : {"libcrypto.so", "libicuuc.so"})
        EXPECT_EQ(dynamic.output.find(library), std::string::npos) << library;
}

TEST(ZelkTool, InfoOnTheSample)
{
    ProcessResult result = Tool({"info", kSample});
    EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    EXPECT_EQ(result.output, "version: 1.4\n"
                             "xref: table\n"
                             "objects: 6\n"
                             "encrypted: no\n"
                             "root: 1 0 R\n"
                             "pages: 1\n");
    EXPECT_EQ(result.errorOutput, "");
}

TEST(ZelkTool, InfoCountsThePagesOfTheTreeAndRefusesATreeItCannotRead)
{
    struct Case
    {
        std::vector<std::pair<uint32_t, std::string>> objects;
        int exitCode;
        std::string said; // the pages line, or the refusal line
    };
    const std::vector<Case> cases = {
        // Two levels, a page given twice counts twice, as pdfinfo counts it.
        {{{1, "<</Type/Catalog/Pages 2 0 R>>"},
          {2, "<</Type/Pages/Kids[4 0 R 3 0 R 3 0 R]/Count 9>>"},
          {3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]>>"},
          {4, "<</Type/Pages/Parent 2 0 R/Kids[5 0 R]/Count 1>>"},
          {5, "<</Type/Page/Parent 4 0 R/MediaBox[0 0 612 792]>>"}},
         0,
         "pages: 3\n"},
        {{{1, "<</Type/Catalog>>"}, {2, "null"}, {3, "null"}, {4, "null"}, {5, "null"}},
         1,
         "error: Missing pages tree root (code 42)\n"},
        {{{1, "<</Type/Catalog/Pages 2 0 R>>"},
          {2, "<</Type/Pages/Kids[4 0 R]/Count 1>>"},
          {3, "null"},
          {4, "<</Type/Pages/Parent 2 0 R/Kids[2 0 R]/Count 1>>"},
          {5, "null"}},
         1,
         "error: Page tree node 2 is its own ancestor: the Kids entries loop (code 48)\n"},
    };
    for (const Case& c : cases) {
        PdfFixture pdf("%PDF-1.4\n");
        for (const auto& [number, body] : c.objects)
            pdf.Object(number, body);
        pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4, 5}, "/Size 6/Root 1 0 R"));
        ProcessResult result = Tool({"info", pdf.Write()});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errorOutput;
        if (c.exitCode == 0) {
            EXPECT_NE(result.output.find(c.said), std::string::npos) << result.output;
        } else {
            EXPECT_EQ(result.errorOutput, c.said);
            EXPECT_EQ(result.output, "");
        }
    }
}

TEST(ZelkTool, InfoNamesTheKindOfCrossReference)
{
    PdfFixture table("%PDF-1.3\n", "junk before the header\n");
    AddBasicObjects(table);
    table.StartXref(table.ClassicSection({1, 2, 3}, "/Size 4/Root 1 0 R"));

    PdfFixture stream("%PDF-1.5\n");
    AddBasicObjects(stream);
    stream.StartXref(
        stream.XrefStream(4, stream.InUseRows({1, 2, 3}), "/W[1 4 2]/Size 5/Index[1 3]/Root 1 0 R"));

    PdfFixture hybrid("%PDF-1.5\n");
    AddBasicObjects(hybrid);
    uint64_t stm = hybrid.XrefStream(4, PdfFixture::Row({1, 4, 2}, {1, hybrid.OffsetOf(3), 0}),
                                     "/W[1 4 2]/Size 5/Index[3 1]");
    hybrid.StartXref(hybrid.ClassicSection({1, 2}, "/Size 5/Root 1 0 R/XRefStm " + std::to_string(stm)));

    struct Case
    {
        PdfFixture* pdf;
        const char* version;
        const char* kind;
    };
    for (Case c :
         {Case{&table, "1.3", "table"}, Case{&stream, "1.5", "stream"}, Case{&hybrid, "1.5", "hybrid"}}) {
        ProcessResult result = Tool({"info", c.pdf->Write()});
        EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
        EXPECT_EQ(result.output, std::string("version: ") + c.version + "\nxref: " + c.kind +
                                     "\nobjects: 3\nencrypted: no\nroot: 1 0 R\npages: 1\n");
    }
}

TEST(ZelkTool, ObjectsAndStreamData)
{
    ProcessResult catalog = Tool({"object", kSample, "1"});
    EXPECT_EQ(catalog.exitCode, 0) << catalog.errorOutput;
    EXPECT_EQ(catalog.output, "<</Pages 2 0 R/Type/Catalog>>\n");
    EXPECT_EQ(
        Tool({"object", kSample, "3", "0"}).output,
        "<</Contents 4 0 R/MediaBox[0 0 612 792]/Parent 2 0 R/Resources<</Font<</F1 5 0 R>>>>/Type/Page>>\n");
    // A stream prints its dictionary as the file holds it, as qpdf reads it.
    auto withoutBlanks = [](std::string text) {
        std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
        return text;
    };
    std::string dictionary = Tool({"object", kSample, "4"}).output;
    EXPECT_EQ(dictionary.substr(0, 24), "<</Filter/FlateDecode/Le");
    std::string qpdfDictionary = RunProcess({"qpdf", "--show-object=4", kSample}).output;
    EXPECT_EQ(withoutBlanks(dictionary), withoutBlanks(qpdfDictionary.substr(qpdfDictionary.find("<<"))));
    // A number the file does not hold is the null object.
    EXPECT_EQ(Tool({"object", kSample, "99"}).output, "null\n");

    ProcessResult decoded = Tool({"object", kSample, "4", "--data", "decoded"});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.errorOutput;
    EXPECT_EQ(decoded.output, "BT /F1 24 Tf 72 720 Td (Hello from Zelk PDF) Tj ET\n");
    // The raw data is what qpdf reads as the stream's raw data.
    ProcessResult raw = Tool({"object", kSample, "4", "--data=raw"});
    EXPECT_EQ(raw.output, RunProcess({"qpdf", "--show-object=4", "--raw-stream-data", kSample}).output);
    uLongf size = 1000;
    std::string inflated(size, '\0');
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                         reinterpret_cast<const Bytef*>(raw.output.data()), raw.output.size()),
              Z_OK);
    EXPECT_EQ(inflated.substr(0, size), decoded.output);

    ProcessResult notStream = Tool({"object", kSample, "1", "--data", "raw"});
    EXPECT_TRUE(IsRefusal(notStream)) << notStream.errorOutput;
}

TEST(ZelkTool, ExitCodes)
{
    std::string shortFile = PdfFixture::WriteFile(std::string(255, ' '), "short.pdf");
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        const char* error; // the start of the refusal line, for exit code 1
    };
    const std::vector<Case> cases = {
        {{}, 2, ""},
        {{"frobnicate", kSample}, 2, ""},
        {{"info"}, 2, ""},
        {{"info", kSample, "extra"}, 2, ""},
        {{"info", kSample, "--password"}, 2, ""},
        {{"info", kSample, "--data", "raw"}, 2, ""},
        {{"info", kSample, "--bogus"}, 2, ""},
        {{"object", kSample}, 2, ""},
        {{"object", kSample, "x"}, 2, ""},
        {{"object", kSample, "-1"}, 2, ""},
        {{"object", kSample, "4294967296"}, 2, ""},
        {{"object", kSample, "1", "4294967296"}, 2, ""},
        {{"object", kSample, "1", "0", "7"}, 2, ""},
        {{"object", kSample, "4", "--data", "cooked"}, 2, ""},
        {{"info", kSample, "--password", "secret"}, 0, ""},
        {{"info", "/nonexistent/file.pdf"}, 1, "error: no such file (code 7)"},
        {{"info", shortFile}, 1, "error: PDF header id missing (code 8)"},
        {{"object", ZELK_SOURCE_DIR, "1"}, 1, "error: File is blocked for reading (code 7)"},
        {{"resave", kSample}, 2, ""},
        {{"resave", kSample, "/nonexistent/out.pdf", "extra"}, 2, ""},
        {{"resave", kSample, "/nonexistent/out.pdf", "--rewrite-content"}, 2, ""},
        {{"info", kSample, "--through-document"}, 2, ""},
        {{"resave", kSample, "/nonexistent/out.pdf", "--optimise"}, 2, ""},
        // sysfs takes no new file, whoever asks.
        {{"resave", kSample, "/sys/zelk-out.pdf", "--through-document"},
         1,
         "error: cannot write /sys/zelk-out.pdf: the folder of /sys/zelk-out.pdf is not writable (result 6)"},
        {{"resave", "/nonexistent/file.pdf", "/nonexistent/out.pdf"}, 1, "error: no such file (code 7)"},
        {{"resave", kSample, "/nonexistent/out.pdf"},
         1,
         "error: cannot replace /nonexistent/out.pdf: no file can be made beside it: "
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        ProcessResult result = Tool(c.args);
        std::string what;
        for (const auto& arg : c.args)
            what += arg + " ";
        EXPECT_EQ(result.exitCode, c.exitCode) << what << result.errorOutput;
        if (c.exitCode == 2) {
            EXPECT_NE(result.errorOutput.find("usage: zelktool"), std::string::npos) << what;
        }
        if (c.exitCode == 1) {
            EXPECT_TRUE(IsRefusal(result)) << what << result.errorOutput;
            EXPECT_EQ(result.errorOutput, std::string(c.error) + "\n") << what;
        }
    }
}

TEST(ZelkTool, EncryptedFiles)
{
    // The sample encrypted by qpdf with each revision: the user or the owner password opens
    // it, strings and streams read decrypted; another password is refused.
    struct Case
    {
        std::vector<std::string> encryption;
        const char* revision; // the encrypted line, or the refusal
    };
    const Case cases[] = {
        {{"40"}, "R2 V1"},
        {{"128", "--use-aes=n"}, "R3 V2"},
        {{"128", "--use-aes=y"}, "R4 V4"},
        {{"256", "--force-R5"}, "R5 V5"},
        {{"256"}, "R6 V5"},
    };
    ZelkTest::ScratchFolder folder("encrypted");
    int made = 0;
    for (const Case& c : cases) {
        std::string path = (folder / ("e" + std::to_string(++made) + ".pdf")).string();
        std::vector<std::string> args{"qpdf", "--allow-weak-crypto", "--encrypt", "user", "owner"};
        args.insert(args.end(), c.encryption.begin(), c.encryption.end());
        args.insert(args.end(), {"--", kSample, path});
        ASSERT_EQ(RunProcess(args).exitCode, 0);
        std::string what = c.encryption[0] + (c.encryption.size() > 1 ? " " + c.encryption[1] : "");

        ProcessResult info = Tool({"info", path, "--password", "user"});
        if (std::string(c.revision).rfind("error: ", 0) == 0) {
            EXPECT_TRUE(IsRefusal(info)) << what;
            EXPECT_EQ(info.errorOutput, c.revision) << what;
            continue;
        }
        ASSERT_EQ(info.exitCode, 0) << what << info.errorOutput;
        EXPECT_NE(info.output.find(std::string("\nencrypted: ") + c.revision + "\n"), std::string::npos)
            << what << info.output;
        EXPECT_EQ(Tool({"info", path, "--password=owner"}).exitCode, 0) << what;
        ProcessResult wrong = Tool({"info", path, "--password", "guess"});
        EXPECT_TRUE(IsRefusal(wrong)) << what;
        EXPECT_EQ(wrong.errorOutput, "error: Wrong password (code 14)\n") << what;

        // qpdf numbers the objects of what it writes: ask it where the Info and the content are.
        std::string trailer = RunProcess({"qpdf", "--password=user", "--show-object=trailer", path}).output;
        std::string info_ = trailer.substr(trailer.find("/Info ") + 6);
        std::string pages = RunProcess({"qpdf", "--password=user", "--show-pages", path}).output;
        std::string contents = pages.substr(pages.find("content:") + 8);
        auto number = [](const std::string& text) { return std::to_string(std::stoul(text)); };
        // qpdf stores an encrypted string as a hex string, or as a literal when its enciphered
        // bytes happen to be printable (the key is new each time): "hand-written sample", "Hello".
        std::string infoObject = Tool({"object", path, number(info_), "--password", "user"}).output;
        for (const char* hello : {"<48656c6c6f>", "(Hello)"}) {
            size_t at = infoObject.find(hello);
            if (at != std::string::npos)
                infoObject.replace(at, std::string(hello).size(), "Hello");
        }
        for (const char* sample : {"<68616e642d7772697474656e2073616d706c65>", "(hand-written sample)"}) {
            size_t at = infoObject.find(sample);
            if (at != std::string::npos)
                infoObject.replace(at, std::string(sample).size(), "sample");
        }
        EXPECT_EQ(infoObject, "<</Producersample/TitleHello>>\n") << what;
        EXPECT_EQ(Tool({"object", path, number(contents), "--password", "user", "--data", "decoded"}).output,
                  "BT /F1 24 Tf 72 720 Td (Hello from Zelk PDF) Tj ET\n")
            << what;
    }

    // A file of another writer with the revision 6 handler opens with its password.
    ProcessResult aes256 =
        Tool({"info", ZelkTest::CorpusFolder() + "/MatthiasValvekens_pyHanko/minimal-aes256.pdf",
              "--password", "usersecret"});
    EXPECT_EQ(aes256.exitCode, 0) << aes256.errorOutput;
    EXPECT_NE(aes256.output.find("\nencrypted: R6 V5\n"), std::string::npos) << aes256.output;
}

TEST(ZelkTool, ObjectCountsAgreeWithQpdf)
{
    // One file of each layout: classic tables, cross-reference streams with object streams,
    // hybrid files, incremental updates, a linearized file. (Every corpus file's table is
    // compared with qpdf's entry by entry in the reader's own tests.)
    const char* files[] = {
        "Hopding_pdf-lib/us_constitution.pdf",
        "Hopding_pdf-lib/with_newline_whitespace_in_indirect_object_numbers.pdf",
        "Hopding_pdf-lib/embed_png_and_jpeg_images.pdf",
        "Hopding_pdf-lib/dod_character.pdf",
        "Hopding_pdf-lib/with_update_sections.pdf",
        "MatthiasValvekens_pyHanko/minimal-hybrid-xref.pdf",
        "MatthiasValvekens_pyHanko/minimal-hybrid-xref-mswordstyle.pdf",
        "mozilla_pdf.js/issue12706.pdf",
        "mozilla_pdf.js/issue13520.pdf",
        "py-pdf_pypdf/Seige_of_Vicksburg_Sample_OCR.pdf",
    };
    for (const char* file : files) {
        std::string path = ZelkTest::CorpusFolder() + "/" + file;
        ProcessResult info = Tool({"info", path});
        ASSERT_EQ(info.exitCode, 0) << file << info.errorOutput;
        // One line per entry in use, each holding "uncompressed;" or "compressed;".
        std::string xref = RunProcess({"qpdf", "--show-xref", path}).output;
        size_t inUse = 0;
        for (size_t at = 0; (at = xref.find("compressed;", at)) != std::string::npos; ++at)
            ++inUse;
        size_t objects = info.output.find("objects: ");
        ASSERT_NE(objects, std::string::npos);
        EXPECT_EQ(std::stoul(info.output.substr(objects + 9)), inUse) << file;
    }
}

TEST(ZelkTool, ResaveWritesAWholeNewFileThatPeersRead)
{
    ZelkTest::ScratchFolder folder("resave");
    PdfFixture junk("%PDF-1.3\n", std::string(100, 'j'));
    AddBasicObjects(junk);
    junk.StartXref(junk.ClassicSection({1, 2, 3}, "/Size 4/Root 1 0 R"));
    const std::string inputs[] = {
        kSample,
        junk.Write("junk.pdf"),
        ZelkTest::CorpusFolder() + "/Hopding_pdf-lib/with_update_sections.pdf",
        ZelkTest::CorpusFolder() + "/MatthiasValvekens_pyHanko/minimal-hybrid-xref.pdf",
        ZelkTest::CorpusFolder() + "/mozilla_pdf.js/issue12706.pdf",
    };
    auto pages = [](const std::string& path) {
        std::string info = RunProcess({"pdfinfo", path}).output;
        size_t at = info.find("Pages:");
        return at == std::string::npos ? std::string("none") : info.substr(at, info.find('\n', at) - at);
    };
    // By the file layer; the first two also through the document, and with every page's content
    // written anew (the corpus check does that for every file).
    const std::vector<std::string> ways[] = {
        {}, {"--through-document"}, {"--through-document", "--rewrite-content"}};
    for (const std::string& input : inputs)
        for (const auto& way : ways) {
            if (!way.empty() && input != inputs[0] && input != inputs[1])
                continue;
            SCOPED_TRACE(input + (way.empty() ? "" : " " + way.back()));
            std::string output = (folder / "out.pdf").string();
            std::vector<std::string> args{"resave", input, output};
            args.insert(args.end(), way.begin(), way.end());
            ProcessResult result = Tool(args);
            ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
            EXPECT_EQ(result.output + result.errorOutput, "");
            std::string bytes = ZelkTest::ReadFile(output);
            EXPECT_EQ(bytes.rfind("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n", 0), 0u);
            EXPECT_EQ(bytes.substr(bytes.size() - 6), "\n%%EOF");
            EXPECT_EQ(QpdfCheck(output), "");
            EXPECT_EQ(pages(output), pages(input));
            EXPECT_NE(Tool({"info", output}).output.find("xref: table\n"), std::string::npos);
        }

    // A file written over itself: the new file replaces the old one only once it is whole.
    std::string own = (folder / "own.pdf").string();
    ZelkTest::WriteFile(own, ZelkTest::ReadFile(kSample));
    EXPECT_EQ(Tool({"resave", own, own}).exitCode, 0);
    EXPECT_EQ(QpdfCheck(own), "");
}

// A file whose object stream ends with a name (its last member, /DeviceGray, has no white space
// after it) saves through the document, plainly and optimised, with every page.
TEST(ZelkTool, AnObjectStreamEndingWithANameResaves)
{
    ZelkTest::ScratchFolder folder("resave-stream-end");
    const std::string input = ZelkTest::CorpusFolder() + "/mozilla_pdf.js/tagged_stamp.pdf";
    EXPECT_EQ(Tool({"object", input, "34"}).output, "/DeviceGray\n");
    const std::vector<std::string> ways[] = {{"--through-document"}, {"--through-document", "--optimise"}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.back());
        const std::string output = (folder / "out.pdf").string();
        std::vector<std::string> args{"resave", input, output};
        args.insert(args.end(), way.begin(), way.end());
        const ProcessResult result = Tool(args);
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
        EXPECT_EQ(QpdfCheck(output), "");
        EXPECT_EQ(RunProcess({"pdffonts", output}).output, RunProcess({"pdffonts", input}).output);
    }
}

TEST(ZelkTool, AFailedResaveLeavesTheTargetAsItWas)
{
    ZelkTest::ScratchFolder folder("resave-fails");
    const std::filesystem::path target = folder / "target.pdf";
    const std::string notPdf = PdfFixture::WriteFile(std::string(300, 'x'), "not.pdf");
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"input refused",
         {kTool, "resave", notPdf, target.string()},
         "error: PDF header id missing (code 8)\n"},
        // A limit on file size stops the write half way: the error is reported, never a success.
        {"write fails",
         {"prlimit", "--fsize=200", kTool, "resave", kSample, target.string()},
         "error: Flush buffer. Cannot write to the file (code 5)\n"},
        {"write fails through the document",
         {"prlimit", "--fsize=200", kTool, "resave", kSample, target.string(), "--through-document"},
         "error: cannot write " + target.string() + ": the write failed (result 4)\n"},
        // The table lists the page's content past the end of the file: left out, the page
        // would be blank.
        {"object cut off",
         {kTool, "resave", kHostile + "truncated.pdf", target.string()},
         "error: Can't load object 4 0: the file is damaged there (code 21)\n"},
        // Thirty object streams whose JBIG2 filters take globals from the stream below: each
        // stream is decoded once, each failed member load is not tried again, and the save
        // ends, refusing the member that the catalog needs.
        {"chain of object streams",
         {kTool, "resave", kHostile + "jbig2-chain.pdf", target.string()},
         "error: Can't load object 260 0: the file is damaged there (code 21)\n"},
        // A generation of six digits has no entry in the classic table the writer writes.
        {"generation too large for the table",
         {kTool, "resave", kHostile + "generation-123456.pdf", target.string()},
         "error: Can't write object 4 123456: its generation number is too large for a cross-reference "
         "table (code 5)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZelkTest::WriteFile(target, "the user's own file");
        ProcessResult result = RunProcess(c.args);
        EXPECT_TRUE(IsRefusal(result)) << result.errorOutput;
        EXPECT_EQ(result.errorOutput, c.error);
        EXPECT_EQ(ZelkTest::ReadFile(target), "the user's own file");
        // Nothing is left beside it.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"target.pdf"});
    }
}

// The tool starts the engine as the program does: a refusal lands in the execution log of the
// data folder, which only its owner reads.
TEST(ZelkTool, RefusalsLandInTheExecutionLog)
{
    ZelkTest::ScratchFolder data("tool-data");
    ZelkTest::ScopedEnvironment home("XDG_DATA_HOME", data.Path().string());
    const std::string notPdf = PdfFixture::WriteFile(std::string(300, 'x'), "not.pdf");
    EXPECT_TRUE(IsRefusal(Tool({"info", notPdf})));
    const std::filesystem::path log = data / "Ostvik" / "Execution.log";
    ASSERT_TRUE(std::filesystem::exists(log));
    EXPECT_NE(ZelkTest::ReadFile(log).find("Message: PDF header id missing\n"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(log).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0600));
}

// A resave replaces only a regular file: a folder (or a device, a pipe) in its place is refused
// and left as it was.
TEST(ZelkTool, ResaveRefusesATargetThatIsNoRegularFile)
{
    ZelkTest::ScratchFolder folder("resave-odd-target");
    const std::filesystem::path target = folder / "dir.pdf";
    std::filesystem::create_directory(target);
    ProcessResult result = Tool({"resave", kSample, target.string()});
    EXPECT_TRUE(IsRefusal(result)) << result.errorOutput;
    EXPECT_EQ(result.errorOutput,
              "error: cannot replace " + target.string() + ": it is not a regular file\n");
    EXPECT_TRUE(std::filesystem::is_directory(target));
}

// Every legal form of a stream dictionary is kept by a resave: indirect or null Filter and
// DecodeParms, an external file (F) with an indirect FFilter and a real DL. qpdf reads each
// stream of the result as it reads the input's.
TEST(ZelkTool, ResaveKeepsStreamsWhateverFormTheirDictionaryTakes)
{
    ZelkTest::ScratchFolder folder("stream-forms");
    for (const auto& entry : std::filesystem::directory_iterator(kHostile + "forms")) {
        const std::string input = entry.path().string();
        SCOPED_TRACE(entry.path().filename().string());
        const std::string output = (folder.Path() / entry.path().filename()).string();
        ProcessResult resave = Tool({"resave", input, output});
        ASSERT_EQ(resave.exitCode, 0) << resave.errorOutput;
        EXPECT_EQ(QpdfCheck(output), "");
        // The page's content is 4; the external files' streams are 5.
        std::vector<std::string> streams{"4"};
        if (entry.path().filename().string().rfind("external", 0) == 0)
            streams.push_back("5");
        for (const std::string& number : streams) {
            // Data held in an external file is compared as stored; qpdf cannot filter it.
            for (const char* form : {"--filtered-stream-data", "--raw-stream-data"}) {
                const std::string object = "--show-object=" + number;
                ProcessResult before = RunProcess({"qpdf", object, form, input});
                if (before.exitCode != 0 && before.exitCode != 3)
                    continue;
                ProcessResult after = RunProcess({"qpdf", object, form, output});
                // 3: warnings only (QpdfCheck above tells which).
                EXPECT_TRUE(after.exitCode == 0 || after.exitCode == 3)
                    << number << form << after.errorOutput;
                EXPECT_EQ(after.output, before.output) << number << form;
                break;
            }
        }
    }
}

// A generation above the 65535 of PDF, as damaged files carry, is read whole: the reference
// meets its object, and a resave, plain or encrypted (the cipher takes the low two bytes), writes
// the object and its references under the generation read, which qpdf reads back.
TEST(ZelkTool, ResaveWritesALargeGenerationAsRead)
{
    ZelkTest::ScratchFolder folder("large-generation");
    const std::string input = kHostile + "generation-99999.pdf";
    const ProcessResult content =
        RunProcess({"qpdf", "--show-object=4,99999", "--filtered-stream-data", input});
    ASSERT_EQ(content.exitCode, 0) << content.errorOutput;
    ASSERT_NE(content.output, "null");
    EXPECT_EQ(Tool({"object", input, "4", "99999", "--data", "decoded"}).output, content.output);

    struct Case
    {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> password;
    };
    const Case cases[] = {
        {"plain", {}, {}},
        {"RC4", {"--encrypt", "3", "--user-password", "u"}, {"--password=u"}},
        {"AES", {"--encrypt", "4", "--user-password", "u"}, {"--password=u"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = (folder.Path() / (std::string(c.name) + ".pdf")).string();
        std::vector<std::string> resave{"resave", input, output};
        resave.insert(resave.end(), c.options.begin(), c.options.end());
        ProcessResult result = Tool(resave);
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
        const std::string written = ZelkTest::ReadFile(output);
        EXPECT_NE(written.find("4 99999 obj"), std::string::npos);
        EXPECT_NE(written.find("/Contents 4 99999 R"), std::string::npos);
        EXPECT_NE(written.find(" 99999 n\r\n"), std::string::npos);
        std::vector<std::string> check{"qpdf", "--check"};
        check.insert(check.end(), c.password.begin(), c.password.end());
        check.push_back(output);
        EXPECT_EQ(RunProcess(check).exitCode, 0);
        std::vector<std::string> show{"qpdf", "--show-object=4,99999", "--filtered-stream-data"};
        show.insert(show.end(), c.password.begin(), c.password.end());
        show.push_back(output);
        EXPECT_EQ(RunProcess(show).output, content.output);
    }
}

// An empty stream prints nothing, raw or decoded.
TEST(ZelkTool, TheDataOfAnEmptyStreamIsNothing)
{
    PdfFixture pdf;
    AddBasicObjects(pdf);
    pdf.Object(4, "<</Length 0>>\nstream\n\nendstream");
    pdf.StartXref(pdf.ClassicSection({1, 2, 3, 4}, "/Size 5/Root 1 0 R"));
    const std::string path = pdf.Write("empty-stream.pdf");
    for (const char* form : {"raw", "decoded"}) {
        ProcessResult result = Tool({"object", path, "4", "--data", form});
        EXPECT_EQ(result.exitCode, 0) << form << result.errorOutput;
        EXPECT_EQ(result.output, "") << form;
        EXPECT_EQ(result.errorOutput, "") << form;
    }
}

// A corpus file of every kind opens or is refused with one error line, without its password too:
// never a crash, never a hang. (The corpus test runs every file, with its password, through the
// same checks.)
TEST(ZelkTool, CorpusFilesOfEveryKindOpenOrAreRefused)
{
    std::vector<ZelkTest::CorpusFile> files = ZelkTest::CorpusFilesCoveringEveryTag();
    ASSERT_FALSE(files.empty());
    std::vector<std::string> problems(files.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (size_t i; (i = next++) < files.size();) {
                ProcessResult result = RunProcess({kTool, "info", ZelkTest::CorpusPath(files[i])}, 60);
                if (result.timedOut)
                    problems[i] = "hangs";
                else if (result.exitCode != 0 && !IsRefusal(result))
                    problems[i] =
                        "exit " + std::to_string(result.exitCode) + ": " + result.errorOutput.substr(0, 2000);
            }
        });
    for (auto& worker : workers)
        worker.join();
    for (size_t i = 0; i < files.size(); ++i)
        EXPECT_EQ(problems[i], "") << files[i].file;
}

// resave keeps a file's encryption, removes it, or writes a new one of any revision; the
// written file opens here and in qpdf with its passwords only.
TEST(ZelkTool, ResaveWritesTheEncryptionAskedFor)
{
    ZelkTest::ScratchFolder folder("resave-security");
    const std::string r5 = ZelkTest::CorpusFolder() + "/qpdf_qpdf/c-r5-in.pdf";
    const std::string plain = (folder / "plain.pdf").string();
    ASSERT_EQ(Tool({"resave", r5, plain, "--password", "user3", "--decrypt"}).exitCode, 0);
    EXPECT_NE(Tool({"info", plain}).output.find("encrypted: no\n"), std::string::npos);
    EXPECT_EQ(QpdfCheck(plain), "");

    struct Case
    {
        std::vector<std::string> options;
        std::string user, owner, shown;
    };
    const Case cases[] = {
        {{"--password", "owner3"}, "user3", "owner3", "encrypted: R5 V5\n"}, // kept
        {{"--encrypt", "2", "--user-password", "u", "--owner-password", "o"}, "u", "o", "encrypted: R2 V1\n"},
        {{"--encrypt=3", "--user-password", "u", "--owner-password", "o"}, "u", "o", "encrypted: R3 V2\n"},
        {{"--encrypt", "4", "--owner-password", "o"}, "", "o", "encrypted: R4 V4\n"},
        {{"--encrypt", "5", "--user-password", "S\xC3\xA9same", "--owner-password", "O"},
         "S\xC3\xA9same",
         "O",
         "encrypted: R5 V5\n"},
        {{"--encrypt", "6", "--user-password", "S\xC3\xA9same", "--owner-password", "O"},
         "S\xC3\xA9same",
         "O",
         "encrypted: R6 V5\n"},
    };
    for (const Case& c : cases) {
        const std::string input = c.options[0] == "--password" ? r5 : plain;
        SCOPED_TRACE(c.shown + c.options[0]);
        std::string output = (folder / "out.pdf").string();
        std::vector<std::string> args{"resave", input, output};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ProcessResult result = Tool(args);
        ASSERT_EQ(result.exitCode, 0) << result.errorOutput;
        for (const std::string& password : {c.user, c.owner}) {
            EXPECT_NE(Tool({"info", output, "--password", password}).output.find(c.shown), std::string::npos);
            EXPECT_NE(RunProcess({"qpdf", "--password=" + password, "--check", output}).exitCode, 2);
        }
        if (!c.user.empty()) {
            EXPECT_TRUE(IsRefusal(Tool({"info", output, "--password", "wrong"})));
            EXPECT_EQ(RunProcess({"qpdf", "--password=wrong", "--check", output}).exitCode, 2);
        }
    }

    // Wrong options are usage errors; a password that cannot be a password is refused.
    std::string output = (folder / "refused.pdf").string();
    EXPECT_EQ(Tool({"resave", plain, output, "--encrypt", "7", "--user-password", "u"}).exitCode, 2);
    EXPECT_EQ(Tool({"resave", plain, output, "--encrypt", "4"}).exitCode, 2);
    EXPECT_EQ(Tool({"resave", plain, output, "--decrypt", "--encrypt", "4", "--user-password", "u"}).exitCode,
              2);
    EXPECT_EQ(Tool({"resave", plain, output, "--user-password", "u"}).exitCode, 2);
    ProcessResult refused = Tool({"resave", plain, output, "--encrypt", "5", "--user-password", "\x07u"});
    EXPECT_TRUE(IsRefusal(refused));
    EXPECT_NE(refused.errorOutput.find("Password rejected"), std::string::npos);

    // The same when opening: with an empty user password the file opens without a password, but a
    // password that stringprep refuses is an error, never taken for the empty one.
    ASSERT_EQ(Tool({"resave", plain, output, "--encrypt", "5", "--owner-password", "O"}).exitCode, 0);
    EXPECT_NE(Tool({"info", output}).output.find("encrypted: R5 V5\n"), std::string::npos);
    EXPECT_EQ(QpdfCheck(output), "");
    // An Arabic letter before a Latin one: both profiles refuse the mixed directions.
    refused = Tool({"info", output, "--password",
                    "\xD8\xA7"
                    "a"});
    EXPECT_TRUE(IsRefusal(refused));
    EXPECT_NE(refused.errorOutput.find("Password rejected"), std::string::npos);
}

// A file given a password to open needs it, whatever the revision, whether a password for the
// permissions was given too, and whichever save writes it (the file's own writer, the document's
// save, the optimised save): qpdf and poppler open it with that password only. Without a
// permissions password the open password is also the permissions password.
TEST(ZelkTool, APasswordToOpenIsAlwaysNeeded)
{
    ZelkTest::ScratchFolder folder("open-password");
    const std::string source = ZelkTest::CorpusFolder() + "/pikepdf_pikepdf/fourpages.pdf";
    const std::vector<std::vector<std::string>> saves = {
        {}, {"--through-document"}, {"--through-document", "--optimise"}};
    for (const char* revision : {"2", "3", "4", "5"}) {
        for (const std::string owner : {"", "Own3r"}) {
            for (const auto& save : saves) {
                SCOPED_TRACE(std::string("R") + revision + " owner \"" + owner + "\" " +
                             (save.empty() ? "file save" : save.back()));
                const std::string output = (folder / "protected.pdf").string();
                std::vector<std::string> args{"resave",          source,  output, "--encrypt", revision,
                                              "--user-password", "s3cret"};
                if (!owner.empty())
                    args.insert(args.end(), {"--owner-password", owner});
                args.insert(args.end(), save.begin(), save.end());
                const ProcessResult written = Tool(args);
                ASSERT_EQ(written.exitCode, 0) << written.errorOutput;

                EXPECT_EQ(RunProcess({"qpdf", "--requires-password", output}).exitCode, 0);
                EXPECT_NE(RunProcess({"pdfinfo", output}).exitCode, 0);
                EXPECT_EQ(RunProcess({"pdfinfo", "-upw", "s3cret", output}).exitCode, 0);
                const std::string ownerPassword = owner.empty() ? "s3cret" : owner;
                const ProcessResult asOwner = RunProcess({"pdfinfo", "-opw", ownerPassword, output});
                EXPECT_EQ(asOwner.exitCode, 0) << asOwner.errorOutput;
                EXPECT_NE(asOwner.output.find("print:yes copy:yes change:yes addNotes:yes"),
                          std::string::npos)
                    << asOwner.output;
                // The user password opens as the owner's only when there is no other.
                const std::string shown =
                    RunProcess({"qpdf", "--show-encryption", "--password=s3cret", output}).output;
                EXPECT_NE(shown.find(owner.empty() ? "Supplied password is owner password"
                                                   : "Supplied password is user password"),
                          std::string::npos)
                    << shown;
                EXPECT_EQ(RunProcess({"qpdf", "--password=wrong", "--check", output}).exitCode, 2);
            }
        }
    }
}

// An annotation entry holding a number no reader can represent costs that entry alone (an array
// element reads as null): every save writes the file, qpdf finds it sound with its page, and the
// annotation keeps the rest.
TEST(ZelkTool, AnUnrepresentableNumberInAnAnnotationCostsItsEntryAlone)
{
    struct Case
    {
        const char* entry;
        const char* kept; // what qpdf shows of the entry afterwards; empty: dropped
    };
    const Case cases[] = {
        {"/CA nan", ""},
        {"/CA -nan", ""},
        {"/CA inf", ""},
        {"/CA 1e308", ""},
        {"/Border [0 0 1234567890123456789012345678901234567890]", "/Border [ 0 0 9223372036854775807 ]"},
        // In an array the element alone reads as null, a reference after it still a reference.
        {"/Border [0 0 nan]", "/Border [ 0 0 null ]"},
        {"/Border [0 1e39 2]", "/Border [ 0 null 2 ]"},
        {"/X [1 0 -inf 3 0 R]", "/X [ 1 0 null 3 0 R ]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ZelkTest::PdfBuilder pdf;
        pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>");
        pdf.SetObject(4, std::string("<< /Type /Annot /Subtype /Square /Rect [10 10 100 100] ") + c.entry +
                             " /C [1 0 0] >>");
        const std::string in = PdfFixture::WriteFile(pdf.Build("/Root 1 0 R"), "unrepresentable.pdf");
        for (const std::vector<std::string>& options :
             {std::vector<std::string>{},
              std::vector<std::string>{"--through-document", "--rewrite-annotations"}}) {
            const std::string out = in + ".out.pdf";
            std::vector<std::string> arguments{"resave", in, out};
            arguments.insert(arguments.end(), options.begin(), options.end());
            const ProcessResult saved = Tool(arguments);
            ASSERT_EQ(saved.exitCode, 0) << saved.errorOutput;
            EXPECT_EQ(RunProcess({"qpdf", "--check", out}).exitCode, 0);
            EXPECT_EQ(RunProcess({"qpdf", "--show-npages", out}).output, "1\n");
            const std::string annotation = RunProcess({"qpdf", "--show-object=4", out}).output;
            EXPECT_NE(annotation.find("/C [ 1 0 0 ]"), std::string::npos) << annotation;
            EXPECT_NE(annotation.find("/Subtype /Square"), std::string::npos) << annotation;
            if (*c.kept)
                EXPECT_NE(annotation.find(c.kept), std::string::npos) << annotation;
            else
                EXPECT_EQ(annotation.find("/CA"), std::string::npos) << annotation;
        }
    }
}
