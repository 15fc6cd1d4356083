// The program as its users start it, on a virtual screen: its window shows the first page as
// zelktool draws it, a second start hands its file to the running window and ends at once, a new
// instance leaves the running one alone, and "-cc" re-saves a file without any display. Each run
// has its own settings, runtime folder and window placement.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

// Engine headers come before the X11 ones, whose macros (None) clash with the engine's names.
#include "tests/support/EncryptFixtures.h"

#include "app/shell/core/Profile.h"
#include "app/shell/core/RecentFileList.h"
#include "app/shell/core/RegistryFunctions.h"
#include "engine/objects/base/UString.h"
#include "platform/registry/Registry.h"
#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/Environment.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

namespace {

const fs::path kCorpus = ZELK_CORPUS_DIR;

struct PageFiguresLine
{
    bool sizesAgree = false;
    double differing = 1.0;
    double psnr = 0.0;
    bool oursBlank = true;
};

PageFiguresLine ParseCompare(const std::string& output)
{
    PageFiguresLine figures;
    std::istringstream in(output);
    std::string word;
    while (in >> word) {
        if (word == "sizes") {
            std::string value;
            in >> value;
            figures.sizesAgree = value == "agree";
        } else if (word == "differing") {
            in >> figures.differing;
        } else if (word == "psnr") {
            std::string value;
            in >> value;
            figures.psnr = value == "inf" ? 1000.0 : std::stod(value);
        } else if (word == "ours-blank") {
            in >> figures.oursBlank;
        }
    }
    return figures;
}

class WindowMilestone : public ::testing::TestWithParam<const char*>
{
};

TEST_P(WindowMilestone, ThePageOnScreenIsZelktoolsPageAt96Dpi)
{
    const fs::path file = kCorpus / GetParam();
    ProgramRun run;
    run.Place(0, 0, 1500, 1380);
    ASSERT_TRUE(run.Start({file.string()}));
    const std::vector<PageLine> pages = run.WaitReady();
    ASSERT_FALSE(pages.empty()) << "no ready file";
    const PageLine& first = pages.front();
    EXPECT_EQ(first.page, 1);

    const fs::path ours = run.Folder() / "screen.png";
    const fs::path peer = run.Folder() / "peer.png";
    const ProcessResult shot =
        RunProcess({ZELK_SCREENSHOT_PATH, ours.string(), std::to_string(first.x), std::to_string(first.y),
                    std::to_string(first.width), std::to_string(first.height)},
                   60);
    ASSERT_EQ(shot.exitCode, 0) << shot.errorOutput;
    const ProcessResult drawn = RunProcess(
        {ZELK_TOOL_PATH, "render", file.string(), "--page", "1", "--dpi", "96", "-o", peer.string()}, 120);
    ASSERT_EQ(drawn.exitCode, 0) << drawn.errorOutput;
    const ProcessResult compared = RunProcess({ZELK_PAGE_COMPARE_PATH, ours.string(), peer.string()}, 60);
    ASSERT_EQ(compared.exitCode, 0) << compared.errorOutput;
    RecordProperty("page_compare", compared.output);
    const PageFiguresLine figures = ParseCompare(compared.output);
    EXPECT_TRUE(figures.sizesAgree) << compared.output;
    EXPECT_FALSE(figures.oursBlank) << compared.output;
    EXPECT_LT(figures.differing, 0.005) << compared.output;
    EXPECT_GT(figures.psnr, 30.0) << compared.output;

    // The running window stored its handle for later starts.
    uint32_t handle = 0;
    EXPECT_TRUE(Zelk::App::ReadRegistryDword(Zelk::App::RegistryRoot::CurrentUser, Zelk::App::kSettingsKey,
                                             u"Handler", handle));
    EXPECT_NE(handle, 0u);
}

// The third names three TrueType fonts it does not carry (Arial, Arial Italic, Times New Roman):
// the program finds fonts through its catalogue of installed fonts, zelktool through the engine's.
INSTANTIATE_TEST_SUITE_P(CorpusFiles, WindowMilestone,
                         ::testing::Values("pikepdf_pikepdf/fourpages.pdf",
                                           "py-pdf_sample-files/pdflatex-outline.pdf",
                                           "mozilla_pdf.js/issue13447.pdf"));

// The second start ends as soon as the running window has queued its file, whatever the file: the
// running window then tells that a missing file is missing, asks for an encrypted file's password
// (closed here: nothing opens), and opens a good file in a new tab.
TEST(SecondStart, HandsItsFileToTheRunningWindowAndEnds)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";
    ProgramRun run;
    run.Place(0, 0, 1500, 1380);
    ASSERT_TRUE(run.Start({(kCorpus / "pikepdf_pikepdf/fourpages.pdf").string()}));
    const std::vector<PageLine> letter = run.WaitReady();
    ASSERT_FALSE(letter.empty());
    // The letter-size page, wherever the window manager's moves put it.
    const auto showsLetter = [&] {
        const std::vector<PageLine> pages = ParseReadyFile(ReadFile(run.ReadyPath()));
        return !pages.empty() && pages.front().width == letter.front().width &&
               pages.front().height == letter.front().height;
    };
    Window window = 0;
    ASSERT_TRUE(WaitUntil([&] { return (window = ViewableWindow(display, run.Pid())) != 0; }));

