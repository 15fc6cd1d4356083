// The word converter's exports as the word processor calls them, through wordproc_host, with a
// recording stand-in for LibreOffice and no scheduler: what is written, copied, printed and
// registered for each kind of call.
#include <gtest/gtest.h>

#include "platform/codepage/CodePage.h"
#include "platform/registry/RegistryFunctions.h"
#include "tests/office/converter/ConverterFixture.h"
#include "tests/support/Environment.h"
#include "tests/support/RecordingProgram.h"

using namespace ZelkTest;

namespace {

class ConverterExportsTest : public ConverterTest
{
protected:
    // Makes the file exactly 10000 bytes long, so that it does not fill a whole number of
    // 4096-byte blocks.
    ConverterExportsTest()
    {
        std::string rtf = "{\\rtf1\\ansi ";
        while (rtf.size() < 9990)
            rtf += "Lorem ipsum dolor sit amet. ";
        // The loop ends at 10008 bytes, 12 for the opening and 357 times 28, so this cuts and does
        // not pad. The closing brace and newline then bring it to 10000.
        rtf.resize(9998);
        rtf += "}\n";
        WriteFile(scratch / "letter.rtf", rtf);
    }
    std::string Rtf() const { return (scratch / "letter.rtf").string(); }
    // The names of the other files follow from this one: the same stem with .doc for the printed
    // copy and .pdf for the requested output.
    std::string Target() const { return (scratch / "docs/~WRL0001.tmp").string(); }

    // Shows through its record file whether it was started at all, and with which arguments.
    RecordingProgram soffice{"soffice"};
};

} // namespace

TEST_F(ConverterExportsTest, TheWordProcessorsRtfIsWrittenCopiedAndPrinted)
{
    const ProcessResult run = Save({"--rtf", Rtf(), "--target", Target()});
    // The input lines add up to the file: 4096 + 4096 + 1808 = 10000 bytes, the last block being a
    // short one.
    EXPECT_EQ(run.output, "FRegisterConverter -> 1\n"
                          "InitConverter32(\"MSWORD\") -> 1\n"
                          "GetReadNames -> \"PDF\" \"PDF Document\" \"pdf\"\n"
                          "RegisterApp -> null\n"
                          "input -> 4096\n"
                          "input -> 4096\n"
                          "input -> 1808\n"
                          "RtfToForeign32 -> 0\n"
                          "UninitConverter\n")
        << run.errorOutput;
    // Without a PDF the target keeps the RTF, byte for byte, and the printed copy stays.
    EXPECT_EQ(ReadFile(Target()), ReadFile(Rtf()));
    EXPECT_EQ(ReadFile(scratch / "docs/~WRL0001.doc"), ReadFile(Rtf()));
    const std::vector<std::string> printed = soffice.WaitForArguments();
    // Must stop the test, since back() on an empty list is undefined.
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), (scratch / "docs/~WRL0001.doc").string());

    // The request values, in the user's registry.
    const ScopedEnvironment config("XDG_CONFIG_HOME", (scratch / "config").c_str());
    using namespace Zelk::Platform;
    uint32_t start = 0;
    // Starts at a value other than the expected 0, so a read that stored nothing would be noticed.
    uint32_t appRun = 7;
    std::u16string fileName;
    EXPECT_TRUE(
        ReadRegistryDword(HKEY_CURRENT_USER, u"Software\\Zelk PDF\\Settings", u"Start Convertion", start));
    EXPECT_TRUE(ReadRegistryDword(HKEY_CURRENT_USER, u"Software\\Zelk PDF\\Settings", u"AppRun", appRun));
    EXPECT_TRUE(
        ReadRegistryString(HKEY_CURRENT_USER, u"Software\\Zelk PDF\\Settings", u"File Name", fileName));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(appRun, 0u);
    EXPECT_EQ(WideToAnsi(fileName), (scratch / "docs/~WRL0001.pdf").string());
}

