/*
 * Connects the action runner to the windowed program. RunViewActions builds one adapter each for
 * navigation, documents, process starting and message boxes, lends them to a runner and executes
 * the chain before it returns, so the adapters live for exactly one chain. Navigation calls go
 * straight on to the view, files are opened through the wxWidgets document manager, and questions
 * become message boxes over the top window.
 */
#include "app/operations/ViewActions.h"

#include <wx/app.h>
#include <wx/docview.h>
#include <wx/msgdlg.h>

#include "app/commands/core/services/DocumentView.h"
#include "app/operations/PDFDocument.h"
#include "app/operations/core/ActionRunner.h"
#include "app/operations/core/ScriptHost.h"
#include "app/operations/core/Spawner.h"
#include "app/view/DocumentView.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/structure/PDF_Destination.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

wxString ToWx(std::u16string_view text)
{
    return wxString::FromUTF8(CUString(text).ToUtf8());
}

// A view's navigation as the actions use it: a destination is shown as a link to it shows it,
// its page, point and zoom.
class ViewNavigation final : public App::ActionView
{
public:
    explicit ViewNavigation(DocumentView& view) : m_view(view) {}

    void GoToDestination(const CPDF_Destination& destination) override
    {
        m_view.GoToDestination(destination);
    }
    void InvalidateAnnotations(bool drop) override { m_view.InvalidateAnnotations(drop); }
    void Update() override { m_view.Update(); }
    void UpdateCaret() override { m_view.UpdateCaret(); }

private:
    DocumentView& m_view;
};

// The framework's documents: a file that is open is activated, any other opened silently.
class FrameworkDocuments final : public App::ActionDocuments
{
public:
    // Gives the first view of the document, or an empty list when there is no manager, the file
    // did not open as a PDFDocument or it has no view. The pointer belongs to m_navigation, so it
    // must not be used after this object is gone.
    std::vector<App::ActionView*> OpenDocument(const std::string& path) override
    {
        wxDocManager* manager = wxDocManager::GetDocumentManager();
        if (!manager)
            return {};
        auto* document =
            dynamic_cast<PDFDocument*>(manager->CreateDocument(wxString::FromUTF8(path), wxDOC_SILENT));
        DocumentView* view = document ? document->GetFirstDocumentView() : nullptr;
        if (!view)
            return {};
        m_navigation.push_back(std::make_unique<ViewNavigation>(*view));
        return {m_navigation.back().get()};
    }

private:
    // Held by unique_ptr so that the adapters handed out earlier keep their address when the
    // vector grows.
    std::vector<std::unique_ptr<ViewNavigation>> m_navigation;
};

} // namespace

bool MessageBoxPrompter::AskYesNo(std::u16string_view question)
{
    // Only wxYES counts as consent; any other result is a refusal.
    return wxMessageBox(ToWx(question), "Zelk PDF", wxYES_NO | wxNO_DEFAULT | wxICON_WARNING,
                        wxTheApp ? wxTheApp->GetTopWindow() : nullptr) == wxYES;
}

void MessageBoxPrompter::ShowWarning(std::u16string_view text)
{
    wxMessageBox(ToWx(text), "Zelk PDF", wxOK | wxICON_WARNING,
                 wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

void RunViewActions(DocumentView& view, PDFDocument& document, const Zelk::PDFActionTree& actions,
                    bool userInitiated)
{
    // The runner works on these four objects, so they are declared before it and are destroyed
    // after it.
    ViewNavigation navigation(view);
    FrameworkDocuments documents;
    App::ProcessSpawner spawner;
    MessageBoxPrompter prompter;
    App::ActionRunner runner({document.Core(), document.GetFilename().utf8_string(), navigation, documents,
                              spawner, prompter, App::GetDocumentScriptHost(), App::LaunchActionsRefused()});
    runner.Execute(actions, userInitiated);
}

} // namespace Zelk::Gui
