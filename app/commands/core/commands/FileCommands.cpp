/*
 * Carries file commands from the shell to whatever does the work: the active view's document, the
 * application, the frame or the GUI's file services. An Execute looks its target up through the
 * host's accessors at the moment it runs and skips the work when the lookup gives null. Apart from
 * opening, it then ends in the base Execute, even after skipped work, so that dependent commands
 * are refreshed. A Refresh derives the enabled flag from the current view, document or frame, and
 * several Executes test that flag before acting. The printing and export commands also pass the
 * view's permission gate.
 */
#include "app/commands/core/commands/FileCommands.h"

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/FileCommandServices.h"
#include "app/commands/core/services/OpenManager.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/commands/core/services/ShellServices.h"
#include "app/commands/core/services/SidePanes.h"

namespace Zelk::App {

namespace {

// The active view's document while it is loaded; null otherwise.
PDFDocument* LoadedDocument(DocumentView* view)
{
    // A document that is not loaded counts as none, so callers have a single null test for no
    // view, no document and not loaded.
    PDFDocument* document = view ? view->GetDocument() : nullptr;
    return document && document->IsLoaded() ? document : nullptr;
}

// The view neither crops nor clips: what saving needs.
bool IsSavingMode(const DocumentView& view)
{
    // Both modes must be ruled out; any other mode value permits saving.
    const int32_t mode = view.GetMode();
    return mode != kModeCropping && mode != kModeClipping;
}

// The qualified Action::Refresh is a non-virtual call. A plain Refresh here would dispatch to the
// override that called this helper and recurse without end.
void RefreshWhileMainFrame(Action& action, const ActionParams& params)
{
    action.SetEnabled(HasMainFrame());
    action.Action::Refresh(params);
}

// Without a main frame there is no search dialog to reach, and the call does nothing.
void StopSearch()
{
    if (MainFrame* frame = GetMainFrame())
        frame->GetSearchDialog().StopSearch();
}

} // namespace

void OpenFileAction::Execute(const ActionParams&)
{
    if (!IsEnabled())
        return;
    // Empty arguments leave the choice of file to the open manager; importing passes a filter here
    // instead. This Execute does not go on to the base class.
    if (Application* application = GetApplication())
        application->GetOpenManager().Open({}, {});
}

void OpenFileAction::Refresh(const ActionParams& params)
{
    RefreshWhileMainFrame(*this, params);
}

void CloseFileAction::Execute(const ActionParams& params)
{
    if (IsEnabled()) {
        // A view whose document is not loaded closes nothing, yet the dependent commands are still
        // refreshed below.
        if (PDFDocument* document = LoadedDocument(GetActiveView()))
            document->Close();
    }
    Action::Execute(params);
}

void CloseFileAction::Refresh(const ActionParams& params)
{
    RefreshWhileViewActive(*this, params);
}

void NewFileAction::Execute(const ActionParams& params)
{
    if (Application* application = GetApplication())
        application->OnFileNew();
    Action::Execute(params);
}

void NewFileAction::Refresh(const ActionParams& params)
{
    RefreshWhileMainFrame(*this, params);
}

void FormTemplateAction::Execute(const ActionParams& params)
{
    // One class serves several templates: the id given at construction is the only thing that
    // tells the application which one to open.
    if (Application* application = GetApplication())
        application->OpenFormTemplate(static_cast<int32_t>(m_commandId));
    Action::Execute(params);
}

void FormTemplateAction::Refresh(const ActionParams& params)
{
    RefreshWhileMainFrame(*this, params);
}

void NewFormFromTemplateAction::Execute(const ActionParams& params)
{
    if (Application* application = GetApplication())
        application->OnNewFormFromTemplate();
    Action::Execute(params);
}

void NewFormFromTemplateAction::Refresh(const ActionParams& params)
{
    RefreshWhileMainFrame(*this, params);
}

SaveFileAction::SaveFileAction()
{
    AddChildCommands(*this, {57643, 57644});
}

void SaveFileAction::Execute(const ActionParams& params)
{
    // A pencil drawing still waiting for the pause that ends it is part of what is saved: handed
    // over, it makes the document modified.
    if (DocumentView* view = GetActiveView()) {
        view->GetPencil().Clear();
        // The enabled flag still dates from before the drawing was handed over. When the drawing
        // is the document's only change, the IsEnabled test below would fail and the drawing would
        // go unsaved without this refresh.
        Refresh(DefaultParams());
    }
    if (DocumentView* view = GetActiveView(); view && IsEnabled()) {
        PDFDocument* document = LoadedDocument(view);
        // Tested again because the flag is only as fresh as the last Refresh; an unmodified
        // document is not written.
        if (document && document->IsModified()) {
            StopSearch();
            // The selection is cleared in the document's first view, which need not be the active
            // one. This and the end of the search come before the write.
            if (DocumentView* first = document->GetFirstView())
                first->ClearSelection();
            document->DoFileSave();
        }
        // Brings the flag in line with the outcome: the command goes grey once the document no
        // longer counts as modified, and stays enabled if it still does.
        Refresh(DefaultParams());
    }
    Action::Execute(params);
}

void SaveFileAction::Refresh(const ActionParams& params)
{
    Action::Refresh(params);
    DocumentView* view = GetActiveView();
    const PDFDocument* document = LoadedDocument(view);
    // The order of the tests matters: a document can only come from a view, so a non-null document
    // proves that the view may be dereferenced in the last test.
    SetEnabled(document && document->IsModified() && IsSavingMode(*view));
}

SaveFileAsAction::SaveFileAsAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

void SaveFileAsAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView()) {
        // The search ends before the document is looked up, so it stops even when no loaded
        // document is there to save.
        StopSearch();
        if (PDFDocument* document = LoadedDocument(view))
            document->OnFileSaveAs();
    }
    Action::Execute(params);
}

