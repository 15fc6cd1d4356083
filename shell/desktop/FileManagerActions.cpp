/*
 * Builds the texts that put the two convert actions into GNOME Files, Dolphin and Thunar, and
 * writes them to the user's folders or takes them away. The scripts and the service menu are
 * replaced or deleted whole, while Thunar's list also holds the user's own actions, so it is read,
 * edited as text and written back only when it changed. Each install strips the earlier Thunar
 * entries before adding new ones, so they do not pile up.
 */
#include "shell/desktop/FileManagerActions.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace Zelk::Shell {

namespace {

namespace fs = std::filesystem;

// One word for sh: single-quoted, with each quote closed, escaped and reopened.
std::string ShellWord(std::string_view text)
{
    // Inside single quotes sh expands nothing, so blanks, $ and backslashes in a path stay
    // literal. Example: it's becomes 'it'\''s', which sh joins back into one word.
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'')
            word += "'\\''";
        else
            word += c;
    }
    return word + "'";
}

std::string XmlText(std::string_view text)
{
    // The result goes between tags, where quotes need no escape. Each character is handled once,
    // so the & of an added escape is not escaped again: a&b gives a&amp;b.
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The command Thunar runs: it parses the text as sh words after putting the quoted file in
// place of %f.
std::string ThunarCommand(std::string_view program, bool mail)
{
    return ShellWord(program) + (mail ? " --mail" : "") + " %f";
}

std::string ThunarAction(std::string_view id, std::string_view name, std::string_view command)
{
    // Only the command is escaped, as it holds a path; id and name go in as they are, so they must
    // contain no &, < or >. The id line must keep the exact form that IsOurAction looks for.
    return "<action>\n"
           "\t<icon>zelkpdf</icon>\n"
           "\t<name>" +
           std::string(name) +
           "</name>\n"
           "\t<unique-id>" +
           std::string(id) +
           "</unique-id>\n"
           "\t<command>" +
           XmlText(command) +
           "</command>\n"
           "\t<description>" +
           std::string(name) +
           "</description>\n"
           "\t<patterns>*</patterns>\n"
           "\t<other-files/>\n"
           "\t<text-files/>\n"
           "\t<image-files/>\n"
           "\t<audio-files/>\n"
           "\t<video-files/>\n"
           "</action>\n";
}

bool IsOurAction(std::string_view block)
{
    // The closing tag is part of the search, so zelkpdf-convert does not match inside
    // zelkpdf-convert-mail, and a user's action that runs the same program under another id is
    // left alone.
    for (const std::string_view id : {kThunarConvertId, kThunarConvertAndMailId}) {
        const std::string tag = "<unique-id>" + std::string(id) + "</unique-id>";
        if (block.find(tag) != std::string_view::npos)
            return true;
    }
    return false;
}

std::optional<std::string> ReadText(const fs::path& path)
{
    std::error_code error;
    // A missing file reads as empty text, which WithThunarActions turns into a new list; one that
    // exists but cannot be opened gives nothing, so callers do not take it for empty.
    if (!fs::exists(path, error))
        return std::string();
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in && !in.eof())
        return std::nullopt;
    return bytes.str();
}

