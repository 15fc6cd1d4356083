// The program as its users start it, on the virtual screen, with a document: the ribbon's nine
// tabs, a tab chosen by a click, a command clicked on the ribbon, and the language switched from
// the ribbon's own popup. The program lists its tabs and controls in its ready file; the test
// clicks them through the X server as a person would.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <wx/image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/shell/core/PdfAssociation.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "app/shell/core/texts/Languages.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestPaths.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Rect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The ready file's lines by kind ("tab", "control", "page") and id, and its font line.
struct ReadyFile
{
    std::map<std::string, std::map<int, Rect>> rects;
    std::string font;

    const std::map<int, Rect>& Of(const std::string& kind) const
    {
        static const std::map<int, Rect> none;
        const auto found = rects.find(kind);
        return found == rects.end() ? none : found->second;
    }
};

ReadyFile ReadReady(const fs::path& path)
{
    ReadyFile ready;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "font") {
            std::getline(fields >> std::ws, ready.font);
            continue;
        }
        int id = 0;
        Rect rect;
        if (fields >> id >> rect.x >> rect.y >> rect.width >> rect.height)
            ready.rects[kind][id] = rect;
    }
    return ready;
}

bool ClickAt(int x, int y)
{
    using ZelkTest::RunProcess;
    return RunProcess({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)}, 30)
                   .exitCode == 0 &&
           RunProcess({"xdotool", "click", "1"}, 30).exitCode == 0;
}

bool ClickCentre(const Rect& rect)
{
    return ClickAt(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

bool Keys(const std::vector<std::string>& keys)
{
    std::vector<std::string> arguments{"xdotool", "key", "--delay", "80"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    return ZelkTest::RunProcess(arguments, 30).exitCode == 0;
}

// Pixels of the rectangle clearly darker than the light tab row: the letters of a label.
int DarkPixels(const wxImage& image, const Rect& rect)
{
    int count = 0;
    for (int y = rect.y; y < rect.y + rect.height && y < image.GetHeight(); ++y) {
        for (int x = rect.x; x < rect.x + rect.width && x < image.GetWidth(); ++x) {
            if (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y) < 3 * 110)
                ++count;
        }
    }
    return count;
}

class RibbonProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_folder / "config");
        fs::create_directories(m_folder / "runtime");
        ::chmod((m_folder / "runtime").c_str(), 0700);
        ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (m_folder / "runtime").c_str(), 1);
        // The window does not stop at the offer to become the PDF viewer.
        Zelk::App::WriteRegistryDword(Zelk::App::HKEY_CURRENT_USER, Zelk::App::kSettingsKey,
                                      Zelk::App::kShowAssociationDialogValue, 0);
        ::setenv("ZELK_UI_READY_FILE", m_ready.c_str(), 1);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler); // the toolkit owns its handlers

        const std::string file = std::string(ZELK_CORPUS_DIR) + "/pikepdf_pikepdf/fourpages.pdf";
        std::vector<std::string> arguments{ZELK_PROGRAM_PATH, "-newInstance", file};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ASSERT_EQ(::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    }
    void TearDown() override
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Waits until the ready file says what the condition asks; the last reading.
    ReadyFile WaitReady(const std::function<bool(const ReadyFile&)>& condition, int seconds = 30)
    {
        ReadyFile ready;
        ZelkTest::WaitUntil(
            [&] {
                ready = ReadReady(m_ready);
                return condition(ready);
            },
            std::chrono::seconds(seconds));
        return ready;
    }

    wxImage Shoot(const std::string& name)
    {
        const fs::path shot = m_folder / name;
        const ZelkTest::ProcessResult taken =
            ZelkTest::RunProcess({ZELK_SCREENSHOT_PATH, shot.string(), "0", "0", "1000", "200"}, 60);
        if (const char* keep = std::getenv("ZELK_SCREENSHOT_FOLDER"))
            fs::copy_file(shot, fs::path(keep) / shot.filename(), fs::copy_options::overwrite_existing);
        wxImage image;
        if (taken.exitCode == 0)
            image.LoadFile(shot.string(), wxBITMAP_TYPE_PNG);
        return image;
    }

    ZelkTest::ScratchFolder m_folder{"ribbon-program"};
    fs::path m_ready = m_folder / "ready";
    pid_t m_pid = -1;
};

} // namespace

