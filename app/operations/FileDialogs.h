#pragma once

// FileDialogs: the GUI's file services for the commands: the save dialog of the exports and of
// Save As, the product's message box and the print-setup dialog. Combining and batch
// conversion show their dialogs. The application owns one and sets it as the
// commands' file services while it runs.
#include <functional>

#include "app/commands/core/services/FileCommandServices.h"

namespace Zelk::Gui {

class FileDialogs final : public App::FileCommandServices
{
public:
    // Shows a save dialog that proposes the path (UTF-8) and offers the filter
    // ("description|pattern"); the path chosen as typed, or empty when cancelled.
    using SaveChooser = std::function<std::string(const std::string& proposed, const std::u16string& filter)>;

    // Shows the Save As dialog that proposes the path (UTF-8) with the request's types; the path
    // chosen as typed and the type chosen, or an empty path when cancelled.
    using SaveAsChooser =
        std::function<App::SaveAsAnswer(const App::SaveAsRequest& request, const std::string& proposed)>;

    // Shows an open dialog offering the filter's types; the path chosen, or empty when cancelled.
    using OpenChooser = std::function<std::string(const std::string& filter)>;

    // With the toolkit's save and open dialogs.
    FileDialogs();
    explicit FileDialogs(SaveChooser chooser) : m_chooseSave(std::move(chooser)) {}
    // Tests answer the open and the Save As dialogs through their own choosers.
    void SetOpenChooser(OpenChooser chooser) { m_chooseOpen = std::move(chooser); }
    void SetSaveAsChooser(SaveAsChooser chooser) { m_chooseSaveAs = std::move(chooser); }

    // The toolkit's open dialog for one existing file, the filter's first type chosen.
    std::string AskOpenPath(std::string_view filter) override;

    // The name chosen in the save dialog with the default extension added; when that names a
    // file that exists, asks before it is replaced (No shows the dialog again).
    std::string AskSavePath(const App::SaveFileRequest& request) override;
    // The toolkit's save dialog with the type list and a "Settings" button, enabled while the
    // second type is selected, that runs the request's settings. The name chosen with the
    // extension its type's writer adds (".pdf", ".doc"), asked about as above when it names a file
    // that exists.
    App::SaveAsAnswer AskSaveAs(const App::SaveAsRequest& request) override;
    void ShowMessage(uint32_t textId) override;
    void RunPrintSetup() override;
    // The combine dialog; its results are opened once it has closed.
    void RunCombineFiles() override;
    // The batch conversion dialog, its worker under a progress dialog, then its results.
    void RunBatchImport() override;

private:
    SaveChooser m_chooseSave;
    SaveAsChooser m_chooseSaveAs;
    OpenChooser m_chooseOpen;
};

} // namespace Zelk::Gui