    // Without a file the second start ends and changes nothing.
    const ProcessResult empty = RunProcess({ZELK_PROGRAM_PATH}, 30);
    EXPECT_EQ(empty.exitCode, 0) << empty.errorOutput;
    EXPECT_TRUE(showsLetter());

    // A missing file and an encrypted one: the second start is answered before the message or the
    // prompt shows (the limit is well below the time the message waited for its reader), and the
    // running window shows it afterwards.
    const struct
    {
        const char* name;
        fs::path file;
        const char* title;
    } shown[] = {
        {"missing", kCorpus / "no-such-file.pdf", "Zelk PDF"},
        {"encrypted", kCorpus / "MatthiasValvekens_pyHanko/minimal-rc4.pdf", "Document Password"},
    };
    for (const auto& c : shown) {
        SCOPED_TRACE(c.name);
        const ProcessResult second = RunProcess({ZELK_PROGRAM_PATH, c.file.string()}, 15);
        EXPECT_FALSE(second.timedOut);
        EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
        std::vector<Window> dialogs;
        ASSERT_TRUE(WaitUntil([&] {
            return !(dialogs = OtherViewableWindows(display, run.Pid(), window)).empty();
        })) << "nothing shown";
        EXPECT_EQ(WindowTitle(dialogs.front()), c.title);
        // A close that reaches a dialog before the toolkit takes it (a loaded machine) is lost: it
        // is sent again until the dialog is gone.
        auto nextClose = std::chrono::steady_clock::now();
        EXPECT_TRUE(WaitUntil([&] {
            const std::vector<Window> open = OtherViewableWindows(display, run.Pid(), window);
            if (!open.empty() && std::chrono::steady_clock::now() >= nextClose) {
                display.Close(open.front());
                nextClose = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
            }
            return open.empty();
        }));
    }
    EXPECT_TRUE(WaitUntil([&] { return WindowTitle(window) == "Zelk PDF - fourpages.pdf"; }))
        << WindowTitle(window);
    EXPECT_TRUE(showsLetter());

    // With a good file: the running window opens it in a new tab (an A4 page now fills the view).
    const ProcessResult second =
        RunProcess({ZELK_PROGRAM_PATH, (kCorpus / "py-pdf_sample-files/pdflatex-outline.pdf").string()}, 30);
    EXPECT_EQ(second.exitCode, 0) << second.errorOutput;
    EXPECT_FALSE(second.timedOut);
    const std::vector<PageLine> a4 = run.WaitPages(
        [&](const std::vector<PageLine>& pages) { return pages.front().width != letter.front().width; });
    ASSERT_FALSE(a4.empty());
    EXPECT_EQ(a4.front().width, 794);
    EXPECT_EQ(a4.front().height, 1123);
    EXPECT_TRUE(run.IsRunning());
}