void SaveFileAsAction::Refresh(const ActionParams& params)
{
    const DocumentView* view = GetActiveView();
    SetEnabled(view && IsSavingMode(*view));
    Action::Refresh(params);
}

SendFileAction::SendFileAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

void SendFileAction::Execute(const ActionParams& params)
{
    if (IsEnabled()) {
        // The empty arguments preset nothing for the message.
        if (PDFDocument* document = LoadedDocument(GetActiveView()))
            document->SendMail({}, {}, {}, {}, {});
    }
    Action::Execute(params);
}

void SendFileAction::Refresh(const ActionParams& params)
{
    // A command that would do nothing does not look alive.
    const PDFDocument* document = LoadedDocument(GetActiveView());
    SetEnabled(HasActiveView() && !(document && !document->CanSendMail()));
    Action::Refresh(params);
}

void PrintFileAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView(); view && IsEnabled()) {
        // Passing true lets the gate show its refusal. The Refresh below runs after a refusal too,
        // because the user may have switched that message off, which changes what ShouldPrompt
        // answers.
        if (view->GetPermissionGate().IsAllowed(PermissionOperation::Print, true)) {
            if (PDFDocument* document = LoadedDocument(view))
                document->Print(*view);
        }
        Refresh(params);
    }
    Action::Execute(params);
}

void PrintFileAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    const PDFDocument* document = LoadedDocument(view);
    // Being enabled does not mean that printing is permitted: the command stays enabled while the
    // gate would still explain its refusal. CanPrint counts only when a document is loaded.
    SetEnabled(view && view->GetPermissionGate().ShouldPrompt(PermissionOperation::Print) &&
               !(document && !document->CanPrint()));
    Action::Refresh(params);
}

void PrintOptionsAction::Execute(const ActionParams& params)
{
    if (FileCommandServices* services = GetFileCommandServices())
        services->RunPrintSetup();
    Action::Execute(params);
}

void PrintOptionsAction::Refresh(const ActionParams& params)
{
    RefreshWhileMainFrame(*this, params);
}

// Builds description and pattern pairs, so the list always has an even length. With Word alone it
// holds 14 strings: the combined pair, the Word pair and five fixed pairs. The combined pattern is
// then "*.doc;*.docx;*.bmp;*.jpeg;*.jpg;*.gif;*.png;*.txt". A new format must be added both to the
// list and to the combined pattern.
std::vector<std::u16string> ImportAction::BuildFilter(bool word, bool excel, bool powerPoint)
{
    std::vector<std::u16string> strings;
    std::u16string combined;
    if (word) {
        strings.insert(strings.end(), {u"MS Word Document (*.doc;*.docx)", u"*.doc;*.docx"});
        // The trailing semicolon is never left dangling, because the picture and text patterns are
        // appended in every case.
        combined += u"*.doc;*.docx;";
    }
    if (excel) {
        strings.insert(strings.end(), {u"MS Excel Workbook (*.xls;*.xlsx)", u"*.xls;*.xlsx"});
        combined += u"*.xls;*.xlsx;";
    }
    if (powerPoint) {
        strings.insert(strings.end(), {u"MS Power Point Presentation (*.ppt;*.pptx;)", u"*.ppt;*.pptx"});
        combined += u"*.ppt;*.pptx;";
    }
    strings.insert(strings.end(), {u"BITMAP image (*.bmp)", u"*.bmp", u"JPEG image (*.jpeg;*.jpg)",
                                   u"*.jpeg;*.jpg", u"GIF image (*.gif)", u"*.gif", u"PNG image (*.png)",
                                   u"*.png", u"Text Files (*.txt)", u"*.txt"});
    combined += u"*.bmp;*.jpeg;*.jpg;*.gif;*.png;*.txt";
    // Inserted last but at the front: the combined pattern is complete only now, and the dialog
    // should list it first.
    strings.insert(strings.begin(), {u"All supported formats (" + combined + u")", combined});
    return strings;
}

