/*
 * Opens PDF files and makes untitled documents through the wx document framework. CreateDocument
 * first makes the document with its view and frame, then the file or template is read into it, and
 * only then is the window titled and shown. When the reading fails, the failure is copied out, the
 * views are deleted and null is returned. Each template object numbers its untitled documents by
 * its own counter.
 */
#include "app/shell/PDFEmptyTemplate.h"

#include <wx/filename.h>

#include <optional>

#include "app/operations/PDFDocument.h"
#include "app/operations/PasswordEntryPrompt.h"
#include "app/operations/core/FormTemplates.h"
#include "app/shell/Application.h"
#include "app/shell/ChildFrame.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/core/texts/TextFormat.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kNewDocumentTitleText = 2587;
constexpr uint32_t kNewFormTitleText = 2588;

// Goes by way of UTF-8, so the width of wchar_t does not matter.
wxString ToWx(const std::u16string& text)
{
    return wxString::FromUTF8(CUString(text).ToUtf8());
}

// The tab names the document; the window shows once the document is loaded.
void ShowDocumentWindow(PDFDocument& document, bool visible)
{
    // A document without a view, or whose frame is not a ChildFrame, is left as it is. Otherwise
    // the title is set before the window shows, and OnDocumentShown comes last, for an invisible
    // window too.
    wxView* view = document.GetFirstView();
    auto* frame = view ? dynamic_cast<ChildFrame*>(view->GetFrame()) : nullptr;
    if (!frame)
        return;
    frame->SetTitle(document.GetTitle());
    frame->Show(visible);
    view->Activate(true);
    frame->OnDocumentShown();
}

} // namespace

PDFEmptyTemplate::PDFEmptyTemplate(wxDocManager* manager)
    : wxDocTemplate(manager, "Zelk PDF Files (*.pdf)", "*.pdf", "", "pdf", "ZelkPDF.Document",
                    "ZelkPDF Document", wxCLASSINFO(PDFDocument), wxCLASSINFO(PDFView))
{
}

std::string PDFEmptyTemplate::GetTemplateFilePath()
{
    return App::GetEmptyTemplatePath();
}

PDFDocument* PDFEmptyTemplate::MakeDocument(const wxString& path)
{
    // Reads no file yet: the caller opens it. The cast holds because the constructor gave
    // PDFDocument as the class to create.
    return static_cast<PDFDocument*>(CreateDocument(path, wxDOC_SILENT));
}

PDFDocument* PDFEmptyTemplate::OpenDocumentFile(std::string_view path, bool visible, bool quiet)
{
    // An empty path means a new untitled document, made in the second half.
    if (!path.empty()) {
        const wxString name = wxString::FromUTF8(std::string(path));
        // A file open already shows its window.
        for (wxObject* object : GetDocumentManager()->GetDocuments()) {
            auto* open = static_cast<wxDocument*>(object);
            // The search must come before MakeDocument, which adds a document of this same name to
            // the manager's list. For a document found here, visible and quiet play no part.
            if (open->GetFilename() == name && open->GetFirstView()) {
                open->GetFirstView()->Activate(true);
                return static_cast<PDFDocument*>(open);
            }
        }
        PDFDocument* document = MakeDocument(name);
        if (!document)
            return nullptr;
        // Declared outside the if, so that the silence, when there is one, lasts through
        // OnOpenDocument and ends with this block.
        std::optional<PasswordEntryPrompt::Silence> silence;
        if (quiet)
            silence.emplace();
        if (!document->OnOpenDocument(name)) {
            // The half-made window goes first: nothing of the document stands behind the message.
            const App::OpenFailure failure = document->GetOpenFailure();
            // Both values are copied before DeleteAllViews, since wx deletes a document along with
            // its last view; the pointer must not be used after that.
            const std::string reason = document->GetOpenFailureReason();
            document->DeleteAllViews();
            if (!quiet)
                ShowOpenFailure(failure, reason);
            return nullptr;
        }
        // Only the name is shown: "/home/a/b.pdf" gives "b.pdf".
        document->SetTitle(wxFileName(name).GetFullName());
        // Reached only after a successful open, so a file that fails does not enter the recent
        // list.
        if (Application* application = GetGuiApplication())
            application->AddToRecentFileList(path);
        ShowDocumentWindow(*document, visible);
        return document;
    }

    PDFDocument* document = MakeDocument(wxString());
    if (!document)
        return nullptr;
    const std::string templatePath = GetTemplateFilePath();
    // Raised before the title is made, so the first document is number 1. A failed open does not
    // give its number back: if number 1 fails, the next is 2.
    ++m_untitledCount;
    document->SetTitle(ToWx(App::FormatInsertText(App::LoadLocalizedString(kNewDocumentTitleText),
                                                  static_cast<int64_t>(m_untitledCount))));
    // Without the template file the open of an empty path fails with the open failure's message.
    if (!document->OpenFile(templatePath, App::MakeDocumentInfoDefaults())) {
        // As above, the failure is read while the document still exists.
        const App::OpenFailure failure = document->GetOpenFailure();
        const std::string reason = document->GetOpenFailureReason();
        document->DeleteAllViews();
        if (!quiet)
            ShowOpenFailure(failure, reason);
        return nullptr;
    }
    ShowDocumentWindow(*document, visible);
    return document;
}

PDFTemplateTemplate::PDFTemplateTemplate(wxDocManager* manager)
    : wxDocTemplate(manager, "Zelk PDF Files (*.pdf)", "*.pdf", "", "pdf", "ZelkPDF.Template",
                    "ZelkPDF Document", wxCLASSINFO(PDFDocument), wxCLASSINFO(PDFView), wxTEMPLATE_INVISIBLE)
{
}

PDFDocument* PDFTemplateTemplate::OpenDocumentFile(int32_t commandId, bool visible)
{
    auto* document = static_cast<PDFDocument*>(CreateDocument(wxString(), wxDOC_SILENT));
    if (!document)
        return nullptr;
    // The command id serves twice: it selects the template file here, and it is the id of the text
    // put into the title below.
    const std::string path = App::GetFormTemplatePath(App::GetFormTemplateName(commandId));
    // One count for all the form commands: 8055 and then 8056 give numbers 1 and 2.
    ++m_untitledCount;
    document->SetTitle(ToWx(App::FormatInsertText(App::LoadLocalizedString(kNewFormTitleText),
                                                  App::LoadLocalizedString(static_cast<uint32_t>(commandId)),
                                                  static_cast<int64_t>(m_untitledCount))));
    // A missing template is an empty path, whose open fails with the open failure's message.
    if (!document->OpenFile(path, App::MakeDocumentInfoDefaults())) {
        const App::OpenFailure failure = document->GetOpenFailure();
        const std::string reason = document->GetOpenFailureReason();
        document->DeleteAllViews();
        // There is no quiet mode here, so the user is told of each failed open.
        ShowOpenFailure(failure, reason);
        return nullptr;
    }
    ShowDocumentWindow(*document, visible);
    return document;
}

} // namespace Zelk::Gui
