// zelkpdf-association as the setup program runs it, in a desktop of the test's own with a second
// PDF viewer installed: the one key of mimeapps.list, the kept choice, and what the desktop's own
// programs (xdg-mime, gio, desktop-file-validate, xdg-open) make of the result.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/core/PdfAssociation.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/RegistryFunctions.h"
#include "tests/shell/ShellPrograms.h"
#include "tests/support/DesktopProfile.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace ZelkTest;
using namespace Zelk::App;
namespace fs = std::filesystem;

namespace {

// Lines around the key that every step must leave byte for byte.
constexpr std::string_view kBeforeKey = "# mine\n[Default Applications]\ntext/plain=gedit.desktop\n";
constexpr std::string_view kAfterKey = "image/png=eog.desktop;\n\n[Added Associations]\n"
                                       "application/pdf=other.desktop;\n";

std::string ListWithKey(std::string_view value)
{
    return std::string(kBeforeKey) + "application/pdf=" + std::string(value) + "\n" + std::string(kAfterKey);
}

ProcessResult Association(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), BuiltProgram("zelkpdf-association"));
    return RunProcess(arguments, 60);
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string XdgMimeDefault()
{
    return Trimmed(RunProcess({"xdg-mime", "query", "default", "application/pdf"}, 30).output);
}

// gio's first line: "Default application for “application/pdf”: X" or "No default applications ...".
std::string GioDefault()
{
    const std::string output = RunProcess({"gio", "mime", "application/pdf"}, 30).output;
    return output.substr(0, output.find('\n'));
}

std::optional<std::string> PreviousAssociation()
{
    std::u16string text;
    if (!ReadRegistryString(HKEY_CURRENT_USER, kSettingsKey, kPreviousAssociationValue, text))
        return std::nullopt;
    return std::string(text.begin(), text.end());
}

// The desktop's programs find the file types in the system's shared MIME database, which the
// profile's empty system folder lacks.
void AddMimeDatabase(const DesktopProfile& profile)
{
    fs::create_directories(profile.Path() / "system-data");
    fs::create_directory_symlink("/usr/share/mime", profile.Path() / "system-data/mime");
}

fs::path SmallPdf(const DesktopProfile& profile)
{
    const fs::path file = profile.Path() / "x.pdf";
    WriteFile(file, "%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n");
    return file;
}

} // namespace