TEST_F(RibbonProgram, TabsClicksAndTheLanguagePopupWorkOnTheScreen)
{
    const std::vector<int> tabs = {2211, 2202, 2203, 2209, 2558, 2210, 2208, 2205, 2590};
    // Listed once the tabs carry their captions.
    const auto captioned = [](const ReadyFile& file) {
        for (const auto& [id, tab] : file.Of("tab")) {
            if (tab.width < 30)
                return false;
        }
        return true;
    };
    ReadyFile ready = WaitReady([&](const ReadyFile& file) {
        return file.Of("page").count(1) && file.Of("tab").size() == tabs.size() && captioned(file) &&
               file.Of("control").count(2324);
    });
    ASSERT_EQ(ready.Of("tab").size(), tabs.size()) << "the ribbon never listed its tabs";
    ASSERT_TRUE(captioned(ready));
    // Left to right in their order, each with a label drawn.
    const wxImage tabRow = Shoot("ribbon-view-tab.png");
    ASSERT_TRUE(tabRow.IsOk());
    int left = -1;
    for (const int id : tabs) {
        SCOPED_TRACE(id);
        const Rect& tab = ready.Of("tab").at(id);
        EXPECT_GT(tab.x, left);
        left = tab.x;
        EXPECT_GT(DarkPixels(tabRow, tab), 15) << "no label";
    }
    EXPECT_EQ(ready.font, "Tahoma");

    // The Edit tab, clicked, shows its Font, Images, Clipboard and Pages groups.
    ASSERT_TRUE(ClickCentre(ready.Of("tab").at(2203)));
    ready = WaitReady([](const ReadyFile& file) { return file.Of("control").count(2331) > 0; });
    for (const int id : {2331, 2332, 2339, 2380, 2545, 57635, 57637, 2375, 2576}) {
        EXPECT_EQ(ready.Of("control").count(id), 1u) << id;
    }
    EXPECT_EQ(ready.Of("control").count(2407), 0u) << "the View tab's controls are gone";
    Shoot("ribbon-edit-tab.png");

    // Zoom In on the View tab: page 1 at 200 %, 1632 × 2112 pixels.
    ASSERT_TRUE(ClickCentre(ready.Of("tab").at(2211)));
    ready = WaitReady([](const ReadyFile& file) { return file.Of("control").count(2324) > 0; });
    ASSERT_TRUE(ClickCentre(ready.Of("control").at(2324)));
    ready = WaitReady([](const ReadyFile& file) {
        return file.Of("page").count(1) && file.Of("page").at(1).width == 1632;
    });
    ASSERT_TRUE(ready.Of("page").count(1));
    EXPECT_EQ(ready.Of("page").at(1).width, 1632);
    EXPECT_EQ(ready.Of("page").at(1).height, 2112);

    // The language popup of the Options tab: its third entry is German.
    const int englishViewWidth = ready.Of("tab").at(2211).width;
    ASSERT_TRUE(ClickCentre(ready.Of("tab").at(2208)));
    ready = WaitReady([](const ReadyFile& file) { return file.Of("control").count(2430) > 0; });
    const Rect language = ready.Of("control").at(2430);
    // The arrow part of the button, at its foot.
    ASSERT_TRUE(ClickAt(language.x + language.width / 2, language.y + language.height - 4));
    ASSERT_TRUE(Keys({"Down", "Down", "Down", "Return"}));
    int32_t stored = -1;
    EXPECT_TRUE(ZelkTest::WaitUntil(
        [&] {
            stored = Zelk::App::GetProfileInt(Zelk::App::kSettingsSection, Zelk::App::kLanguageEntry, -1);
            return stored == 2;
        },
        std::chrono::seconds(20)))
        << stored;
    ready = WaitReady([&](const ReadyFile& file) {
        return file.Of("tab").count(2211) && file.Of("tab").at(2211).width != englishViewWidth;
    });
    EXPECT_NE(ready.Of("tab").at(2211).width, englishViewWidth) << "the View tab kept its English caption";
    Shoot("ribbon-german.png");

    // Japanese: the labels ask for the Japanese face.
    const Rect german = ready.Of("control").at(2430);
    ASSERT_TRUE(ClickAt(german.x + german.width / 2, german.y + german.height - 4));
    ASSERT_TRUE(Keys({"Down", "Down", "Down", "Down", "Down", "Down", "Return"}));
    const int germanViewWidth = ready.Of("tab").at(2211).width;
    ready = WaitReady([&](const ReadyFile& file) {
        return file.font == "MS Mincho" && file.Of("tab").count(2211) &&
               file.Of("tab").at(2211).width != germanViewWidth;
    });
    EXPECT_EQ(ready.font, "MS Mincho");
    EXPECT_NE(ready.Of("tab").at(2211).width, germanViewWidth) << "the View tab kept its German caption";
    const wxImage japanese = Shoot("ribbon-japanese.png");
    ASSERT_TRUE(japanese.IsOk());
    for (const auto& [id, tab] : ready.Of("tab")) {
        EXPECT_GT(DarkPixels(japanese, tab), 15) << id << ": no label";
    }
}