// Written beside and renamed over the file, with the given mode.
bool WriteText(const fs::path& path, std::string_view text, fs::perms mode)
{
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    // The process id keeps two running processes from sharing a temporary file, and staying in the
    // target's folder lets the rename replace the target in one step.
    const fs::path temporary = path.string() + "." + std::to_string(::getpid()) + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Flushing hands the buffered bytes over now, so a full disk, or a file that never opened,
        // is noticed before the old file is replaced.
        if (!out.flush()) {
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::permissions(temporary, mode, error);
    fs::rename(temporary, path, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

constexpr fs::perms kExecutable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;

fs::path ScriptsFolder(const App::DesktopFolders& folders)
{
    return fs::path(folders.data) / "nautilus/scripts";
}
fs::path UserServiceMenu(const App::DesktopFolders& folders)
{
    return fs::path(folders.data) / "kio/servicemenus" / kServiceMenuName;
}
fs::path ThunarActions(const App::DesktopFolders& folders)
{
    return fs::path(folders.config) / "Thunar/uca.xml";
}

} // namespace

std::string NautilusScript(std::string_view program, bool mail)
{
    // The -- must follow --mail, since the program reads no options after it, and "$@" passes each
    // selected name as one word, blanks included.
    return "#!/bin/sh\nexec " + ShellWord(program) + (mail ? " --mail" : "") + " -- \"$@\"\n";
}

std::string ServiceMenu(std::string_view program)
{
    const std::string exec = App::DesktopExecArgument(program);
    return "[Desktop Entry]\n"
           "Type=Service\n"
           "Name=Zelk PDF\n"
           "X-KDE-ServiceTypes=KonqPopupMenu/Plugin\n"
           "MimeType=all/allfiles;\n"
           "Actions=convert;convertMail;\n"
           "\n"
           "[Desktop Action convert]\n"
           "Name=Convert to PDF\n"
           "Icon=zelkpdf\n"
           "Exec=" +
           exec +
           " %f\n"
           "\n"
           "[Desktop Action convertMail]\n"
           "Name=Convert to PDF and Email\n"
           "Icon=zelkpdf\n"
           "Exec=" +
           exec + " --mail %f\n";
}

std::optional<std::string> WithThunarActions(std::string_view text, std::string_view program)
{
    const std::string ours =
        ThunarAction(kThunarConvertId, kConvertScriptName, ThunarCommand(program, false)) +
        ThunarAction(kThunarConvertAndMailId, kConvertAndMailScriptName, ThunarCommand(program, true));
    if (text.empty())
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + ours + "</actions>\n";
    // Taking ours out first makes a second install replace them; they end up last in the list.
    const std::string kept = WithoutThunarActions(text);
    const size_t end = kept.rfind("</actions>");
    if (end == std::string::npos)
        return std::nullopt;
    // At the start of the closing tag's line when only blanks stand before it there, so that the
    // tag keeps its indentation.
    const size_t newline = kept.rfind('\n', end);
    const size_t lineStart = newline == std::string::npos ? 0 : newline + 1;
    // Example: with <actions>, a line end and two blanks before the closing tag, end is 12 and
    // lineStart 10; the first non-blank from 10 is at 12, so ours go in at 10. In
    // <actions></actions> they go in at 9, after an added line end.
    const bool blanksOnly = kept.find_first_not_of(" \t", lineStart) == end;
    const size_t at = blanksOnly ? lineStart : end;
    std::string merged = kept.substr(0, at);
    if (!merged.empty() && merged.back() != '\n')
        merged += '\n';
    return merged + ours + kept.substr(at);
}

std::string WithoutThunarActions(std::string_view text)
{
    std::string kept;
    // Marks the first byte not yet copied or dropped; each round moves it past one whole action.
    size_t from = 0;
    while (true) {
        const size_t open = text.find("<action>", from);
        if (open == std::string_view::npos)
            break;
        const size_t close = text.find("</action>", open);
        if (close == std::string_view::npos)
            break;
        size_t end = close + std::string_view("</action>").size();
        const std::string_view block = text.substr(open, end - open);
        if (!IsOurAction(block)) {
            kept += text.substr(from, end - from);
            from = end;
            continue;
        }
        // Ours go with the indentation before them and the line end after them.
        size_t start = open;
        while (start > from && (text[start - 1] == ' ' || text[start - 1] == '\t'))
            --start;
        if (end < text.size() && text[end] == '\n')
            ++end;
        kept += text.substr(from, start - from);
        from = end;
    }
    // Also carries an action without a closing tag, which ends the loop and is kept untouched.
    kept += text.substr(from);
    return kept;
}

std::optional<std::string> InstallUserActions(const App::DesktopFolders& folders, std::string_view program)
{
    // An empty folder would turn the paths below into relative ones under the current directory.
    if (folders.data.empty() || folders.config.empty())
        return "The desktop's folders are unknown.";
    for (const bool mail : {false, true}) {
        const fs::path script =
            ScriptsFolder(folders) / (mail ? kConvertAndMailScriptName : kConvertScriptName);
        if (!WriteText(script, NautilusScript(program, mail), kExecutable))
            return "Cannot write " + script.string() + ".";
    }
    if (!WriteText(UserServiceMenu(folders), ServiceMenu(program), kExecutable))
        return "Cannot write " + UserServiceMenu(folders).string() + ".";
    const fs::path thunar = ThunarActions(folders);
    const std::optional<std::string> before = ReadText(thunar);
    // The scripts and the service menu are already written by now and stay, even when this list is
    // unreadable or has no closing tag.
    const std::optional<std::string> after = before ? WithThunarActions(*before, program) : std::nullopt;
    if (!after)
        return thunar.string() + " is no list of actions; it was left as it is.";
    if (*after != *before) {
        std::error_code error;
        // An existing list keeps its permissions, which the rename would otherwise replace with
        // the temporary file's; a new one gets 0600.
        const fs::perms mode = fs::exists(thunar, error) ? fs::status(thunar, error).permissions()
                                                         : fs::perms::owner_read | fs::perms::owner_write;
        if (!WriteText(thunar, *after, mode))
            return "Cannot write " + thunar.string() + ".";
    }
    return std::nullopt;
}

std::optional<std::string> RemoveUserActions(const App::DesktopFolders& folders)
{
    if (folders.data.empty() || folders.config.empty())
        return "The desktop's folders are unknown.";
    std::error_code error;
    for (const std::string_view name : {kConvertScriptName, kConvertAndMailScriptName})
        fs::remove(ScriptsFolder(folders) / name, error);
    fs::remove(UserServiceMenu(folders), error);
    const fs::path thunar = ThunarActions(folders);
    const std::optional<std::string> before = ReadText(thunar);
    if (!before)
        return "Cannot read " + thunar.string() + ".";
    const std::string after = WithoutThunarActions(*before);
    // A missing list reads as empty and stays empty, so no file is created here.
    if (after != *before && !WriteText(thunar, after, fs::status(thunar, error).permissions()))
        return "Cannot write " + thunar.string() + ".";
    return std::nullopt;
}

} // namespace Zelk::Shell
