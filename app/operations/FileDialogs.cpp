#include "app/operations/FileDialogs.h"

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>

#include "app/operations/BatchDialog.h"
#include "app/operations/CombineFilesDialog.h"
#include "app/operations/PDFDocument.h"
#include "app/operations/core/SaveAsChoices.h"
#include "app/shell/Application.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/ReplaceQuestion.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

wxString ToWx(const std::u16string& text)
{
    return wxString::FromUTF8(CUString(text).ToUtf8());
}

// Opens a result as the Open command does: a tab of its own, laid out, titled and active at once.
void OpenSilently(const std::string& path)
{
    if (Application* application = GetGuiApplication())
        application->GetOpenManager().Open(path);
}

wxWindow* DialogParent()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// The folder and the name of a proposed path: everything after its last "/" is the name as it
// stands, with or without extension.
std::pair<wxString, wxString> SplitProposal(const std::string& proposed)
{
    const size_t slash = proposed.rfind('/');
    if (slash == std::string::npos)
        return {wxString(), wxString::FromUTF8(proposed)};
    return {wxString::FromUTF8(proposed.substr(0, slash)), wxString::FromUTF8(proposed.substr(slash + 1))};
}

// The toolkit's save dialog; the question about an existing file comes once the name is complete.
std::string ChooseSavePath(const std::string& proposed, const std::u16string& filter)
{
    return App::ShowSaveDialog(DialogParent(), wxString(), proposed, ToWx(filter));
}

// The toolkit's open dialog for one existing file.
std::string ChooseOpenPath(const std::string& filter)
{
    wxFileDialog dialog(DialogParent(), wxFileSelectorPromptStr, wxString(), wxString(),
                        wxString::FromUTF8(filter), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    dialog.SetFilterIndex(0);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    return dialog.GetPath().utf8_string();
}

// The "Settings" button of the Save As dialog, enabled exactly while the optimized type is
// selected, as far as the toolkit tells the hook of a change of type.
class SaveSettingsHook final : public wxFileDialogCustomizeHook
{
public:
    SaveSettingsHook(wxFileDialog& dialog, std::function<void()> openSettings)
        : m_dialog(dialog), m_openSettings(std::move(openSettings))
    {
    }
    void AddCustomControls(wxFileDialogCustomize& customizer) override
    {
        m_button = customizer.AddButton("Settings");
        m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (m_openSettings)
                m_openSettings();
        });
    }
    void UpdateCustomControls() override
    {
        constexpr int kOptimizedType = 1; // 0-based
        const int type = m_dialog.GetCurrentlySelectedFilterIndex();
        // A toolkit that does not say which type is selected leaves the button enabled.
        m_button->Enable(type == wxNOT_FOUND || type == kOptimizedType);
    }

private:
    wxFileDialog& m_dialog;
    std::function<void()> m_openSettings;
    wxFileDialogButton* m_button = nullptr;
};

// The Save As dialog with its type list and the "Settings" button.
App::SaveAsAnswer ChooseSaveAsPath(const App::SaveAsRequest& request, const std::string& proposed)
{
    const auto [folder, name] = SplitProposal(proposed);
    wxFileDialog dialog(DialogParent(), wxFileSelectorPromptStr, folder, name,
                        wxString::FromUTF8(request.filter), wxFD_SAVE);
    SaveSettingsHook hook(dialog, request.openSettings);
    dialog.SetCustomizeHook(hook);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    return {dialog.GetPath().utf8_string(), dialog.GetFilterIndex() + 1};
}

} // namespace

App::SaveAsAnswer FileDialogs::AskSaveAs(const App::SaveAsRequest& request)
{
    if (!m_chooseSaveAs)
        return FileCommandServices::AskSaveAs(request);
    int32_t typeIndex = App::kSaveAsPdf;
    const std::string path = App::SettleSavePath(
        [&](const std::string& proposed) {
            const App::SaveAsAnswer answer = m_chooseSaveAs(request, proposed);
            typeIndex = answer.typeIndex;
            return answer.path;
        },
        [&](const std::string& typed) { return App::CompleteSaveAsPath(typed, typeIndex); },
        request.proposedName, DialogParent());
    if (path.empty())
        return {};
    return {path, typeIndex};
}

FileDialogs::FileDialogs()
    : m_chooseSave(ChooseSavePath), m_chooseSaveAs(ChooseSaveAsPath), m_chooseOpen(ChooseOpenPath)
{
}

std::string FileDialogs::AskOpenPath(std::string_view filter)
{
    return m_chooseOpen ? m_chooseOpen(std::string(filter)) : std::string();
}

std::string FileDialogs::AskSavePath(const App::SaveFileRequest& request)
{
    const std::u16string filter = request.filterDescription + u"|" + request.filterPattern;
    return App::SettleSavePath(
        [&](const std::string& proposed) { return m_chooseSave(proposed, filter); },
        [&](const std::string& typed) { return App::WithDefaultExtension(typed, request.defaultExtension); },
        request.proposedName, DialogParent());
}

void FileDialogs::ShowMessage(uint32_t textId)
{
    wxMessageBox(ToWx(App::LoadLocalizedString(textId)), "Zelk PDF", wxOK | wxICON_ERROR, DialogParent());
}

void FileDialogs::RunPrintSetup()
{
    wxPrintDialogData data;
    wxPrintDialog dialog(DialogParent(), &data);
    dialog.ShowModal();
}

void FileDialogs::RunCombineFiles()
{
    // The open documents' files, for "Add Opened Files".
    const auto openedFiles = [] {
        std::vector<std::string> paths;
        if (wxDocManager* manager = wxDocManager::GetDocumentManager())
            for (wxObject* object : manager->GetDocuments())
                if (auto* document = dynamic_cast<PDFDocument*>(object);
                    document && !document->GetFilename().empty())
                    paths.push_back(document->GetFilename().utf8_string());
        return paths;
    };
    // Office and text files are converted by a converter made for each (none without LibreOffice).
    CombineFilesDialog::Run(DialogParent(), nullptr, openedFiles, OpenSilently);
}

void FileDialogs::RunBatchImport()
{
    BatchDialog dialog(DialogParent(), nullptr, OpenSilently);
    Gui::RunBatchImport(dialog);
}

} // namespace Zelk::Gui
