// zelkpdf-convert and the file managers' actions as processes: the per-user actions installed,
// checked by the desktop's own validators and removed again; each action's command line, expanded
// as its file manager expands it, reaching the program; and the conversion through the real print
// chain (a private scheduler, drennick, Ghostscript, LibreOffice for text).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/shell/ShellPrograms.h"
#include "tests/support/DesktopProfile.h"
#include "tests/support/PrintChain.h"
#include "tests/support/RecordingProgram.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScratchFolder.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kForeignList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<actions>\n"
    "<action>\n"
    "\t<icon>utilities-terminal</icon>\n"
    "\t<name>Open Terminal Here</name>\n"
    "\t<unique-id>1234-1</unique-id>\n"
    "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
    "\t<patterns>*</patterns>\n"
    "\t<directories/>\n"
    "</action>\n"
    "</actions>\n";

bool Executable(const fs::path& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && (info.st_mode & S_IXUSR) && (info.st_mode & S_IXOTH);
}

// The value of the key in the group of a desktop entry.
std::string EntryValue(const std::string& entry, const std::string& group, const std::string& key)
{
    const size_t start = entry.find("[" + group + "]\n");
    const size_t line = entry.find("\n" + key + "=", start);
    if (start == std::string::npos || line == std::string::npos)
        return "";
    const size_t from = line + key.size() + 2;
    return entry.substr(from, entry.find('\n', from) - from);
}

// The command of a Thunar action, as the XML holds it.
std::string ThunarCommand(const std::string& list, const std::string& id)
{
    const std::regex action("<action>(?:(?!</action>)[\\s\\S])*<unique-id>" + id +
                            "</unique-id>(?:(?!</action>)[\\s\\S])*</action>");
    std::smatch found;
    if (!std::regex_search(list, found, action))
        return "";
    std::smatch command;
    const std::string block = found.str();
    if (!std::regex_search(block, command, std::regex("<command>([^<]*)</command>")))
        return "";
    std::string text = command[1];
    for (const auto& [escaped, plain] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}}) {
        for (size_t at = text.find(escaped); at != std::string::npos; at = text.find(escaped, at + 1))
            text.replace(at, std::string_view(escaped).size(), plain);
    }
    return text;
}

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The desktop entry rule for %f with a plain program path: the words of Exec, %f the file.
std::vector<std::string> ExpandExec(const std::string& exec, const std::string& file)
{
    std::vector<std::string> words;
    std::istringstream in(exec);
    for (std::string word; in >> word;)
        words.push_back(word == "%f" ? file : word);
    return words;
}

// The three ways the file managers start the command on a file: GNOME Files runs the script with
// the file, Dolphin runs the service menu's Exec with %f expanded, Thunar runs its command text
// through sh with the quoted file in place of %f.
std::vector<std::pair<std::string, std::vector<std::string>>>
ActionCommands(const DesktopProfile& profile, const std::string& file, bool mail)
{
    const std::string menu = ReadFile(profile.Data() / "kio/servicemenus/zelkpdf-convert.desktop");
    const std::string thunar = ThunarCommand(ReadFile(profile.Config() / "Thunar/uca.xml"),
                                             mail ? "zelkpdf-convert-mail" : "zelkpdf-convert");
    std::string expanded = thunar;
    expanded.replace(expanded.find("%f"), 2, ShellQuoted(file));
    return {
        {"GNOME Files",
         {(profile.Data() / "nautilus/scripts" / (mail ? "Convert to PDF and Email" : "Convert to PDF"))
              .string(),
          file}},
        {"Dolphin",
         ExpandExec(EntryValue(menu, mail ? "Desktop Action convertMail" : "Desktop Action convert", "Exec"),
                    file)},
        {"Thunar", {"sh", "-c", expanded}},
    };
}

ProcessResult Convert(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), BuiltProgram("zelkpdf-convert"));
    return RunProcess(arguments, 60);
}

} // namespace

TEST(ConvertActions, InstalledForTheUserCheckedByTheDesktopsToolsAndRemoved)
{
    DesktopProfile profile("convert-actions");
    const fs::path list = profile.Config() / "Thunar/uca.xml";
    fs::create_directories(list.parent_path());
    WriteFile(list, kForeignList);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("install " + std::to_string(round));
        const ProcessResult installed = Convert({"--install-actions"});
        ASSERT_EQ(installed.exitCode, 0) << installed.errorOutput;
    }
    const std::string actions = ReadFile(list);
    const ProcessResult xml = RunProcess({"xmllint", "--noout", list.string()}, 30);
    EXPECT_EQ(xml.exitCode, 0) << xml.errorOutput;
    // Ours once each; everything else byte for byte.
    const std::regex ours("<action>(?:(?!</action>)[\\s\\S])*<unique-id>zelkpdf-convert(-mail)?</unique-id>"
                          "(?:(?!</action>)[\\s\\S])*</action>\n");
    EXPECT_EQ(
        std::distance(std::sregex_iterator(actions.begin(), actions.end(), ours), std::sregex_iterator()), 2);
    EXPECT_EQ(std::regex_replace(actions, ours, ""), kForeignList);
    for (const char* kind :
         {"<other-files/>", "<text-files/>", "<image-files/>", "<audio-files/>", "<video-files/>"})
        EXPECT_NE(actions.find(std::string("\t") + kind + "\n"), std::string::npos) << kind;

    const fs::path menu = profile.Data() / "kio/servicemenus/zelkpdf-convert.desktop";
    EXPECT_TRUE(Executable(menu));
    for (const char* script : {"Convert to PDF", "Convert to PDF and Email"})
        EXPECT_TRUE(Executable(profile.Data() / "nautilus/scripts" / script)) << script;
    // Only what is KDE's own (the Service type and its keys) is outside the entry's standard.
    const ProcessResult valid = RunProcess({"desktop-file-validate", menu.string()}, 30);
    std::istringstream complaints(valid.output + valid.errorOutput);
    for (std::string line; std::getline(complaints, line);) {
        const bool kdeOnly = line.find("the type is \"Service\"") != std::string::npos ||
                             line.find("\"all/allfiles\"") != std::string::npos;
        EXPECT_TRUE(kdeOnly) << line;
    }

    ASSERT_EQ(Convert({"--remove-actions"}).exitCode, 0);
    EXPECT_EQ(ReadFile(list), kForeignList);
    EXPECT_FALSE(fs::exists(menu));
    EXPECT_FALSE(fs::exists(profile.Data() / "nautilus/scripts/Convert to PDF"));
    EXPECT_EQ(Convert({"--remove-actions"}).exitCode, 0);
}