void ImportAction::Execute(const ActionParams& params)
{
    if (MainFrame* frame = GetMainFrame()) {
        // The filter is rebuilt on each run, so it follows what the frame reports as installed at
        // that moment.
        const std::u16string filter = FlattenFilter(
            BuildFilter(frame->IsWordInstalled(), frame->IsExcelInstalled(), frame->IsPowerPointInstalled()));
        if (Application* application = GetApplication())
            application->GetOpenManager().Open({}, filter);
    }
    Action::Execute(params);
}

void ImportAction::Refresh(const ActionParams& params)
{
    RefreshWhileMainFrame(*this, params);
}

void CombineAction::Execute(const ActionParams& params)
{
    // The frame is checked again because the enabled flag only tells how things stood at the last
    // Refresh.
    if (HasMainFrame() && IsEnabled()) {
        if (FileCommandServices* services = GetFileCommandServices())
            services->RunCombineFiles();
    }
    Action::Execute(params);
}

void CombineAction::Refresh(const ActionParams& params)
{
    RefreshWhileMainFrame(*this, params);
}

void BatchProcessAction::Execute(const ActionParams& params)
{
    if (HasMainFrame() && IsEnabled()) {
        if (FileCommandServices* services = GetFileCommandServices())
            services->RunBatchImport();
    }
    Action::Execute(params);
}

void BatchProcessAction::Refresh(const ActionParams& params)
{
    RefreshWhileMainFrame(*this, params);
}

void ExportDOCAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView(); view && IsEnabled()) {
        PDFDocument* document = LoadedDocument(view);
        FileCommandServices* services = GetFileCommandServices();
        // The gate is asked first, so a refusal is shown even when there is no loaded document or
        // no service to export with.
        if (view->GetPermissionGate().IsAllowed(PermissionOperation::ConvertToWord, true) && document &&
            services) {
            const std::string path =
                services->AskSavePath({u"MS Word Files (*.doc, *.docx)", u"*.doc;*.docx",
                                       WithoutExtension(document->GetPathName()), "doc"});
            // An empty path means that no file was chosen, and nothing is exported.
            if (!path.empty())
                document->ExportToWord(path);
        }
        Refresh(params);
    }
    Action::Execute(params);
}

void ExportDOCAction::Refresh(const ActionParams& params)
{
    SetVisible(true);
    DocumentView* view = GetActiveView();
    const MainFrame* frame = GetMainFrame();
    // The frame test must precede IsWordInstalled, which is called through that pointer. As with
    // printing, ShouldPrompt keeps the command enabled while a refusal would still be shown.
    SetEnabled(view && frame && frame->IsWordInstalled() &&
               view->GetPermissionGate().ShouldPrompt(PermissionOperation::ConvertToWord));
    Action::Refresh(params);
}

void ExportImageAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView(); view && IsEnabled()) {
        PDFDocument* document = LoadedDocument(view);
        FileCommandServices* services = GetFileCommandServices();
        // Same order as in the Word export: the gate may show its refusal before the document and
        // the services are looked at.
        if (view->GetPermissionGate().IsAllowed(PermissionOperation::ConvertToImage, true) && document &&
            services) {
            // The dialog adds "jpeg" (a bare extension, not a pattern) to a name typed without one.
            const std::string path =
                services->AskSavePath({u"JPEG image (*.jpeg, *.jpg)", u"*.jpeg;*.jpg",
                                       WithoutExtension(document->GetPathName()) + " Copy", "jpeg"});
            if (!path.empty())
                document->ExportImages(path, FileTitleOf(path), kExportJpeg);
        }
        Refresh(params);
    }
    Action::Execute(params);
}

void ExportImageAction::Refresh(const ActionParams& params)
{
    SetVisible(true);
    DocumentView* view = GetActiveView();
    // Unlike the Word export, this needs no installed application, only a view and its gate.
    SetEnabled(view && view->GetPermissionGate().ShouldPrompt(PermissionOperation::ConvertToImage));
    Action::Refresh(params);
}

} // namespace Zelk::App
