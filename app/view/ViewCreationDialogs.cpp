#include "app/view/ViewCreationDialogs.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include "app/commands/core/services/DocumentView.h"
#include "app/operations/ActionEditors.h"
#include "app/operations/CreateLinkDialog.h"
#include "app/operations/PDFDocument.h"
#include "app/operations/SignDlg.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/ReplaceQuestion.h"
#include "app/shell/dialogs/WxText.h"
#include "engine/interactive/signatures/DigitalId.h"

namespace Zelk::Gui {

bool ViewCreationDialogs::RunLinkDialog(LinkAnnotation& link, bool newLink)
{
    CreateLinkDialog dialog(link, newLink, &m_parent);
    // "Go to a page" picks its position in the view the link is made in.
    auto* view = dynamic_cast<App::DocumentView*>(&m_parent);
    dialog.GetActionControl().SetViewSource([view] { return view; });
    // A pick gives the dialog back modal over a disabled main window; the main window is left as
    // the dialog found it once the dialog is done.
    wxWindow* main = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    const bool mainEnabled = main && main->IsEnabled();
    const bool accepted = dialog.ShowModal() == wxID_OK;
    if (main && mainEnabled && !main->IsEnabled())
        main->Enable();
    m_linkAccepted = accepted;
    return accepted;
}

std::optional<SignerChoice> ViewCreationDialogs::AskSigner(Document& document)
{
    SignDlg dialog(&document, &m_parent);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    const App::Store::Certificate* certificate = dialog.GetSelectedCertificate();
    if (!certificate)
        return std::nullopt;
    // The ID takes references of its own: it outlives the dialog's store.
    return SignerChoice{std::make_unique<DigitalId>(certificate->GetCertificate(), certificate->GetKey()),
                        dialog.GetSignerName(), dialog.GetReason()};
}

std::optional<std::string> ViewCreationDialogs::AskSignedCopyPath()
{
    const std::string path = App::SettleSavePath(
        [](const std::string& proposed) {
            return App::ShowSaveDialog(nullptr, wxString(), proposed, "PDF Files (*.pdf)|*.pdf");
        },
        [](const std::string& typed) { return WithPdfExtension(typed); }, std::string(), nullptr);
    if (path.empty())
        return std::nullopt;
    return path;
}

void ViewCreationDialogs::TakeSignedCopyPath(const std::string& path)
{
    m_document.TakeFilePath(path);
}

void ViewCreationDialogs::ShowSaveFailure(uint32_t textId, std::string_view detail)
{
    wxString text = App::ToWxString(App::LoadLocalizedString(textId));
    if (!detail.empty())
        text += "\n\n" + wxString::FromUTF8(detail.data(), detail.size());
    wxMessageBox(text, "Zelk PDF", wxOK | wxICON_ERROR, &m_parent);
}

} // namespace Zelk::Gui