TEST(ConvertActions, EveryActionHandsTheFileToTheProgramWhichRefusesAPdf)
{
    DesktopProfile profile("convert-refuse");
    ASSERT_EQ(Convert({"--install-actions"}).exitCode, 0);
    // A name the shell and the entry rules must keep whole.
    const fs::path folder = profile.Path() / "my docs";
    fs::create_directories(folder);
    const fs::path pdf = folder / "it's a report.PDF";
    WriteFile(pdf, "%PDF-1.4\n%%EOF\n");
    const std::string before = ReadFile(pdf);
    for (const bool mail : {false, true}) {
        for (const auto& [manager, command] : ActionCommands(profile, pdf.string(), mail)) {
            SCOPED_TRACE(manager + (mail ? " (mail)" : ""));
            const ProcessResult run = RunProcess(command, 30);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.errorOutput, "zelkpdf-convert: it's a report.PDF is already a PDF file\n");
            EXPECT_EQ(run.output, "");
        }
    }
    EXPECT_EQ(ReadFile(pdf), before);
    EXPECT_FALSE(fs::exists(folder / "it's a report.pdf"));
}

TEST(ConvertActions, AWrongCallIsRefused)
{
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, {"--mail"}, {"--bogus", "a.txt"}, {"--mail", "--"}}) {
        const ProcessResult run = Convert(arguments);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_NE(run.errorOutput.find("usage:"), std::string::npos);
    }
}

class ConvertThroughThePrintChain : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (const std::optional<std::string> skip = chain.Prepare())
            GTEST_SKIP() << *skip;
        ASSERT_EQ(chain.problem, "");
    }

    PrintChain chain{"convert-chain"};
};

TEST_F(ConvertThroughThePrintChain, TheDolphinCommandWritesThePdfBesideTheFile)
{
    if (Zelk::Platform::FindProgramOnPath("soffice").empty())
        GTEST_SKIP() << "LibreOffice is not installed";
    // The mail program the print server starts for the mail command.
    RecordingProgram mailer("xdg-email");
    ASSERT_TRUE(chain.StartServer()) << chain.ServerLog();
    const fs::path folder = chain.scratch / "home/my.docs";
    fs::create_directories(folder);
    const fs::path notes = folder / "notes.txt";
    WriteFile(notes, "Minutes of the harbour committee\n");
    const std::string program = BuiltProgram("zelkpdf-convert");

    const ProcessResult converted = RunProcess(chain.As({program, notes.string()}), 200);
    EXPECT_EQ(converted.exitCode, 0) << converted.errorOutput << chain.ServerLog();
    EXPECT_EQ(converted.output, (folder / "notes.pdf").string() + "\n");
    const ProcessResult text = RunProcess({"pdftotext", (folder / "notes.pdf").string(), "-"});
    EXPECT_NE(text.output.find("Minutes of the harbour committee"), std::string::npos) << text.output;

    fs::remove(folder / "notes.pdf");
    const ProcessResult mailed = RunProcess(chain.As({program, "--mail", "--", notes.string()}), 200);
    EXPECT_EQ(mailed.exitCode, 0) << mailed.errorOutput << chain.ServerLog();
    EXPECT_TRUE(fs::exists(folder / "notes.pdf"));
    const std::vector<std::string> mail = mailer.WaitForArguments();
    EXPECT_EQ(mail, (std::vector<std::string>{"--utf8", "--attach", (folder / "notes.pdf").string()}));
}

// A file no printer takes (a program) fails at once in the print job; the command says so in one
// line and leaves no PDF.
TEST_F(ConvertThroughThePrintChain, AFileThePrintChainCannotPrintEndsWithOneLine)
{
    ASSERT_TRUE(chain.StartServer()) << chain.ServerLog();
    const fs::path program = chain.scratch / "home/tool.bin";
    fs::copy_file("/bin/true", program);
    const auto started = std::chrono::steady_clock::now();
    const ProcessResult run = RunProcess(chain.As({BuiltProgram("zelkpdf-convert"), program.string()}), 200);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errorOutput.starts_with("zelkpdf-convert: tool.bin was not converted: "))
        << run.errorOutput;
    EXPECT_EQ(std::count(run.errorOutput.begin(), run.errorOutput.end(), '\n'), 1) << run.errorOutput;
    EXPECT_EQ(run.output, "");
    EXPECT_FALSE(fs::exists(chain.scratch / "home/tool.pdf"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}
