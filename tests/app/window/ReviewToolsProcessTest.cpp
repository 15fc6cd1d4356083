// The drawing and signing tools of the program used as a person uses them, under a small window
// manager, with the pointer and keys of xdotool: the ribbon's tabs and buttons clicked where the
// ready file lists them, the stamp gallery's stamps picked by a click and by the arrow keys, a
// pencil stroke saved at once with Ctrl+S, and a signature placed with Digital Signature, the
// test's own digital ID chosen in the signing dialog and the signed copy named in the save dialog.
// Peers check the files: mutool for the stamps and the ink, pdfsig and openssl for the signature.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/window/ProgramRun.h"
#include "tests/app/window/WindowManager.h"
#include "tests/support/Environment.h"
#include "tests/support/RunProcess.h"

namespace fs = std::filesystem;
using namespace ZelkTest;

namespace {

const fs::path kFourPages = fs::path(ZELK_CORPUS_DIR) / "pikepdf_pikepdf/fourpages.pdf";
// The page size of the file's pages, in points.
constexpr double kPageWidth = 612.0;
constexpr double kPageHeight = 792.0;
constexpr int kReviewTab = 2209;
constexpr int kSecureTab = 2210;
constexpr int kPencil = 2388;
constexpr int kStampTool = 2417;
constexpr int kDigitalSignature = 2366;
// The stamp gallery as its layout gives it: its size, and its stamps' size, two to a row.
constexpr int kGalleryWidth = 412;
constexpr int kGalleryHeight = 224;
constexpr int kStampWidth = 192;
constexpr int kStampHeight = 56;
// Draft and Sold in the gallery's order of stamps.
constexpr int kDraftItem = 5;
constexpr int kSoldItem = 15;

bool HasProgram(const std::string& name)
{
    return RunProcess({"sh", "-c", "command -v " + name}, 30).exitCode == 0;
}

void Xdo(const std::vector<std::string>& command)
{
    const ProcessResult result = RunProcess(command, 30);
    ASSERT_EQ(result.exitCode, 0) << command[1] << ": " << result.errorOutput;
}

// Moves onto the point from beside it, so that what lies there sees the pointer come, and clicks.
void ClickAt(int x, int y)
{
    Xdo({"xdotool", "mousemove", "--sync", std::to_string(x + 30), std::to_string(y + 30)});
    Xdo({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
    Xdo({"xdotool", "click", "1"});
}

void Key(const std::string& name)
{
    Xdo({"xdotool", "key", "--clearmodifiers", name});
}

std::optional<ReadyLine> FindLine(const std::string& text, const std::string& kind, int id)
{
    for (const ReadyLine& line : ParseReadyLines(text, kind))
        if (line.id == id)
            return line;
    return std::nullopt;
}

// The screen point of a point of the first page as the ready file places the page.
struct Screen
{
    int x = 0;
    int y = 0;
};

Screen OnPage(const PageLine& page, double x, double y)
{
    return {page.x + static_cast<int>(x * page.width / kPageWidth),
            page.y + static_cast<int>((kPageHeight - y) * page.height / kPageHeight)};
}

// A press at the first point, the pointer moved there in steps to the second, released there.
void Drag(Screen from, Screen to)
{
    Xdo({"xdotool", "mousemove", "--sync", std::to_string(from.x - 20), std::to_string(from.y - 20)});
    Xdo({"xdotool", "mousemove", "--sync", std::to_string(from.x), std::to_string(from.y)});
    Xdo({"xdotool", "mousedown", "1"});
    for (int step = 1; step <= 10; ++step)
        Xdo({"xdotool", "mousemove", "--sync", std::to_string(from.x + (to.x - from.x) * step / 10),
             std::to_string(from.y + (to.y - from.y) * step / 10)});
    Xdo({"xdotool", "mouseup", "1"});
}

// The program's shown window that no window manager frames and that is no tooltip: the gallery
// that drops down; 0 while there is none.
Window DropDown(const X11Display& display, pid_t pid)
{
    for (Window window : display.FindProcessWindows(pid))
        if (display.IsOnScreen(window) && !display.IsManaged(window) &&
            !display.HasWindowType(window, "_NET_WM_WINDOW_TYPE_TOOLTIP"))
            return window;
    return 0;
}

// Clicks the tab until the ready file lists the controls: a window just placed by the window
// manager may not take the first click. On a loaded machine a click on a tab just after the start
// has been seen to show the tab to its left; the later tries click further right on the tab.
std::string ShowTab(ProgramRun& run, int tab, const std::vector<int>& controls)
{
    std::string text;
    const auto shown = [&] {
        text = ReadFile(run.ReadyPath());
        for (int control : controls)
            if (!FindLine(text, "control", control))
                return false;
        return true;
    };
    for (int tries = 0; tries < 3 && !shown(); ++tries) {
        const std::optional<ReadyLine> line = FindLine(ReadFile(run.ReadyPath()), "tab", tab);
        if (!line) {
            ADD_FAILURE() << "no tab " << tab;
            return {};
        }
        ClickAt(line->x + line->width * (tries + 2) / (tries + 4), line->y + line->height / 2);
        WaitUntil(shown, std::chrono::seconds(10));
    }
    EXPECT_TRUE(shown()) << text;
    return text;
}

// The lines of mutool's listing of the file's objects that hold the text.
std::vector<std::string> ObjectsWith(const fs::path& file, const std::string& text)
{
    const ProcessResult shown = RunProcess({"mutool", "show", file.string(), "grep"}, 60);
    EXPECT_EQ(shown.exitCode, 0) << shown.errorOutput;
    std::vector<std::string> found;
    std::istringstream lines(shown.output);
    for (std::string line; std::getline(lines, line);)
        if (line.find(text) != std::string::npos)
            found.push_back(line);
    return found;
}

// Starts the program on a copy of the four-page file, maximised enough for the tools, and waits
// for its first page.
struct Started
{
    fs::path file;
    PageLine page;
};

Started StartOnCopy(ProgramRun& run)
{
    Started started;
    started.file = run.Folder() / "review.pdf";
    fs::copy_file(kFourPages, started.file);
    run.Place(0, 0, 1500, 1300);
    EXPECT_TRUE(run.Start({"-newInstance", started.file.string()}));
    const std::vector<PageLine> pages = run.WaitPages([](const std::vector<PageLine>& shown) {
        return shown.front().page == 1 && shown.front().width > 300;
    });
    const std::vector<PageLine> settled = ParseReadyFile(run.WaitSettled());
    if (!settled.empty())
        started.page = settled.front();
    else if (!pages.empty())
        started.page = pages.front();
    return started;
}

// A digital ID of the test's own, self-signed, in the store's file form (the length of the DER
// certificate in a field of eleven characters, the certificate, the PKCS#8 key) at the path; its
// certificate also as PEM beside the folder's files. Made with openssl, as a user's tools would.
bool MakeId(const fs::path& work, const std::string& name, const fs::path& path)
{
    const fs::path key = work / (name + ".key.pem");
    const fs::path certificate = work / (name + ".der");
    const fs::path pkcs8 = work / (name + ".key.der");
    if (RunProcess({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key.string(), "-out",
                    certificate.string(), "-outform", "DER", "-subj", "/CN=" + name, "-days", "30"},
                   60)
                .exitCode != 0 ||
        RunProcess({"openssl", "pkcs8", "-topk8", "-nocrypt", "-in", key.string(), "-outform", "DER", "-out",
                    pkcs8.string()},
                   60)
                .exitCode != 0 ||
        RunProcess({"openssl", "x509", "-inform", "DER", "-in", certificate.string(), "-out",
                    (work / (name + ".pem")).string()},
                   60)
                .exitCode != 0)
        return false;
    const std::string der = ReadFile(certificate);
    std::string field = std::to_string(der.size());
    field.resize(11, ' ');
    {
        std::ofstream out(path, std::ios::binary);
        out << field << der << ReadFile(pkcs8);
    }
    ::chmod(path.c_str(), 0600);
    return true;
}

class ReviewToolsProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HasProgram("xdotool"))
            GTEST_SKIP() << "xdotool not installed";
        ASSERT_TRUE(m_display.IsOpen()) << "no X display";
        ASSERT_TRUE(m_manager.IsReady()) << "openbox did not start";
    }

