// zelktool sign as a process: what it prints, its exit status, and the files pdfsig checks.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tests/engine/interactive/signatures/SigningFixtures.h"
#include "tests/support/FileChecks.h"
#include "tests/support/PageCompare.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;

namespace {

// Runs zelktool sign in a process of its own and checks what it leaves behind, after a success and
// after a refusal. Tool puts the program and its command in front of a case's arguments, so the
// tests list only what follows the word sign. The signing test is a chain: its second run takes
// the first run's output as input, and the picture checks use that twice signed file. The refusal
// test shares one folder and one target among its cases. Both tests take their digital IDs from
// Ids() and stop at once if its error is not empty.
ProcessResult Tool(std::vector<std::string> args)
{
    args.insert(args.begin(), {ZELK_TOOL_PATH, "sign"});
    return RunProcess(args, 120);
}

} // namespace

TEST(ZelkToolSign, SignsAFieldOrANewOneAndPrintsItsRange)
{
    ASSERT_EQ(Ids().error, "");
    ScratchFolder folder("tool-sign");
    const std::string in = (folder / "in.pdf").string();
    WriteFile(in, UnsignedPdf());
    const std::string once = (folder / "once.pdf").string();
    const ProcessResult first =
        Tool({in, once, "--p12", Ids().legacy.string(), "--p12-password", kIdPassword, "--field", "approval",
              "--reason", "Checked", "--location", "Bern", "--name", "Someone Else"});
    ASSERT_EQ(first.exitCode, 0) << first.errorOutput;
    std::smatch match;
    // An assertion, because the numbers below are read from the match's groups, which are empty
    // when nothing matched. The match points into first.output, which has to outlive it.
    ASSERT_TRUE(std::regex_match(first.output, match, std::regex("approval\t0 (\\d+) (\\d+) (\\d+)\n")))
        << first.output;
    const int64_t c = std::stoll(match[1]);
    // The gap between the two signed ranges is the signature's placeholder: 2048 bytes as 4096 hex
    // digits plus the two angle brackets, 4098 in all. With c = 1000 the second range starts at
    // 5098, and in a file of 6000 bytes it is 902 long, so the ranges cover everything but the
    // placeholder.
    EXPECT_EQ(std::stoll(match[2]), c + 4098);
    EXPECT_EQ(std::stoll(match[3]), static_cast<int64_t>(ReadFile(once).size()) - c - 4098);
    const std::string bytes = ReadFile(once);
    for (const char* entry : {"/Name(Someone Else)", "/Reason(Checked)", "/Location(Bern)"})
        EXPECT_NE(bytes.find(entry), std::string::npos) << entry;
    std::string pdfsig = PdfSig(once);
    EXPECT_NE(pdfsig.find("Signature is Valid."), std::string::npos) << pdfsig;
    EXPECT_EQ(QpdfCheckFailure(once), "");

    // A new field and widget on the page of the signed file: appended, both signatures valid.
    const std::string twice = (folder / "twice.pdf").string();
    // This run gives the password in the --p12-password=value form, the one above as a separate
    // argument, so both spellings are covered.
    const ProcessResult second =
        Tool({once, twice, "--p12", Ids().signer.string(), "--p12-password=" + std::string(kIdPassword),
              "--page", "1", "--rect", "72,100,272.5,160"});
    ASSERT_EQ(second.exitCode, 0) << second.errorOutput;
    EXPECT_TRUE(std::regex_match(second.output, std::regex("signature\\d+\t0 \\d+ \\d+ \\d+\n")))
        << second.output;
    // The first signature covers bytes of the once signed file, so the second signing may only
    // append: one changed byte in that part could break it.
    EXPECT_EQ(ReadFile(twice).substr(0, bytes.size()), bytes);
    pdfsig = PdfSig(twice);
    EXPECT_EQ(Occurrences(pdfsig, "Signature is Valid."), 2u) << pdfsig;
    // Only the newer signature reaches the end of the file; the first one's ranges stop where the
    // once signed file ended.
    EXPECT_EQ(Occurrences(pdfsig, "Total document signed"), 1u) << pdfsig;
    EXPECT_EQ(QpdfCheckFailure(twice), "");
    // qpdf finds the new field through its widget on the page.
    const ProcessResult fields = RunProcess({"qpdf", "--json", "--json-key=acroform", twice}, 60);
    EXPECT_EQ(Occurrences(fields.output, "\"fullname\": \"signature"), 1u) << fields.output;
    // The count takes in fields the fixture already had as well as the new one, so it depends on
    // what UnsignedPdf holds.
    EXPECT_EQ(Occurrences(fields.output, "\"pageposfrom1\": 1"), 3u) << fields.output;

    // The new widget shows the signature emblem, centred in its rectangle and undistorted, as we
    // draw it and as mutool draws the file: the rectangle's middle is painted, its ends are not.
    const std::string ours = (folder / "ours.png").string();
    const std::string peer = (folder / "peer.png").string();
    ASSERT_EQ(RunProcess({ZELK_TOOL_PATH, "render", twice, "-o", ours}, 120).exitCode, 0);
    ASSERT_EQ(RunProcess({"mutool", "draw", "-q", "-r", "72", "-o", peer, twice, "1"}, 60).exitCode, 0);
    for (const std::string& png : {ours, peer}) {
        SCOPED_TRACE(png);
        RgbPicture picture;
        std::string error;
        ASSERT_TRUE(ReadPng(png, picture, error)) << error;
        // At 792 pixels for a page 792 points high, one pixel is one point, which the coordinates
        // below rely on.
        ASSERT_EQ(picture.height, 792);
        // Painted pixels of the row through the rectangle's middle, between two x.
        const auto painted = [&](int from, int to) {
            int count = 0;
            for (int x = from; x < to; ++x) {
                // Picture rows count from the top and PDF's y from the bottom. The rectangle runs
                // from y 100 to 160, so its middle, 130, is row 662.
                const uint8_t* pixel = picture.Pixel(x, 792 - 130);
                // A pixel counts as painted once any channel is below 200, so faint edge smoothing
                // on white is ignored.
                count += pixel[0] < 200 || pixel[1] < 200 || pixel[2] < 200;
            }
            return count;
        };
        // The rectangle spans x 72 to 272.5, with its middle at 172.25. A square emblem as high as
        // the rectangle, 60, would span about 142 to 202. The strips between the three checked
        // spans are left out, since the emblem's edges fall there; an emblem stretched to the full
        // width would paint the ends.
        EXPECT_GT(painted(145, 200), 20);
        EXPECT_EQ(painted(74, 138), 0);
        EXPECT_EQ(painted(207, 270), 0);
    }
    RgbPicture drawn, theirs;
    std::string error;
    ASSERT_TRUE(ReadPng(ours, drawn, error) && ReadPng(peer, theirs, error)) << error;
    EXPECT_LE(ComparePages(drawn, theirs).differingShare, 0.01);
}