// Starts that come while the running instance still asks its first-start question, several at
// once, lose no file: each ends at once, and once the question is answered every file opens, in
// the order they came (the recent-file list, written when the window closes, holds them all).
TEST(SecondStart, FilesHandedDuringTheFirstStartQuestionAllOpenAfterIt)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";
    ScratchFolder folder("window-handed");
    std::vector<std::string> files;
    for (int index = 0; index < 4; ++index) {
        files.push_back((folder / ("f" + std::to_string(index) + ".pdf")).string());
        fs::copy_file(kCorpus / "py-pdf_sample-files/pdflatex-outline.pdf", files.back());
    }
    ProgramRun run;
    run.FreshProfile();
    run.Place(0, 0, 1200, 900);
    ASSERT_TRUE(run.Start({(kCorpus / "pikepdf_pikepdf/fourpages.pdf").string()}));
    Window question = 0;
    ASSERT_TRUE(WaitUntil([&] { return (question = ViewableWindow(display, run.Pid())) != 0; },
                          std::chrono::seconds(60)));
    ASSERT_TRUE(WaitUntil([&] { return WindowTitle(question) == "Make Default"; })) << WindowTitle(question);

    std::vector<std::future<ProcessResult>> starts;
    for (int index = 0; index < 3; ++index)
        starts.push_back(std::async(std::launch::async, [&files, index] {
            return RunProcess({ZELK_PROGRAM_PATH, files[index]}, 30);
        }));
    for (std::future<ProcessResult>& start : starts) {
        const ProcessResult result = start.get();
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
    }
    EXPECT_FALSE(fs::exists(run.ReadyPath())) << "nothing opened before the question was answered";
    ASSERT_TRUE(TypeKeys(question, "Escape"));

    // One more start after them: its file opens last.
    const ProcessResult last = RunProcess({ZELK_PROGRAM_PATH, files[3]}, 30);
    EXPECT_EQ(last.exitCode, 0) << last.errorOutput;
    Window window = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::vector<Window> windows = OtherViewableWindows(display, run.Pid(), 0);
            window = windows.size() == 1 ? windows.front() : 0;
            return window != 0 && WindowTitle(window) == "Zelk PDF - f3.pdf";
        },
        std::chrono::seconds(60)))
        << (window ? WindowTitle(window) : std::string("no window"));
    display.Close(window);
    ASSERT_TRUE(run.WaitEnded());
    std::vector<std::string> recent;
    for (int index = 1; index <= 4; ++index)
        recent.push_back(
            Zelk::CUString(Zelk::App::GetProfileString(Zelk::App::kRecentFileSection,
                                                       u"File" + std::u16string(1, u'0' + index)))
                .ToUtf8());
    EXPECT_EQ(recent.front(), files[3]);
    std::sort(recent.begin(), recent.end());
    EXPECT_EQ(recent, files) << "every handed file was opened";
}

// A damaged settings file: the program starts with its defaults (the first-start question
// included), opens its file and says once that the settings cannot be kept.
TEST(Settings, ADamagedSettingsFileIsToldAndTheFileStillOpens)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";
    ProgramRun run;
    const std::string database = Zelk::Platform::RegistryDatabasePath();
    fs::remove(database + "-wal");
    fs::remove(database + "-shm");
    WriteFile(database, std::string(8192, 'x'));
    ASSERT_TRUE(run.Start({(kCorpus / "pikepdf_pikepdf/fourpages.pdf").string()}));

    // The question first (its answer cannot be stored either), then the frame with its document,
    // and a box beside it.
    Window frame = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const Window window : OtherViewableWindows(display, run.Pid(), 0)) {
                const std::string title = WindowTitle(window);
                if (title == "Make Default")
                    TypeKeys(window, "Escape");
                if (title == "Zelk PDF - fourpages.pdf")
                    frame = window;
            }
            return frame != 0;
        },
        std::chrono::seconds(60)))
        << "the file did not open";
    Window box = 0;
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<Window> others = OtherViewableWindows(display, run.Pid(), frame);
        box = others.size() == 1 && WindowTitle(others.front()) == "Zelk PDF" ? others.front() : 0;
        return box != 0;
    })) << "no box told of the settings";
    if (box != 0)
        TypeKeys(box, "Return");
    EXPECT_FALSE(run.WaitReady().empty()) << "the file did not open";
    EXPECT_EQ(ReadFile(database), std::string(8192, 'x')) << "the damaged file is left as it was";
}

