// The browser band and helper object in ie_band_host, which plays the browser under the virtual
// screen, with the real print server for their settings and the real print chain for their
// printing: the host's transcript of every call, the settings the menu flips, and the page
// printed by the band ending as a PDF named after the page.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/Polling.h"
#include "tests/support/PrintChain.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Runs a small host process and judges the band by the lines that process prints. SetUp prepares
// the print chain and writes the PDF used as the browser's printout. Host then writes the page,
// builds the command line and runs the process to its end, so the assertions search a finished
// transcript through Has and Count. Calls within one test share the chain's scratch folder and the
// registration flag. A test that needs the print server starts it before its first Host call, and
// settings are read by a separate program for comparison before and after.
std::string Built(const char* relative)
{
    // The two parent_path steps drop the program's name and then its folder: from /b/bin/x the
    // result lies under /b.
    return (fs::path(ZELK_DRENNICK_PATH).parent_path().parent_path() / relative).string();
}

// A one-page PDF whose page shows the text (the page as the browser prints it).
std::string PrintoutPdf(const std::string& text)
{
    // The text becomes a PDF literal string without escaping, so it must hold no backslash and no
    // unbalanced parenthesis.
    const std::string stream = "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
    // Position decides the object number (index + 1), and the references inside the strings rely
    // on it: the page must stay third and the font fifth, or "3 0 R" and "5 0 R" point at the
    // wrong objects.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t index = 0; index < objects.size(); ++index) {
        // Taken before the object is appended, so it is the byte where "N 0 obj" begins. The
        // header line has 9 bytes, which makes the first offset 9.
        offsets.push_back(pdf.size());
        pdf += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The table counts the free entry 0 as well, so five objects give "0 6"; /Size in the trailer
    // follows the same count.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const size_t offset : offsets) {
        char entry[24];
        // Cross-reference entries have a fixed length of 20 bytes: ten digits, a space, five
        // digits, a space, n, a space and the newline. The space before the newline is part of
        // that length. With the closing null, 21 bytes fit the buffer.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    return pdf + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
}

class BrowserBandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in SetUp keeps the test body from running, so the tests can
        // take a prepared chain for granted.
        if (const std::optional<std::string> skip = chain.Prepare())
            GTEST_SKIP() << *skip;
        ASSERT_EQ(chain.problem, "");
        WriteFile(chain.scratch / "in/printout.pdf", PrintoutPdf("Quarterly figures of the harbour"));
    }

    // The host in the user's environment, on the test's screen.
    ProcessResult Host(const std::string& title, std::vector<std::string> actions, bool events = true)
    {
        const fs::path page = chain.scratch / "in/page.html";
        // Rewritten on each call, so the page carries this call's title. The title goes into the
        // HTML unescaped.
        WriteFile(page,
                  "<html><head><title>" + title + "</title></head><body><h1>Figures</h1></body></html>");
        const char* display = std::getenv("DISPLAY");
        // An unset DISPLAY becomes an empty value, because a std::string must not be built from a
        // null pointer.
        std::vector<std::string> command = {"env", std::string("DISPLAY=") + (display ? display : ""),
                                            Built("tests/ie_band_host")};
        // Only the first call in a test passes the modules to register; later calls rely on what
        // that run left behind. The flag starts false again for each test, since gtest builds a
        // new fixture object every time.
        if (!registered) {
            for (const char* module : {"lib/zelk-pdf/libhembric.so", "lib/zelk-pdf/libpravik.so"}) {
                command.push_back("--register");
                command.push_back(Built(module));
            }
            registered = true;
        }
        if (!events)
            command.push_back("--no-events");
        command.insert(command.end(),
                       {page.string(), "--printout", (chain.scratch / "in/printout.pdf").string()});
        command.insert(command.end(), actions.begin(), actions.end());
        return RunProcess(chain.As(command), 120);
    }

    std::string Setting(const char* name) const
    {
        // The output is returned as printed and the exit code is dropped, so callers compare two
        // readings with each other and not with a literal value.
        return RunProcess(chain.As({PrintChain::ProgramBeside("zelkpdf-settings"), name}), 10).output;
    }

    PrintChain chain{"band"};
    bool registered = false;
};

bool Has(const std::string& transcript, const std::string& line)
{
    // The added newline ties the match to the end of a line, so a shortened result code does not
    // pass. The start is not tied: text may stand before the match.
    return transcript.find(line + "\n") != std::string::npos;
}

size_t Count(const std::string& transcript, const std::string& text)
{
    size_t count = 0;
    // The search is case-sensitive, so counting "Advise" leaves out the "Unadvise" lines.
    for (size_t at = transcript.find(text); at != std::string::npos; at = transcript.find(text, at + 1))
        ++count;
    return count;
}

} // namespace

TEST_F(BrowserBandTest, WithoutThePrintServerTheBandIsNotSited)
{
    // StartServer is left out on purpose. The host is still asked to press the button and must
    // still exit with 0.
    const ProcessResult run = Host("Page", {"press", "32768"});
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    // 0x80070002 is the HRESULT form of the Windows error "file not found".
    EXPECT_TRUE(Has(run.output, "band SetSite -> 0x80070002")) << run.output;
    EXPECT_TRUE(Has(run.output, "band window: none")) << run.output;
    EXPECT_EQ(Count(run.output, "Advise"), 0u) << run.output;
    EXPECT_TRUE(Has(run.output, "browser references left: 0")) << run.output;
}