    X11Display m_display;
    WindowManager m_manager{m_display};
};

} // namespace

// DRAFT clicked in the gallery and SOLD reached with the arrow keys, each placed with a drag; a
// pencil stroke drawn and saved at once with Ctrl+S, before the pause that ends a drawing.
TEST_F(ReviewToolsProcess, TheStampsChosenAndAPencilStrokeAreSavedForOtherReaders)
{
    ProgramRun run;
    const Started started = StartOnCopy(run);
    ASSERT_GT(started.page.width, 0) << "no page shown";
    std::string ready = ShowTab(run, kReviewTab, {kStampTool, kPencil});
    const std::optional<ReadyLine> stamp = FindLine(ready, "control", kStampTool);
    ASSERT_TRUE(stamp);

    // The split button's arrow, at its right end, drops the gallery down: at its own size, two
    // stamps to a row.
    const auto openGallery = [&] {
        ClickAt(stamp->x + stamp->width - 5, stamp->y + stamp->height / 2);
        Window gallery = 0;
        EXPECT_TRUE(WaitUntil([&] { return (gallery = DropDown(m_display, run.Pid())) != 0; }))
            << "no stamp gallery";
        return gallery;
    };
    const Window gallery = openGallery();
    ASSERT_NE(gallery, 0u);
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    ASSERT_TRUE(m_display.GetScreenPosition(gallery, left, top));
    ASSERT_TRUE(m_display.GetSize(gallery, width, height));
    EXPECT_EQ(width, kGalleryWidth);
    EXPECT_EQ(height, kGalleryHeight);
    ClickAt(left + (kDraftItem % 2) * kStampWidth + kStampWidth / 2,
            top + (kDraftItem / 2) * kStampHeight + kStampHeight / 2);
    ASSERT_TRUE(WaitUntil([&] { return DropDown(m_display, run.Pid()) == 0; })) << "the gallery stayed open";
    Drag(OnPage(started.page, 100, 700), OnPage(started.page, 300, 640));

    // From the checked DRAFT ten stamps on, then Enter.
    ASSERT_NE(openGallery(), 0u);
    for (int step = kDraftItem; step < kSoldItem; ++step)
        Key("Right");
    if (const char* keep = std::getenv("ZELK_SCREENSHOT_FOLDER"))
        RunProcess({ZELK_SCREENSHOT_PATH, (fs::path(keep) / "stamp-gallery.png").string(), std::to_string(left),
                    std::to_string(top), std::to_string(width), std::to_string(height)},
                   60);
    Key("Return");
    ASSERT_TRUE(WaitUntil([&] { return DropDown(m_display, run.Pid()) == 0; })) << "the gallery stayed open";
    Drag(OnPage(started.page, 100, 500), OnPage(started.page, 300, 440));

    const std::optional<ReadyLine> pencil = FindLine(ReadFile(run.ReadyPath()), "control", kPencil);
    ASSERT_TRUE(pencil);
    ClickAt(pencil->x + pencil->width / 2, pencil->y + pencil->height / 2);
    Drag(OnPage(started.page, 350, 400), OnPage(started.page, 550, 200));
    Key("ctrl+s");

    std::vector<std::string> stamps;
    std::vector<std::string> inks;
    EXPECT_TRUE(WaitUntil([&] {
        stamps = ObjectsWith(started.file, "/Subtype/Stamp");
        inks = ObjectsWith(started.file, "/Subtype/Ink");
        return stamps.size() == 2 && !inks.empty();
    })) << stamps.size() << " stamps, " << inks.size() << " ink";
    std::string names;
    for (const std::string& line : stamps) {
        const size_t name = line.find("/Name/");
        names += name == std::string::npos ? "none" : line.substr(name, line.find_first_of("/>", name + 6) - name);
        names += ";";
    }
    EXPECT_NE(names.find("/Name/Draft"), std::string::npos) << names;
    EXPECT_NE(names.find("/Name/Sold"), std::string::npos) << names;
    EXPECT_EQ(inks.size(), 1u);

    // The stroke, in red, where it was drawn: mutool draws it near the middle of the line.
    ASSERT_EQ(RunProcess({"mutool", "draw", "-q", "-r", "72", "-c", "rgb", "-o", (run.Folder() / "review.ppm").string(),
                          started.file.string(), "1"},
                         60)
                  .exitCode,
              0);
    const std::string ppm = ReadFile(run.Folder() / "review.ppm");
    // "P6\n612 792\n255\n" then the pixels.
    const size_t header = ppm.find("255\n");
    ASSERT_NE(header, std::string::npos);
    const auto pixel = [&](int x, int y) { return ppm.data() + header + 4 + (static_cast<size_t>(y) * 612 + x) * 3; };
    int red = 0;
    for (int y = 792 - 310; y < 792 - 290; ++y)
        for (int x = 440; x < 460; ++x) {
            const auto* p = reinterpret_cast<const unsigned char*>(pixel(x, y));
            red += p[0] > 180 && p[1] < 90 && p[2] < 90;
        }
    EXPECT_GT(red, 3) << "no red stroke drawn by mutool";
}

