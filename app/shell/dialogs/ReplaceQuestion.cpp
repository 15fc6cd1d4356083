/*
 * Asks where to save and settles the answer in a loop. A dialog gives the typed path, a completion
 * step turns it into the path to be written, and the disk is checked for that name. A free name
 * ends the loop at once, a taken one needs a Yes, and an empty string means cancel at each stage.
 */
#include "app/shell/dialogs/ReplaceQuestion.h"

#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <system_error>

#include "app/shell/core/texts/Languages.h"
#include "app/shell/core/texts/TextFormat.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::App {

namespace {

constexpr uint32_t kReplaceFileText = 61513;

bool Exists(const std::string& path)
{
    // With an error_code the lookup cannot throw a filesystem error; a failed one comes back as a
    // status that exists() can judge.
    std::error_code error;
    // A link that points nowhere is still a name the save would replace.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

} // namespace

std::string ShowSaveDialog(wxWindow* parent, const wxString& title, const std::string& proposed,
                           const wxString& filter)
{
    // "/home/docs/a.pdf" splits into folder "/home/docs" and name "a.pdf"; without a slash the
    // whole text is the name and the folder stays empty.
    const size_t slash = proposed.rfind('/');
    const wxString folder =
        slash == std::string::npos ? wxString() : wxString::FromUTF8(proposed.substr(0, slash));
    const wxString name =
        wxString::FromUTF8(slash == std::string::npos ? proposed : proposed.substr(slash + 1));
    wxFileDialog dialog(parent, title.empty() ? wxString(wxFileSelectorPromptStr) : title, folder, name,
                        filter, wxFD_SAVE);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath().utf8_string() : std::string();
}

bool AskReplaceFile(const std::string& path, wxWindow* parent)
{
    const std::u16string shown = ToU16String(wxString::FromUTF8(path));
    const std::u16string text =
        FormatPrintfText(LoadLocalizedString(kReplaceFileText), std::u16string_view(shown));
    // No is the default button, so pressing Enter by reflex keeps the existing file.
    wxMessageDialog question(parent, ToWxString(text), "Zelk PDF", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING);
    return question.ShowModal() == wxID_YES;
}

std::string SettleSavePath(const std::function<std::string(const std::string& proposed)>& show,
                           const std::function<std::string(const std::string& typed)>& complete,
                           std::string proposed, wxWindow* parent)
{
    for (;;) {
        const std::string typed = show(proposed);
        if (typed.empty())
            return {};
        // An empty complete function is allowed: the typed path is then used unchanged.
        std::string path = complete ? complete(typed) : typed;
        if (!Exists(path) || AskReplaceFile(path, parent))
            return path;
        proposed = std::move(path);
    }
}

std::string AskPdfSavePath(wxWindow* parent, const std::string& proposed)
{
    return SettleSavePath(
        [parent](const std::string& shown) {
            return ShowSaveDialog(parent, wxString(), shown, "PDF Files (*.pdf)|*.pdf");
        },
        [](std::string path) {
            // "report" becomes "report.pdf", while "report.txt" keeps its own extension.
            if (std::filesystem::path(path).extension().empty())
                path += ".pdf";
            return path;
        },
        proposed, parent);
}

} // namespace Zelk::App
