#include "app/operations/FileDialogs.h"

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>
#include <wx/filefn.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/printdlg.h>

#include "app/operations/BatchDialog.h"
#include "app/operations/CombineFilesDialog.h"
#include "app/operations/PDFDocument.h"
#include "app/shell/Application.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

wxString ToWx(const std::u16string& text)
{
    return wxString::FromUTF8(CUString(text).ToUtf8());
}

// Opens the file as a document in a new tab, without messages.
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

// The toolkit's save dialog, which asks before a file of the name as typed is replaced.
std::string ChooseSavePath(const std::string& proposed, const std::u16string& filter)
{
    // Everything after the proposal's last "/" is the name as it stands, with or without extension.
    const size_t slash = proposed.rfind('/');
    const wxString folder =
        slash == std::string::npos ? wxString() : wxString::FromUTF8(proposed.substr(0, slash));
    const wxString name =
        wxString::FromUTF8(slash == std::string::npos ? proposed : proposed.substr(slash + 1));
    wxFileDialog dialog(DialogParent(), wxFileSelectorPromptStr, folder, name, ToWx(filter),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    return dialog.GetPath().utf8_string();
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

} // namespace

App::SaveAsAnswer FileDialogs::AskSaveAs(const App::SaveAsRequest& request)
{
    const std::string& proposed = request.proposedName;
    const size_t slash = proposed.rfind('/');
    const wxString folder =
        slash == std::string::npos ? wxString() : wxString::FromUTF8(proposed.substr(0, slash));
    const wxString name =
        wxString::FromUTF8(slash == std::string::npos ? proposed : proposed.substr(slash + 1));
    wxFileDialog dialog(DialogParent(), wxFileSelectorPromptStr, folder, name,
                        wxString::FromUTF8(request.filter), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    SaveSettingsHook hook(dialog, request.openSettings);
    dialog.SetCustomizeHook(hook);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    return {dialog.GetPath().utf8_string(), dialog.GetFilterIndex() + 1};
}

FileDialogs::FileDialogs() : m_chooseSave(ChooseSavePath), m_chooseOpen(ChooseOpenPath) {}

std::string FileDialogs::AskOpenPath(std::string_view filter)
{
    return m_chooseOpen ? m_chooseOpen(std::string(filter)) : std::string();
}

std::string FileDialogs::AskSavePath(const App::SaveFileRequest& request)
{
    const std::u16string filter = request.filterDescription + u"|" + request.filterPattern;
    std::string proposed = request.proposedName;
    for (;;) {
        const std::string typed = m_chooseSave(proposed, filter);
        if (typed.empty())
            return {};
        const std::string path = App::WithDefaultExtension(typed, request.defaultExtension);
        // The dialog asked about the name as typed; a file that the added extension names is
        // asked about here, and a No goes back to the dialog.
        if (path == typed || !wxFileExists(wxString::FromUTF8(path)))
            return path;
        wxMessageDialog question(
            DialogParent(),
            wxString::Format(_("File '%s' already exists, do you really want to overwrite it?"),
                             wxString::FromUTF8(path)),
            _("Confirm"), wxYES_NO | wxICON_QUESTION);
        if (question.ShowModal() == wxID_YES)
            return path;
        proposed = path;
    }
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