// Digital Signature on the Secure and Sign tab, a box dragged on the page, the test's ID chosen in
// the signing dialog from the keyboard, Sign, the copy's name typed: pdfsig finds the signature by
// that ID valid, and openssl verifies it with the test's certificate as the one trusted.
TEST_F(ReviewToolsProcess, DigitalSignatureSignsACopyWithTheIdChosen)
{
    ProgramRun run;
    const fs::path data = run.Folder() / "data";
    const fs::path certificates = data / "Ostvik" / "Certificates";
    fs::create_directories(certificates);
    for (const fs::path& folder : {data / "Ostvik", certificates})
        ::chmod(folder.c_str(), 0700);
    // The store lists its IDs in the order their files were written and offers the last: the
    // test's ID comes first, so choosing it is the user's step.
    ASSERT_TRUE(MakeId(run.Folder(), "Window Test ID", certificates / "a.certificate"));
    ASSERT_TRUE(MakeId(run.Folder(), "Another ID", certificates / "b.certificate"));
    const ScopedEnvironment dataHome("XDG_DATA_HOME", data.string());

    const Started started = StartOnCopy(run);
    ASSERT_GT(started.page.width, 0) << "no page shown";
    const std::string ready = ShowTab(run, kSecureTab, {kDigitalSignature});
    const std::optional<ReadyLine> sign = FindLine(ready, "control", kDigitalSignature);
    ASSERT_TRUE(sign);
    ClickAt(sign->x + sign->width / 2, sign->y + sign->height / 2);
    Drag(OnPage(started.page, 100, 700), OnPage(started.page, 300, 640));

    const ProcessResult dialog =
        RunProcess({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Sign Document$"}, 60);
    ASSERT_EQ(dialog.exitCode, 0) << "no signing dialog";
    Xdo({"xdotool", "windowactivate", "--sync", dialog.output.substr(0, dialog.output.find('\n'))});
    if (const char* keep = std::getenv("ZELK_SCREENSHOT_FOLDER"))
        RunProcess({ZELK_SCREENSHOT_PATH, (fs::path(keep) / "sign-document.png").string(), "0", "0", "1500", "1300"},
                   60);
    // The ID list has the keys: the ID before the one offered. Then back past Cancel to Sign.
    Key("Up");
    Key("shift+Tab");
    Key("shift+Tab");
    Key("Return");

    const ProcessResult save =
        RunProcess({"xdotool", "search", "--sync", "--onlyvisible", "--name", "^Select a file$"}, 60);
    ASSERT_EQ(save.exitCode, 0) << "no save dialog";
    Xdo({"xdotool", "windowactivate", "--sync", save.output.substr(0, save.output.find('\n'))});
    const fs::path copy = run.Folder() / "signed.pdf";
    Xdo({"xdotool", "type", "--delay", "10", copy.string()});
    // The name field may take the first Enter for its completion: Enter until the dialog goes.
    for (int tries = 0; tries < 10 && !fs::exists(copy); ++tries) {
        Key("Return");
        WaitUntil([&] { return fs::exists(copy); }, std::chrono::seconds(2));
    }
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(copy) && fs::file_size(copy) > 0; })) << "no signed copy";
    // The copy is written whole before it takes its name.
    const ProcessResult checked = RunProcess({"pdfsig", copy.string()}, 60);
    EXPECT_NE(checked.output.find("Common Name: Window Test ID"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("Signature is Valid."), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("Total document signed"), std::string::npos) << checked.output;

    // The signature's bytes against the signed ranges, the test's certificate trusted.
    const fs::path dumped = run.Folder() / "dump";
    fs::create_directories(dumped);
    ASSERT_EQ(RunProcess({"sh", "-c", "cd '" + dumped.string() + "' && pdfsig -dump '" + copy.string() + "'"}, 60)
                  .exitCode,
              0);
    const std::string bytes = ReadFile(copy);
    const size_t at = bytes.find("/ByteRange[");
    ASSERT_NE(at, std::string::npos);
    std::istringstream numbers(bytes.substr(at + 11, 300));
    long long start = -1, first = 0, second = 0, last = 0;
    numbers >> start >> first >> second >> last;
    ASSERT_EQ(start, 0);
    ASSERT_EQ(static_cast<size_t>(second + last), bytes.size());
    const fs::path ranges = run.Folder() / "ranges.bin";
    {
        std::ofstream out(ranges, std::ios::binary);
        out << bytes.substr(0, static_cast<size_t>(first)) << bytes.substr(static_cast<size_t>(second));
    }
    const ProcessResult verified =
        RunProcess({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                    (dumped / "signed.pdf.sig0").string(), "-content", ranges.string(), "-CAfile",
                    (run.Folder() / "Window Test ID.pem").string(), "-purpose", "any", "-out", "/dev/null"},
                   60);
    EXPECT_EQ(verified.exitCode, 0) << verified.errorOutput;
}
