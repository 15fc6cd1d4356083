#pragma once

// The current user's choice of program for PDF files, as the desktop keeps it: the key
// "application/pdf" of the section [Default Applications] in the user's mimeapps.list. The program
// becomes the choice as "zelkpdf.desktop", with a desktop entry of that name among the user's
// applications that starts it with the file; the choice it replaced is kept in the settings as
// "previous association" and put back on request. Only that one key of the list is ever read or
// written: every other line of the file stays as it was, byte for byte.
#include <optional>
#include <string>
#include <string_view>

namespace Zelk::App {

// Settings values (key kSettingsKey): the choice the program replaced, and whether the start-up
// offer is on (0 off; 1, and a missing value, on).
inline constexpr std::u16string_view kPreviousAssociationValue = u"previous association";
inline constexpr std::u16string_view kShowAssociationDialogValue = u"ShowAssociationDialog";

inline constexpr std::string_view kPdfMimeType = "application/pdf";
inline constexpr std::string_view kProgramDesktopEntry = "zelkpdf.desktop";

// The folders the desktop looks in: the user's configuration folder (mimeapps.list) and data
// folder (applications/). Absolute UTF-8 paths; empty when unknown.
struct DesktopFolders
{
    std::string config;
    std::string data;
};

// $XDG_CONFIG_HOME, else ~/.config; $XDG_DATA_HOME, else ~/.local/share.
DesktopFolders UserDesktopFolders();

// The value of the key in the [Default Applications] section of a mimeapps.list text (the first
// occurrence, trimmed); nothing when the section or the key is missing.
std::optional<std::string> FindDefaultApplication(std::string_view list, std::string_view mimeType);
// The text with the key set to the value (added to the section, or a new section at the end, when
// missing), or removed when value is nothing. Every other line is kept byte for byte.
std::string WithDefaultApplication(std::string_view list, std::string_view mimeType,
                                   std::optional<std::string_view> value);
// A path as one argument of a desktop entry's Exec key: as it is when plain, else quoted and
// escaped as the key's rules need ("%" doubled for the field codes).
std::string DesktopExecArgument(std::string_view path);
// The desktop entry that starts the program at the path with a PDF file.
std::string ProgramDesktopEntry(std::string_view programPath);

// The PDF choice in the given folders, for the program at programPath.
class PdfAssociation
{
public:
    PdfAssociation(DesktopFolders folders, std::string programPath);

    // Whether the first application of the choice is exactly "zelkpdf.desktop" (case counts).
    bool IsAssociated() const;
    // Writes the program's desktop entry (beside and renamed over the old one) and has the
    // desktop read its entries again; nothing without a program path.
    void RegisterApplication() const;
    // Removes the program's desktop entry; nothing when there is none.
    void UnregisterApplication() const;
    // Keeps the choice in force (the key's value; when that is empty, the desktop's answer to
    // "xdg-mime query default application/pdf") as "previous association", unless it is the
    // program's own; then writes the program's desktop entry (RegisterApplication) and makes the
    // program the choice. Only the one key of mimeapps.list changes.
    void Associate() const;
    // Writes "previous association" back as the choice; the kept value stays. Without a kept value
    // nothing changes; a kept empty value removes the key only while the program is the choice.
    void Restore() const;
    // The answer Yes to the offer: Restore when the program is the choice, else Associate.
    void Toggle() const;

    std::string MimeAppsPath() const;
    std::string DesktopEntryPath() const;

private:
    DesktopFolders m_folders;
    std::string m_programPath;
};

// The same for the current user and this program.
bool IsPdfAssociated();
void AssociatePdf();
void RestorePdfAssociation();
void TogglePdfAssociation();

// Whether the start-up offer should ask: the offer is on and the program is not the choice.
bool ShouldOfferAssociation();

} // namespace Zelk::App