TEST(AssociationProgram, StepsLeaveTheKeyTheKeptChoiceAndTheDesktopsAnswers)
{
    constexpr const char* kOurs = "Default application for “application/pdf”: zelkpdf.desktop";
    constexpr const char* kOther = "Default application for “application/pdf”: other.desktop";
    const struct
    {
        const char* name;
        const char* before; // the key before; nullptr: nothing of ours was ever kept
        std::vector<std::string> steps;
        const char* key;
        std::optional<std::string> previous;
        const char* xdgMime;
        const char* gio;
    } cases[] = {
        {"set",
         "other.desktop",
         {"register", "set"},
         "zelkpdf.desktop",
         "other.desktop",
         "zelkpdf.desktop",
         kOurs},
        // The second set finds the program's own choice and keeps the first one.
        {"set twice",
         "other.desktop",
         {"register", "set", "set"},
         "zelkpdf.desktop",
         "other.desktop",
         "zelkpdf.desktop",
         kOurs},
        {"set, restore",
         "other.desktop",
         {"register", "set", "restore"},
         "other.desktop",
         "other.desktop",
         "other.desktop",
         kOther},
        // Nothing kept: the user's choice stays as it is.
        {"restore, nothing kept",
         "other.desktop",
         {"restore"},
         "other.desktop",
         std::nullopt,
         "other.desktop",
         kOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DesktopProfile profile("association-program");
        profile.AddViewer("other.desktop");
        const fs::path folder = profile.AddProgram().parent_path();
        WriteFile(profile.MimeApps(), ListWithKey(c.before));
        for (const std::string& step : c.steps) {
            SCOPED_TRACE(step);
            std::vector<std::string> arguments = {step};
            if (step == "register")
                arguments.push_back(folder.string());
            const ProcessResult run = Association(arguments);
            EXPECT_EQ(run.exitCode, 0) << run.errorOutput;
            const std::string list = ReadFile(profile.MimeApps());
            const bool ours = FindDefaultApplication(list, kPdfMimeType) == "zelkpdf.desktop";
            EXPECT_EQ(list, ListWithKey(ours ? "zelkpdf.desktop" : c.before));
            const ProcessResult query = Association({"query"});
            EXPECT_EQ(query.exitCode, ours ? 0 : 1);
            EXPECT_EQ(query.output, ours ? "associated\n" : "not associated\n");
        }
        EXPECT_EQ(ReadFile(profile.MimeApps()), ListWithKey(c.key));
        EXPECT_EQ(PreviousAssociation(), c.previous);
        EXPECT_EQ(XdgMimeDefault(), c.xdgMime);
        EXPECT_EQ(GioDefault(), c.gio);
    }
}

TEST(AssociationProgram, OnlyTheExactEntryNameIsTheProgramsChoice)
{
    DesktopProfile profile("association-case");
    WriteFile(profile.MimeApps(), ListWithKey("ZelkPDF.desktop"));
    const ProcessResult query = Association({"query"});
    EXPECT_EQ(query.exitCode, 1);
    EXPECT_EQ(query.output, "not associated\n");
    WriteFile(profile.MimeApps(), ListWithKey("zelkpdf.desktop;other.desktop;"));
    EXPECT_EQ(Association({"query"}).exitCode, 0);
}

// Without a mimeapps.list the two programs disagree on the default; restoring gives back the
// answer xdg-mime gave before the program became the choice.
TEST(AssociationProgram, RestoringWithoutAListGivesBackTheDesktopsEarlierAnswer)
{
    DesktopProfile profile("association-nolist");
    profile.AddViewer("other.desktop");
    const std::string before = XdgMimeDefault();
    ASSERT_EQ(Association({"register", profile.AddProgram().parent_path().string()}).exitCode, 0);
    ASSERT_EQ(Association({"set"}).exitCode, 0);
    EXPECT_EQ(XdgMimeDefault(), "zelkpdf.desktop");
    ASSERT_EQ(Association({"restore"}).exitCode, 0);
    EXPECT_EQ(XdgMimeDefault(), before);
}

// The entry passes the desktop's check; the desktop's openers start the program with the file;
// after unregistering, the entry is gone and gio no longer starts the program.
TEST(AssociationProgram, TheDesktopsOpenersStartTheRegisteredProgram)
{
    DesktopProfile profile("association-open");
    AddMimeDatabase(profile);
    profile.AddViewer("other.desktop");
    const fs::path program = profile.AddProgram();
    ASSERT_EQ(Association({"register", program.parent_path().string()}).exitCode, 0);
    ASSERT_EQ(Association({"set"}).exitCode, 0);
    const fs::path entry = profile.Data() / "applications/zelkpdf.desktop";
    const ProcessResult valid = RunProcess({"desktop-file-validate", entry.string()}, 30);
    EXPECT_EQ(valid.exitCode, 0) << valid.output << valid.errorOutput;
    const std::string text = ReadFile(entry);
    EXPECT_NE(text.find("\nExec=" + program.string() + " %f\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nIcon=zelkpdf\n"), std::string::npos) << text;

    const fs::path pdf = SmallPdf(profile);
    const auto opened = [&] {
        const bool started =
            WaitUntil([&] { return fs::exists(profile.Opened()); }, std::chrono::seconds(10));
        const std::string lines = started ? ReadFile(profile.Opened()) : "(not started)";
        fs::remove(profile.Opened());
        return lines;
    };
    const ProcessResult gio = RunProcess({"gio", "open", pdf.string()}, 30);
    EXPECT_EQ(gio.exitCode, 0) << gio.errorOutput;
    EXPECT_EQ(opened(), pdf.string() + "\n");
    {
        // The generic opener reads the desktop entries only with a display.
        ScopedEnvironment display("DISPLAY", ":97");
        const ProcessResult xdgOpen = RunProcess({"xdg-open", pdf.string()}, 30);
        EXPECT_EQ(xdgOpen.exitCode, 0) << xdgOpen.errorOutput;
        EXPECT_EQ(opened(), pdf.string() + "\n");
    }

    ASSERT_EQ(Association({"unregister"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(entry));
    RunProcess({"gio", "open", pdf.string()}, 30);
    EXPECT_FALSE(WaitUntil([&] { return fs::exists(profile.Opened()); }, std::chrono::milliseconds(500)));
    // Unregistering again is silent.
    EXPECT_EQ(Association({"unregister"}).exitCode, 0);
}

TEST(AssociationProgram, AWrongCallIsRefused)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"register"}, {"set", "x"}, {"associate"}}) {
        const ProcessResult run = Association(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.errorOutput.find("usage:"), std::string::npos);
    }
}

// A kept empty choice (there was none when the program became the choice) removes the key only
// while it is the program's: another viewer chosen since stays.
TEST(AssociationProgram, AKeptEmptyChoiceRemovesOnlyTheProgramsKey)
{
    for (const char* key : {"zelkpdf.desktop", "other.desktop"}) {
        SCOPED_TRACE(key);
        DesktopProfile profile("association-empty");
        profile.AddViewer("other.desktop");
        ASSERT_TRUE(WriteRegistryString(HKEY_CURRENT_USER, kSettingsKey, kPreviousAssociationValue, u""));
        WriteFile(profile.MimeApps(), ListWithKey(key));
        ASSERT_EQ(Association({"restore"}).exitCode, 0);
        const std::string list = ReadFile(profile.MimeApps());
        if (std::string_view(key) == "zelkpdf.desktop")
            EXPECT_EQ(list, std::string(kBeforeKey) + std::string(kAfterKey));
        else
            EXPECT_EQ(list, ListWithKey(key));
    }
}