// An Office file whose converter hangs: the conversion runs under a progress dialog, whose Stop
// (Escape) ends the converter and what it started; the window goes on, with no error shown.
TEST(OfficeOpen, AStuckConverterIsStoppedFromItsProgressDialog)
{
    X11Display display;
    ASSERT_TRUE(display.IsOpen()) << "no X display";
    WindowManager manager(display);
    ASSERT_TRUE(manager.IsReady()) << "openbox did not start";
    ScratchFolder folder("window-office");
    const fs::path pidFile = folder / "sleeper";
    WriteFile(folder / "soffice", "#!/bin/sh\nsleep 120 &\necho $! > \"" + pidFile.string() +
                                      ".part\"\nmv \"" + pidFile.string() + ".part\" \"" + pidFile.string() +
                                      "\"\nwait\n");
    fs::permissions(folder / "soffice", fs::perms::owner_all);
    WriteFile(folder / "report.docx", "PK not really a document");
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ScopedEnvironment onPath("PATH", folder.Path().string() + ":" + path);

    ProgramRun run;
    run.Place(0, 0, 1200, 900);
    ASSERT_TRUE(run.Start({(folder / "report.docx").string()}));
    Window dialog = 0;
    ASSERT_TRUE(WaitUntil(
        [&] {
            for (const Window window : OtherViewableWindows(display, run.Pid(), 0))
                if (WindowTitle(window) == "report.docx")
                    dialog = window;
            return dialog != 0 && fs::exists(pidFile);
        },
        std::chrono::seconds(60)))
        << "no progress dialog over the conversion";
    const std::string sleeper = ReadFile(pidFile).substr(0, ReadFile(pidFile).find('\n'));
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(TypeKeys(dialog, "Escape"));
    EXPECT_TRUE(WaitUntil([&] { return ::kill(std::stoi(sleeper), 0) != 0; }, std::chrono::seconds(10)))
        << "the converter's child still runs";
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(10));
    // The program goes on: its window, and no box of an error.
    Window frame = 0;
    EXPECT_TRUE(WaitUntil([&] {
        const std::vector<Window> windows = OtherViewableWindows(display, run.Pid(), 0);
        frame = windows.size() == 1 && WindowTitle(windows.front()).rfind("Zelk PDF", 0) == 0
                    ? windows.front()
                    : 0;
        return frame != 0;
    })) << "the window did not come, or a box stands beside it";
    EXPECT_TRUE(run.IsRunning());
    EXPECT_FALSE(fs::exists(folder / "report.pdf"));
}

TEST(NewInstance, WritesNoHandler)
{
    ProgramRun run;
    run.Place(0, 0, 1500, 1380);
    ASSERT_TRUE(run.Start({"-newInstance", (kCorpus / "pikepdf_pikepdf/fourpages.pdf").string()}));
    ASSERT_FALSE(run.WaitReady().empty());
    uint32_t handle = 0;
    EXPECT_FALSE(Zelk::App::ReadRegistryDword(Zelk::App::RegistryRoot::CurrentUser, Zelk::App::kSettingsKey,
                                              u"Handler", handle));
}