// Each case adds its options to an otherwise normal call and checks the answer and the files
// separately, because an answer of 0 does not mean that anything was written: the caller "WINWORD"
// gets 0 and no files.
TEST_F(ConverterExportsTest, CallsOutsideTheMainPathAnswerAsTheContractSays)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> options;
        const char* result; // RtfToForeign32's line
        bool targetWritten; // the target holds the RTF (or is empty for a first answer of 0)
        bool printed;       // the copy made and handed to LibreOffice
    };
    // The file name alone has 260 characters, before the folder is counted.
    const std::string longTarget = (scratch / "docs").string() + "/" + std::string(260, 'n');
    const Case cases[] = {
        {"lower-case caller", {"--caller", "msword"}, "RtfToForeign32 -> 0", true, true},
        {"another program", {"--caller", "WINWORD"}, "RtfToForeign32 -> 0", false, false},
        {"first answer 0", {"--first-zero"}, "RtfToForeign32 -> 0", true, true},
        {"bad name handle", {"--bad-name"}, "RtfToForeign32 -> -8", false, false},
    };
    for (const Case& c : cases) {
        // Files from the previous case would satisfy the existence checks, so each case starts
        // with an empty folder.
        fs::remove_all(scratch / "docs");
        fs::create_directories(scratch / "docs");
        std::vector<std::string> options = {"--rtf", Rtf(), "--target", Target()};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const ProcessResult run = Save(options);
        EXPECT_NE(run.output.find(std::string(c.result) + "\n"), std::string::npos) << c.what << run.output;
        EXPECT_EQ(fs::exists(Target()), c.targetWritten) << c.what;
        EXPECT_EQ(fs::exists(scratch / "docs/~WRL0001.doc"), c.printed) << c.what;
        EXPECT_EQ(fs::exists(soffice.Record()), c.printed) << c.what;
        // Removed for the same reason: the next case must see only its own start of the program.
        fs::remove(soffice.Record());
    }
    // The first answer 0 leaves an empty target.
    fs::remove_all(scratch / "docs");
    fs::create_directories(scratch / "docs");
    Save({"--rtf", Rtf(), "--target", Target(), "--first-zero"});
    // The loop above checks only that the target exists, which cannot tell an empty file from a
    // full one.
    EXPECT_EQ(fs::file_size(Target()), 0u);

    // A name too long for the contract is refused whole.
    fs::remove_all(scratch / "docs");
    fs::create_directories(scratch / "docs");
    const ProcessResult tooLong = Save({"--rtf", Rtf(), "--target", longTarget});
    EXPECT_NE(tooLong.output.find("RtfToForeign32 -> -12\n"), std::string::npos) << tooLong.output;
    // Empty means that neither the target nor a .doc copy was begun before the refusal.
    EXPECT_TRUE(fs::is_empty(scratch / "docs"));
}

// The same call as in the main path but with a bare file name, so the converter has no folder from
// which to name the copy and the PDF.
TEST_F(ConverterExportsTest, ATargetWithoutAFolderIsWrittenButNotPrinted)
{
    // The shell takes the folder as $0 and the host's command line as "$@". It changes into the
    // folder, where the bare name will be created, and exec then puts the host in the shell's
    // place.
    const ProcessResult run =
        RunProcess(As({"sh", "-c", "cd \"$0\" && exec \"$@\"", (scratch / "docs").string(),
                       WordprocHostPath(), TrondalPath(), "--rtf", Rtf(), "--target", "~WRL0002.tmp"}));
    EXPECT_NE(run.output.find("RtfToForeign32 -> 0\n"), std::string::npos) << run.output << run.errorOutput;
    EXPECT_EQ(ReadFile(scratch / "docs/~WRL0002.tmp"), ReadFile(Rtf()));
    EXPECT_FALSE(fs::exists(scratch / "docs/~WRL0002.doc"));
    EXPECT_FALSE(fs::exists(soffice.Record()));
    const ScopedEnvironment config("XDG_CONFIG_HOME", (scratch / "config").c_str());
    // The key itself is missing, so no request values were written, not even a part of them.
    EXPECT_FALSE(Zelk::Platform::RegistryKeyExists(Zelk::Platform::HKEY_CURRENT_USER,
                                                   u"Software\\Zelk PDF\\Settings"));
}
