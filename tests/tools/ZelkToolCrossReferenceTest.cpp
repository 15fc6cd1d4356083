// Every way zelktool writes a file gives a cross-reference table whose first subsection starts at
// object 0, the free head (generation 65535): pdfinfo reads the file without a complaint, qpdf
// finds it sound, and an update appended to a signed file starts its own table the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/interactive/signatures/SigningFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;

namespace {

// The section "startxref" names: its first line after "xref" and the entry that follows it.
std::string NewestTableHead(const std::string& bytes)
{
    const size_t word = bytes.rfind("startxref");
    if (word == std::string::npos)
        return "no startxref";
    const size_t at = std::stoull(bytes.substr(word + 9));
    if (bytes.compare(at, 6, "xref\r\n") != 0)
        return "no table at " + std::to_string(at);
    const size_t firstLine = bytes.find("\r\n", at + 6);
    return bytes.substr(at + 6, firstLine + 2 + 18 - (at + 6));
}

} // namespace

TEST(ZelkToolCrossReference, EveryWrittenTableStartsWithTheFreeHead)
{
    ScratchFolder folder("xref-head");
    const std::string sample = std::string(ZELK_SOURCE_DIR) + "/tools/samples/hello.pdf";
    const std::string largeGeneration =
        std::string(ZELK_SOURCE_DIR) + "/tests/engine/objects/fixtures/hostile/generation-99999.pdf";
    const std::string unsignedFile = (folder / "unsigned.pdf").string();
    WriteFile(unsignedFile, UnsignedPdf());
    ASSERT_EQ(Ids().error, "");

    struct Case
    {
        const char* name;
        std::vector<std::string> arguments; // OUT goes after the input
        const char* password;
    };
    const Case cases[] = {
        {"file layer", {"resave", sample}, ""},
        {"through the document", {"resave", sample, "--through-document"}, ""},
        {"optimised", {"resave", sample, "--through-document", "--optimise"}, ""},
        {"encrypted anew", {"resave", sample, "--encrypt", "4", "--user-password", "u"}, "u"},
        {"large generation", {"resave", largeGeneration}, ""},
        // Signing appends an update that holds only the objects it changed or added.
        {"appended update",
         {"sign", unsignedFile, "--p12", Ids().signer.string(), "--p12-password", kIdPassword, "--field",
          "approval"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = (folder / "out.pdf").string();
        std::vector<std::string> command{ZELK_TOOL_PATH};
        command.insert(command.end(), c.arguments.begin(), c.arguments.end());
        command.insert(command.begin() + 3, out);
        const ProcessResult written = RunProcess(command, 120);
        ASSERT_EQ(written.exitCode, 0) << written.errorOutput;

        const std::string head = NewestTableHead(ReadFile(out));
        EXPECT_EQ(head.substr(0, 2), "0 ") << head;
        EXPECT_EQ(head.substr(head.find("\r\n") + 2), "0000000000 65535 f") << head;

        std::vector<std::string> info{"pdfinfo"};
        if (*c.password)
            info.insert(info.end(), {"-upw", c.password});
        info.push_back(out);
        const ProcessResult read = RunProcess(info, 60);
        EXPECT_EQ(read.exitCode, 0);
        EXPECT_EQ(read.errorOutput, "");
        EXPECT_EQ(QpdfCheckFailure(out, c.password), "");
    }
}