TEST_F(BrowserBandTest, TheHelperShowsTheBandAndListensOnce)
{
    ASSERT_TRUE(chain.StartServer()) << chain.ServerLog();
    const ProcessResult run = Host("Page", {"resite"});
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    const std::string& t = run.output;
    EXPECT_TRUE(Has(t, "band SetSite -> 0x00000000")) << t;
    EXPECT_TRUE(Has(t, "band window: child of the site")) << t;
    EXPECT_TRUE(Has(t, "GetBandInfo -> 0x00000000 min 59x20 max 59x20 integral 1x1 actual 59x20 "
                       "title \"Zelk PDF\" mode 0 mask 63"))
        << t;
    // Sited twice: the band shown twice, one sink.
    EXPECT_EQ(Count(t, "ShowDW 1 -> 0x00000000"), 2u) << t;
    EXPECT_EQ(Count(t, "Advise -> cookie"), 1u) << t;
    EXPECT_TRUE(Has(t, "Invoke 250 BeforeNavigate2 -> 0x00000000")) << t;
    EXPECT_TRUE(Has(t, "Invoke 252 NavigateComplete2 -> 0x00000000")) << t;
    // 0x80020003 is DISP_E_MEMBERNOTFOUND, the usual answer of an event sink to an event it does
    // not handle, so this line is expected and not a failure.
    EXPECT_TRUE(Has(t, "Invoke 259 DocumentComplete -> 0x80020003")) << t;
    EXPECT_TRUE(Has(t, "Invoke 253 OnQuit -> 0x00000000")) << t;
    EXPECT_TRUE(Has(t, "Unadvise 1 -> 0x00000000")) << t;
    EXPECT_TRUE(Has(t, "browser references left: 0")) << t;

    // A browser without events: nothing to disconnect, the browser released all the same.
    const ProcessResult quiet = Host("Page", {}, false);
    EXPECT_EQ(Count(quiet.output, "Advise"), 0u) << quiet.output;
    EXPECT_TRUE(Has(quiet.output, "browser references left: 0")) << quiet.output;
}

TEST_F(BrowserBandTest, TheOptionsMenuShowsAndFlipsTheSettings)
{
    ASSERT_TRUE(chain.StartServer()) << chain.ServerLog();
    // Both settings are read before the menu opens; later checks compare with these readings, so
    // the test does not depend on the defaults.
    const std::string choose = Setting("ChooseFile");
    const std::string open = Setting("OpenResultingPDF");
    const ProcessResult looked = Host("Page", {"dropdown", "32779", "dropdown", "32779", "pick", "none"});
    ASSERT_EQ(looked.exitCode, 0) << looked.errorOutput;
    const auto menus = [](const std::string& t) {
        std::vector<std::string> lines;
        std::istringstream in(t);
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("TrackPopup"))
                lines.push_back(line);
        return lines;
    };
    std::vector<std::string> seen = menus(looked.output);
    ASSERT_EQ(seen.size(), 2u) << looked.output;
    // Equal lines show that opening the menu and picking nothing leaves the marks as they were.
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_NE(seen[0].find("Open after converting (32776)"), std::string::npos) << seen[0];
    EXPECT_EQ(Setting("ChooseFile"), choose);
    EXPECT_EQ(Setting("OpenResultingPDF"), open);

    const ProcessResult picked = Host("Page", {"dropdown", "32779", "pick", "32777", "dropdown", "32779"});
    seen = menus(picked.output);
    ASSERT_EQ(seen.size(), 2u) << picked.output;
    EXPECT_NE(Setting("ChooseFile"), choose);
    EXPECT_EQ(Setting("OpenResultingPDF"), open);
    // The second menu shows the flipped mark, the other mark unchanged.
    const auto mark = [](const std::string& line, const char* item) {
        // Takes the three characters that end one short of the label: for a label at position 20
        // these are 16 to 18. The label must be in the line, at position 4 or later, or the start
        // index wraps round and substr throws.
        return line.substr(line.find(item) - 4, 3);
    };
    EXPECT_NE(mark(seen[0], "Chose the file name"), mark(seen[1], "Chose the file name"));
    EXPECT_EQ(mark(seen[0], "Open after converting"), mark(seen[1], "Open after converting"));
}

TEST_F(BrowserBandTest, ConvertingThePagePrintsItAsAPdfNamedAfterIt)
{
    ASSERT_TRUE(chain.StartServer()) << chain.ServerLog();
    // Read before the button is pressed, as the reference for the last check.
    const std::string before = RunProcess(chain.As({"lpstat", "-d"}), 10).output;
    const ProcessResult run = Host("Quarterly: Report", {"press", "32768"});
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput;
    EXPECT_TRUE(Has(run.output, "get_nameProp -> \"Quarterly: Report\"")) << run.output;
    // In ExecWB, 6 is the print command and 2 asks for no prompt, so no dialog waits for an
    // answer.
    EXPECT_TRUE(Has(run.output, "ExecWB 6 2 -> printed")) << run.output;
    // The colon of the title is gone from the file name, while the space after it stays.
    const fs::path result = chain.scratch / "home/Documents/Zelk PDF Files/Quarterly Report.pdf";
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(result); }, std::chrono::seconds(60)))
        << chain.ServerLog() << chain.scheduler->Diagnostics();
    const ProcessResult text = RunProcess({"pdftotext", result.string(), "-"});
    // The page's own HTML says only "Figures", so this sentence can come only from the printout
    // PDF handed to the host.
    EXPECT_NE(text.output.find("Quarterly figures of the harbour"), std::string::npos) << text.output;
    // The user's default destination comes back once the job is done.
    EXPECT_TRUE(WaitUntil(
        [&] {
            return RunProcess(chain.As({"lpstat", "-d"}), 10).output == before;
        },
        std::chrono::seconds(10)))
        << RunProcess(chain.As({"lpstat", "-d"}), 10).output;
}
