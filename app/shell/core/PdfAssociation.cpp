#include "app/shell/core/PdfAssociation.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/shell/core/ModulePath.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/ProgramLauncher.h"
#include "app/shell/core/RegistryFunctions.h"
#include "platform/codepage/CodePage.h"
#include "platform/folders/UserFolders.h"
#include "platform/paths/Paths.h"
#include "platform/process/Process.h"

namespace Zelk::App {

namespace {

constexpr std::string_view kDefaultsSection = "[Default Applications]";

std::string_view Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// The text cut into lines, each with its own line end (the last may have none).
std::vector<std::string_view> Lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

std::string_view LineEnd(std::string_view line)
{
    if (line.ends_with("\r\n"))
        return "\r\n";
    if (line.ends_with("\n"))
        return "\n";
    return {};
}

bool IsSectionHeader(std::string_view line)
{
    const std::string_view text = Trim(line);
    return text.size() >= 2 && text.front() == '[' && text.back() == ']';
}

// Where the section and the key stand among the lines: the header's index, the index past the
// section's last line, and the key's line; npos for what is missing.
struct KeyPlace
{
    size_t header = std::string_view::npos;
    size_t end = std::string_view::npos;
    size_t key = std::string_view::npos;
};

KeyPlace FindKey(const std::vector<std::string_view>& lines, std::string_view mimeType)
{
    KeyPlace place;
    for (size_t index = 0; index < lines.size(); ++index) {
        if (IsSectionHeader(lines[index])) {
            if (place.header != std::string_view::npos) {
                place.end = index;
                return place;
            }
            if (Trim(lines[index]) == kDefaultsSection)
                place.header = index;
            continue;
        }
        if (place.header == std::string_view::npos || place.key != std::string_view::npos)
            continue;
        const size_t equals = lines[index].find('=');
        if (equals != std::string_view::npos && Trim(lines[index].substr(0, equals)) == mimeType)
            place.key = index;
    }
    if (place.header != std::string_view::npos)
        place.end = lines.size();
    return place;
}

// The file's bytes; the empty text for a file that does not exist, nothing for one that cannot be
// read (which is then never written over).
std::optional<std::string> ReadWholeFile(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return error ? std::nullopt : std::optional<std::string>(std::string());
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return bytes.str();
}

// Writes the bytes beside the file and renames them over it, so that a reader never sees half a
// file; the folder is made when missing.
bool ReplaceFile(const std::string& path, std::string_view bytes)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    const std::string temporary = path + "." + std::to_string(::getpid()) + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            std::filesystem::remove(temporary, error);
            return false;
        }
    }
    // The file keeps the permissions it had.
    const std::filesystem::file_status before = std::filesystem::status(path, error);
    if (!error && std::filesystem::exists(before))
        std::filesystem::permissions(temporary, before.permissions(), error);
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

std::u16string ToU16(std::string_view text)
{
    return Platform::AnsiToWide(text);
}

std::string ToUtf8(const std::u16string& text)
{
    return Platform::WideToAnsi(text);
}

// Tells the desktop that the entries of the folder changed: its cache of which entry opens which
// type is made again, when the desktop has the program for it. Bounded; a failure changes nothing
// of what was written.
void NotifyEntriesChanged(const std::string& folder)
{
    if (folder.empty() || Platform::FindProgramOnPath("update-desktop-database").empty())
        return;
    const pid_t child = Platform::SpawnProcess({"update-desktop-database", "-q", folder});
    if (child > 0)
        Platform::WaitForExit(child, std::chrono::seconds(10));
}

std::string AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

} // namespace