// "-cc" needs no display: the PDF is saved anew in place and stays whole; any other file is left
// byte for byte; the exit code is 0 in every case.
TEST(Resave, SavesAPdfInPlaceWithoutADisplay)
{
    ScratchFolder folder("window-cc");
    const fs::path pdf = folder / "copy.PDF";
    fs::copy_file(kCorpus / "py-pdf_sample-files/pdflatex-outline.pdf", pdf);
    const fs::path text = folder / "notes.txt";
    WriteFile(text, "not a PDF\n");
    const std::string before = ReadFile(pdf);

    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::unsetenv("DISPLAY");
    const ProcessResult saved = RunProcess({ZELK_PROGRAM_PATH, "-cc", pdf.string()}, 120);
    const ProcessResult other = RunProcess({ZELK_PROGRAM_PATH, "-cc", text.string()}, 120);
    const ProcessResult none = RunProcess({ZELK_PROGRAM_PATH, "-cc"}, 120);
    if (!display.empty())
        ::setenv("DISPLAY", display.c_str(), 1);

    EXPECT_EQ(saved.exitCode, 0) << saved.errorOutput;
    EXPECT_NE(ReadFile(pdf), before);
    const ProcessResult check = RunProcess({"qpdf", "--check", pdf.string()}, 60);
    EXPECT_EQ(check.exitCode, 0) << check.output;
    const ProcessResult info = RunProcess({"pdfinfo", pdf.string()}, 60);
    EXPECT_NE(info.output.find("Pages:           4"), std::string::npos) << info.output;
    EXPECT_EQ(other.exitCode, 0) << other.errorOutput;
    EXPECT_EQ(ReadFile(text), "not a PDF\n");
    EXPECT_EQ(none.exitCode, 0) << none.errorOutput;
}

// "-cc" over files it cannot re-save: a file whose user password is not empty, one of an
// encryption the engine cannot read and a truncated copy stay byte for byte, with one line on standard error;
// encrypted files with an empty user password (revisions 4 and 6) are saved anew, still encrypted as they
// were, and stay whole. The exit code is 0 in every case.
TEST(Resave, EncryptedAndDamagedFilesStayAsTheyWere)
{
    ScratchFolder folder("window-cc-refused");
    const fs::path source = kCorpus / "pikepdf_pikepdf/fourpages.pdf";
    const fs::path locked = folder / "locked.pdf";
    ASSERT_EQ(EncryptWithQpdf(source, locked, "secret", "owner", "128", {"--use-aes=y"}), "");
    const fs::path unsupported = folder / "unsupported.pdf";
    ASSERT_EQ(EncryptWithUnknownHandler(source, unsupported), "");
    const fs::path open256 = folder / "open256.pdf";
    ASSERT_EQ(EncryptWithQpdf(source, open256, "", "owner", "256"), "");
    const fs::path open = folder / "open.pdf";
    ASSERT_EQ(EncryptWithQpdf(source, open, "", "owner", "128", {"--use-aes=y"}), "");
    const fs::path truncated = folder / "truncated.pdf";
    const std::string whole = ReadFile(source);
    WriteFile(truncated, whole.substr(0, whole.size() / 2));

    const struct
    {
        fs::path file;
        bool saved;
        const char* revision; // of the encryption kept when saved
    } cases[] = {{locked, false, ""},
                 {unsupported, false, ""},
                 {truncated, false, ""},
                 {open, true, "R = 4"},
                 {open256, true, "R = 6"}};
    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    ::unsetenv("DISPLAY");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const std::string before = ReadFile(c.file);
        const ProcessResult run = RunProcess({ZELK_PROGRAM_PATH, "-cc", c.file.string()}, 120);
        EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
        if (!c.saved) {
            EXPECT_EQ(ReadFile(c.file), before);
            EXPECT_EQ(std::count(run.errorOutput.begin(), run.errorOutput.end(), '\n'), 1) << run.errorOutput;
            EXPECT_NE(run.errorOutput.find(c.file.string()), std::string::npos) << run.errorOutput;
            continue;
        }
        EXPECT_NE(ReadFile(c.file), before);
        const ProcessResult check = RunProcess({"qpdf", "--check", c.file.string()}, 60);
        EXPECT_EQ(check.exitCode, 0) << check.output;
        EXPECT_NE(check.output.find(c.revision), std::string::npos) << check.output;
        const ProcessResult pages = RunProcess({"qpdf", "--show-npages", c.file.string()}, 60);
        EXPECT_EQ(pages.output, "4\n");
    }
    if (!display.empty())
        ::setenv("DISPLAY", display.c_str(), 1);
}

} // namespace
