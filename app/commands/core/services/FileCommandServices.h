#pragma once

// What the file commands need of the GUI beyond the document, the frame and the application: the
// save dialog of the exports, the product's message box, the print-setup dialog and the combine
// and batch dialogs of the document operations. The GUI sets one at start-up (and clears it at
// exit); tests set fakes. Without one the commands that need it do nothing. Borrowed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::App {

// A save dialog as the commands ask for it: one filter, the proposed name (a path, UTF-8; the
// exports propose one without extension) and the extension a name typed without one gets ("doc",
// "jpeg").
struct SaveFileRequest
{
    std::u16string filterDescription;
    std::u16string filterPattern;
    std::string proposedName;
    std::string defaultExtension;
};

// The Save As dialog: its type list in the toolkit's "description|pattern|..." form, the proposed
// path (UTF-8) and what runs when the optimized type's Settings button is pressed.
struct SaveAsRequest
{
    std::string filter;
    std::string proposedName;
    std::function<void()> openSettings;
};
// The chosen path as typed (empty when cancelled) and the 1-based index of the chosen type.
struct SaveAsAnswer
{
    std::string path;
    int32_t typeIndex = 1;
};

class FileCommandServices
{
public:
    virtual ~FileCommandServices() = default;
    // Hides read-only files and asks before overwriting; the chosen path (UTF-8) with the default
    // extension added to a name typed without one, or empty when the dialog was cancelled.
    virtual std::string AskSavePath(const SaveFileRequest& request) = 0;
    // The Save As dialog; by default the plain save dialog offering the first type only.
    virtual SaveAsAnswer AskSaveAs(const SaveAsRequest& request)
    {
        const size_t bar = request.filter.find('|');
        const size_t end = request.filter.find('|', bar + 1);
        const std::string description = request.filter.substr(0, bar);
        const std::string pattern =
            bar == std::string::npos ? std::string() : request.filter.substr(bar + 1, end - bar - 1);
        return {AskSavePath({std::u16string(description.begin(), description.end()),
                             std::u16string(pattern.begin(), pattern.end()), request.proposedName, "pdf"}),
                1};
    }
    // An open dialog for one existing file, offering the types of the filter (the toolkit's
    // "description|pattern|..." form, the first type chosen); the chosen path (UTF-8), or empty when
    // cancelled. Without a dialog of its own nothing is chosen.
    virtual std::string AskOpenPath(std::string_view /*filter*/) { return {}; }
    // The UI text in a modal box titled with the product name.
    virtual void ShowMessage(uint32_t textId) = 0;
    virtual void RunPrintSetup() = 0;
    virtual void RunCombineFiles() = 0;
    // The batch dialog, then (on OK) its worker under a progress dialog, then its results opened.
    virtual void RunBatchImport() = 0;
};

void SetFileCommandServices(FileCommandServices* services);
FileCommandServices* GetFileCommandServices();

// The path with the extension (without dot) added when its file name has none; an empty path or
// extension leaves it as it is.
std::string WithDefaultExtension(std::string path, std::string_view extension);
// The path without everything from the last "." of its file name (unchanged when it has none).
std::string WithoutExtension(std::string_view path);
// The file name of the path without its extension: what the save dialog calls the file's title.
std::string FileTitleOf(std::string_view path);

// A list of filter strings (description, pattern, description, pattern, ...) in the dialogs'
// double-NUL form: each string followed by a NUL, and one more NUL after the last.
std::u16string FlattenFilter(const std::vector<std::u16string>& strings);
// A double-NUL filter in the toolkit's form, "description|pattern|description|pattern"; an odd
// string left at the end is dropped.
std::u16string FilterToWildcard(std::u16string_view filter);

} // namespace Zelk::App