TEST(ZelkToolSign, RefusalsSayWhyAndLeaveOutAlone)
{
    ASSERT_EQ(Ids().error, "");
    ScratchFolder folder("tool-sign-refused");
    const std::string in = (folder / "in.pdf").string();
    WriteFile(in, UnsignedPdf());
    const std::string signedFile = (folder / "signed.pdf").string();
    // Made only as the input of the case whose field is already signed.
    ASSERT_EQ(Tool({in, signedFile, "--p12", Ids().signer.string(), "--p12-password", kIdPassword, "--field",
                    "approval"})
                  .exitCode,
              0);
    const std::string out = (folder / "out.pdf").string();
    // The target exists beforehand with known content, so a refusal that truncates, replaces or
    // deletes it is noticed.
    WriteFile(out, "kept");
    const std::string p12 = Ids().signer.string();
    struct Case
    {
        std::vector<std::string> args;
        // 1 when the command line is sound but the signing is refused, 2 when the arguments
        // themselves are wrong.
        int exitCode;
        std::string error; // a regular expression for the whole of standard error (exit 1)
    };
    const std::vector<Case> cases = {
        {{in, out, "--p12", p12, "--p12-password", "wrong", "--field", "approval"},
         1,
         "error: cannot read the digital ID: wrong password\n"},
        {{in, out, "--p12", Ids().noKey.string(), "--p12-password", kIdPassword, "--field", "approval"},
         1,
         "error: cannot read the digital ID: it holds no private key\n"},
        {{in, out, "--p12", Ids().notP12.string(), "--field", "approval"},
         1,
         "error: cannot read the digital ID: the file is not a PKCS#12 file\n"},
        {{in, out, "--p12", p12, "--p12-password", kIdPassword, "--field", "nope"},
         1,
         "error: no signature field nope\n"},
        {{signedFile, out, "--p12", p12, "--p12-password", kIdPassword, "--field", "approval"},
         1,
         "error: the field approval is already signed\n"},
        {{in, out, "--p12", p12, "--p12-password", kIdPassword, "--page", "2", "--rect", "0,0,10,10"},
         1,
         "error: no page 2\n"},
        {{in, out, "--p12", Ids().big.string(), "--p12-password", kIdPassword, "--field", "approval"},
         1,
         "error: the signature does not fit its placeholder \\(\\d+ bytes, at most 2048\\)\n"},
        {{in, out, "--p12", p12, "--field", "approval", "--page", "1", "--rect", "0,0,1,1"}, 2, ""},
        {{in, out, "--p12", p12}, 2, ""},
        {{in, out, "--p12", p12, "--page", "1", "--rect", "10,0,0,10"}, 2, ""},
        {{in, out, "--p12", p12, "--page", "1", "--rect", "0,0,10"}, 2, ""},
        {{in, out, "--p12", p12, "--page", "1"}, 2, ""},
        {{in, out, "--field", "approval"}, 2, ""},
        {{in, "--p12", p12, "--field", "approval"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProcessResult result = Tool(c.args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.errorOutput;
        // The cases with exit code 2 leave the pattern empty, and an empty pattern matches only
        // empty text, so their message is not compared.
        if (c.exitCode == 1) {
            EXPECT_TRUE(std::regex_match(result.errorOutput, std::regex(c.error))) << result.errorOutput;
        }
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(ReadFile(out), "kept");
        // The ID's password never shows in what the tool says.
        EXPECT_EQ(result.errorOutput.find(kIdPassword), std::string::npos);
    }
    // Checked once after all the cases: a temporary file left by any of them would still be in the
    // shared folder.
    EXPECT_EQ(FilesIn(folder.Path()), (std::vector<std::string>{"in.pdf", "out.pdf", "signed.pdf"}));
}