// A path as an argument of the desktop entry's Exec key. A plain path stands as it is (simple
// openers take the Exec line's first word as the program); one with a character the key reserves
// is quoted, with the characters the quoting reserves escaped, each backslash doubled once more
// for the string value, and "%" doubled for the field codes.
std::string DesktopExecArgument(std::string_view path)
{
    constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`%";
    if (path.find_first_of(kReserved) == std::string_view::npos)
        return std::string(path);
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        if (c == '\\')
            quoted += "\\\\\\";
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

DesktopFolders UserDesktopFolders()
{
    DesktopFolders folders;
    folders.config = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    if (folders.config.empty()) {
        const std::string home = Platform::HomeFolder();
        if (!home.empty())
            folders.config = Platform::JoinPath(home, ".config");
    }
    folders.data = Platform::DataHomeFolder();
    return folders;
}

std::optional<std::string> FindDefaultApplication(std::string_view list, std::string_view mimeType)
{
    const std::vector<std::string_view> lines = Lines(list);
    const KeyPlace place = FindKey(lines, mimeType);
    if (place.key == std::string_view::npos)
        return std::nullopt;
    const std::string_view line = lines[place.key];
    return std::string(Trim(line.substr(line.find('=') + 1)));
}

std::string WithDefaultApplication(std::string_view list, std::string_view mimeType,
                                   std::optional<std::string_view> value)
{
    const std::vector<std::string_view> lines = Lines(list);
    const KeyPlace place = FindKey(lines, mimeType);
    std::string text;
    if (place.key != std::string_view::npos) {
        for (size_t index = 0; index < lines.size(); ++index) {
            if (index != place.key) {
                text += lines[index];
            } else if (value) {
                const std::string_view line = lines[index];
                text += line.substr(0, line.find('=') + 1);
                text += *value;
                text += LineEnd(line);
            }
        }
        return text;
    }
    if (!value)
        return std::string(list);
    const std::string entry = std::string(mimeType) + "=" + std::string(*value) + "\n";
    if (place.header == std::string_view::npos) {
        text = list;
        if (!text.empty() && !text.ends_with('\n'))
            text += '\n';
        return text + std::string(kDefaultsSection) + "\n" + entry;
    }
    // After the section's last line that is not blank.
    size_t after = place.end;
    while (after > place.header + 1 && Trim(lines[after - 1]).empty())
        --after;
    for (size_t index = 0; index < lines.size(); ++index) {
        if (index == after)
            text += entry;
        text += lines[index];
        if (index + 1 == after && LineEnd(lines[index]).empty())
            text += '\n';
    }
    if (after == lines.size())
        text += entry;
    return text;
}

std::string ProgramDesktopEntry(std::string_view programPath)
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Zelk PDF\n"
           "Comment=View and edit PDF files\n"
           "Exec=" +
           DesktopExecArgument(programPath) +
           " %f\n"
           "MimeType=application/pdf;\n"
           "Icon=zelkpdf\n"
           "Terminal=false\n"
           "NoDisplay=false\n"
           "Actions=Print;\n"
           "\n"
           // The desktop's Print on a PDF file: printed on the default printer by a process of its
           // own, without the print dialog.
           "[Desktop Action Print]\n"
           "Name=Print\n"
           "Exec=" +
           DesktopExecArgument(programPath) + " -p %f\n";
}

PdfAssociation::PdfAssociation(DesktopFolders folders, std::string programPath)
    : m_folders(std::move(folders)), m_programPath(std::move(programPath))
{
}

std::string PdfAssociation::MimeAppsPath() const
{
    return m_folders.config.empty() ? std::string() : Platform::JoinPath(m_folders.config, "mimeapps.list");
}

std::string PdfAssociation::DesktopEntryPath() const
{
    if (m_folders.data.empty())
        return {};
    return Platform::JoinPath(Platform::JoinPath(m_folders.data, "applications"), kProgramDesktopEntry);
}

bool PdfAssociation::IsAssociated() const
{
    const std::string path = MimeAppsPath();
    const std::optional<std::string> list = path.empty() ? std::nullopt : ReadWholeFile(path);
    const std::optional<std::string> value =
        list ? FindDefaultApplication(*list, kPdfMimeType) : std::nullopt;
    if (!value)
        return false;
    return Trim(std::string_view(*value).substr(0, value->find(';'))) == kProgramDesktopEntry;
}

void PdfAssociation::RegisterApplication() const
{
    const std::string entry = DesktopEntryPath();
    if (entry.empty() || m_programPath.empty())
        return;
    if (ReplaceFile(entry, ProgramDesktopEntry(m_programPath)))
        NotifyEntriesChanged(std::filesystem::path(entry).parent_path().string());
}

void PdfAssociation::UnregisterApplication() const
{
    const std::string entry = DesktopEntryPath();
    std::error_code error;
    if (!entry.empty() && std::filesystem::remove(entry, error))
        NotifyEntriesChanged(std::filesystem::path(entry).parent_path().string());
}

void PdfAssociation::Associate() const
{
    const std::string path = MimeAppsPath();
    const std::optional<std::string> list = path.empty() ? std::nullopt : ReadWholeFile(path);
    if (!list)
        return;
    std::string previous = FindDefaultApplication(*list, kPdfMimeType).value_or(std::string());
    if (previous.empty()) {
        const std::optional<std::string> answer =
            RunForOutput({"xdg-mime", "query", "default", std::string(kPdfMimeType)});
        previous = answer ? std::string(Trim(*answer)) : std::string();
    }
    if (previous != kProgramDesktopEntry)
        WriteRegistryString(HKEY_CURRENT_USER, kSettingsKey, kPreviousAssociationValue, ToU16(previous));
    RegisterApplication();
    ReplaceFile(path, WithDefaultApplication(*list, kPdfMimeType, kProgramDesktopEntry));
}

void PdfAssociation::Restore() const
{
    const std::string path = MimeAppsPath();
    const std::optional<std::string> list = path.empty() ? std::nullopt : ReadWholeFile(path);
    if (!list)
        return;
    // Nothing kept: the user's choice, whichever it is, stays.
    std::u16string stored;
    if (!ReadRegistryString(HKEY_CURRENT_USER, kSettingsKey, kPreviousAssociationValue, stored))
        return;
    const std::string previous(Trim(ToUtf8(stored)));
    // An empty choice was kept (there was none): the key goes, but only while it is ours.
    if (previous.empty() && !IsAssociated())
        return;
    const std::optional<std::string_view> value =
        previous.empty() ? std::nullopt : std::optional<std::string_view>(previous);
    const std::string restored = WithDefaultApplication(*list, kPdfMimeType, value);
    if (restored != *list)
        ReplaceFile(path, restored);
}

void PdfAssociation::Toggle() const
{
    if (IsAssociated())
        Restore();
    else
        Associate();
}

bool IsPdfAssociated()
{
    return PdfAssociation(UserDesktopFolders(), GetModulePath()).IsAssociated();
}

void AssociatePdf()
{
    PdfAssociation(UserDesktopFolders(), GetModulePath()).Associate();
}

void RestorePdfAssociation()
{
    PdfAssociation(UserDesktopFolders(), GetModulePath()).Restore();
}

void TogglePdfAssociation()
{
    PdfAssociation(UserDesktopFolders(), GetModulePath()).Toggle();
}

bool ShouldOfferAssociation()
{
    uint32_t show = 1;
    if (ReadRegistryDword(HKEY_CURRENT_USER, kSettingsKey, kShowAssociationDialogValue, show) && show != 1)
        return false;
    return !IsPdfAssociated();
}

} // namespace Zelk::App
