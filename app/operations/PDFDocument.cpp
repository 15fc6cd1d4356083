/*
 * Ties the toolkit's document framework to the engine's document: opening, saving, exporting,
 * mailing and printing. The rules live in window-free functions and controllers; the small host
 * classes here give them the message boxes, progress dialogs and state changes they ask for. Saves
 * and page exports run on a worker thread beneath a modal progress dialog: the worker is started,
 * the dialog runs until it ends, the worker is joined, and only then is its result read. Save and
 * Save As both go through SaveTo, and TakeFilePath keeps the name, title and flags in step when
 * the document takes a new path.
 */
#include "app/operations/PDFDocument.h"

#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <sys/stat.h>
#include <unistd.h>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/CommandHost.h"
#include "app/commands/core/security/DocumentPasswords.h"
#include "app/commands/core/services/FileCommandServices.h"
#include "app/commands/core/services/ShellServices.h"
#include "app/operations/HeaderWorkers.h"
#include "app/operations/OptimizedSaveDialog.h"
#include "app/operations/PasswordEntryPrompt.h"
#include "app/operations/WordExportWindow.h"
#include "app/operations/PrintManager.h"
#include "app/operations/core/FileCommandRoute.h"
#include "app/operations/core/PageImageExport.h"
#include "app/operations/core/SaveAsChoices.h"
#include "app/operations/core/SaveController.h"
#include "app/operations/core/ScriptHost.h"
#include "app/operations/core/Spawner.h"
#include "app/shell/Application.h"
#include "app/shell/MainFrameWindow.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/core/texts/TextFormat.h"
#include "app/shell/dialogs/ProgressDialog.h"
#include "app/shell/timers/Timer.h"
#include "app/view/DocumentView.h"
#include "engine/document/document/SaveThread.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/file/SaveProgress.h"

namespace Zelk::Gui {

// Lets the toolkit create the document from its class information alone, which needs the default
// constructor.
wxIMPLEMENT_DYNAMIC_CLASS(PDFDocument, wxDocument);

namespace {

constexpr uint32_t kOpenFailedText = 500;
constexpr uint32_t kUnsupportedEncryptionText = 510;
constexpr uint32_t kDamagedFileText = 60471;
constexpr uint32_t kFileNotFoundText = 65542;
constexpr uint32_t kSaveCommandId = 57603;
// The range of the framework's File command ids.
constexpr int kFirstFileCommand = 57600;
constexpr int kLastFileCommand = 57615;
// How often the progress bar looks at the save's progress.
constexpr uint32_t kProgressPeriod = 50;

// A view need not end with a NUL, so the text is copied into a string before its pointer is handed
// on. Text after an embedded NUL is lost.
wxString ToWx(std::u16string_view text)
{
    return wxString::FromUTF8(CUString(std::u16string(text).c_str()).ToUtf8());
}

// Follows the running save each tick: the title, the stage's text and the bar, and ends the
// dialog once the save has ended.
class SaveFollower final : public App::TimerEventHandler
{
public:
    SaveFollower(App::ProgressDialog& dialog, wxString title) : m_dialog(dialog), m_title(std::move(title)) {}
    void OnTimer(App::Timer&) override
    {
        // The dialog has been told to close, but ticks may still arrive until the timer goes.
        if (m_closing)
            return;
        m_dialog.SetTitle(m_title);
        const Zelk::SaveProgress& progress = Zelk::SaveProgress::Instance();
        const App::SaveProgressTick tick =
            App::DescribeSaveProgress(progress.GetStage(), progress.GetPercentage());
        if (tick.statusText)
            m_dialog.SetStatusText(App::LoadLocalizedString(*tick.statusText));
        // The closing test stands after the status text, so the last stage's text is still shown,
        // and before the bar, which is then no longer moved.
        if (tick.close) {
            m_closing = true;
            m_dialog.Close();
            return;
        }
        if (tick.percentage)
            m_dialog.SetProgress(static_cast<float>(*tick.percentage));
    }

private:
    App::ProgressDialog& m_dialog;
    wxString m_title;
    bool m_closing = false;
};

wxWindow* MainWindow()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// A file that exists and may not be written, by its rights or by its cleared write bits (as the
// save itself judges it, whoever runs it).
bool IsReadOnlyFile(const std::string& path)
{
    struct stat status
    {
    };
    // A file that cannot be looked up, such as a missing one, does not count as read-only: the
    // save is then tried at that path.
    if (::stat(path.c_str(), &status) != 0)
        return false;
    // The mode is tested too because access lets root write regardless of it: for mode 0444, 0444
    // & 0222 is 0, so the file counts as read-only even then. For 0644 the result is 0200 and
    // access decides.
    return ::access(path.c_str(), W_OK) != 0 || (status.st_mode & 0222) == 0;
}

} // namespace

// The window's side of a save: the engine's save thread under the progress dialog, the boxes
// that tell the outcome and the document's state.
class PDFDocument::SaveWindow final : public App::SaveHost
{
public:
    explicit SaveWindow(PDFDocument& document) : m_document(document) {}

    bool HasMainWindow() const override { return MainWindow() != nullptr; }
    void ApplySecuritySettings() override
    {
        DocumentView* view = m_document.GetFirstDocumentView();
        App::ApplySecuritySettings(m_document.m_commands, view ? &view->GetPermissionGate() : nullptr);
    }
    bool StartSave(const std::string& path, const DocumentInfoDefaults& defaults) override
    {
        // The same event is given to the progress dialog in RunSave, so this comes first and
        // RunSave follows on the same object.
        return m_thread.Start(m_document.GetEngineDocument(), CUString::FromUtf8(path), &m_ready, defaults);
    }
    uint32_t RunSave(std::string_view fileName) override
    {
        {
            // The inner scope ends the timer, the follower and the dialog, in that order, before
            // the thread is stopped. The timer refers to the follower and the follower to the
            // dialog, so the order of declaration matters.
            App::ProgressDialog dialog(&m_thread, &m_ready, true, MainWindow());
            dialog.SetEscapeStops(true);
            const wxString title =
                ToWx(App::FormatPrintfText(App::LoadLocalizedString(App::kSaveTitleText),
                                           std::u16string_view(CUString::FromUtf8(fileName).Str())));
            // Shown from the start: a short save may end before the first tick.
            dialog.SetTitle(title);
            SaveFollower follower(dialog, title);
            App::Timer timer(&follower);
            timer.Start(kProgressPeriod);
            dialog.ShowModal();
            timer.Start(0);
        }
        // The dialog ends on the save's end or on a stop that has joined it.
        m_thread.Stop();
        return m_thread.GetExitCode();
    }
    std::string GetSaveError() const override
    {
        const CZelk_Exception* error = m_document.GetEngineDocument()->GetSaveError();
        return error ? std::string(error->GetText().Str()) : std::string();
    }
    std::string GetEnginePath() const override
    {
        return m_document.GetEngineDocument()->GetFile().GetDiskFile().GetPathUtf8();
    }
    void ShowMessage(uint32_t textId, std::string_view detail) override
    {
        // A plain text goes through the file services and is dropped without them; a text with
        // detail is put in a box directly, whether or not the services exist.
        App::FileCommandServices* services = App::GetFileCommandServices();
        if (detail.empty()) {
            if (services)
                services->ShowMessage(textId);
            return;
        }
        // The engine's own words follow the text.
        wxMessageBox(ToWx(App::LoadLocalizedString(textId)) + "\n\n" +
                         wxString::FromUTF8(detail.data(), detail.size()),
                     "Zelk PDF", wxOK | wxICON_ERROR, MainWindow());
    }
    void ShowError(std::string_view text) override
    {
        wxMessageBox(wxString::FromUTF8(text.data(), text.size()), "Zelk PDF", wxOK | wxICON_ERROR,
                     MainWindow());
    }
    void SetModified(bool modified) override { m_document.Modify(modified); }
    void RefreshCommands(std::span<const uint32_t> commands) override
    {
        for (const uint32_t command : commands)
            App::ActionStore::Instance().Refresh(command);
    }
    void TakePath(const std::string& path) override { m_document.TakeFilePath(path); }
    void CloseDocument() override { m_document.m_commands.OnCloseDocument(); }
    void EndSave() override
    {
        // All views are told, not only the first. The toolkit's list holds plain wxObject
        // pointers, hence the cast, and the document views are found among the direct children of
        // each view's frame.
        for (wxObject* object : m_document.GetViews()) {
            auto* view = dynamic_cast<wxView*>(object);
            if (!view || !view->GetFrame())
                continue;
            for (wxWindow* child : view->GetFrame()->GetChildren()) {
                if (auto* documentView = dynamic_cast<DocumentView*>(child))
                    documentView->OnLayoutChanged();
            }
        }
    }

private:
    PDFDocument& m_document;
    Zelk::SaveThread m_thread;
    Zelk::ManualResetEvent m_ready;
};

// The page export's worker: waits for its dialog, writes the pages and closes the dialog. It
// only posts to the dialog, so the UI thread may join it at any time.
class PageExportThread final : public Zelk::Thread, private App::ImageExportProgress
{
public:
    // The plan is kept by reference and must outlive the thread; the title is the thread's own.
    // Run uses the link without a test, so Connect must come before Start.
    PageExportThread(Zelk::Document& document, const App::ImageExportPlan& plan,
                     Zelk::ManualResetEvent& ready, std::u16string title)
        : m_document(document), m_plan(plan), m_ready(ready), m_title(std::move(title))
    {
    }
    // Stopping here, and not in the base, joins the thread while the members Run uses are still
    // there.
    ~PageExportThread() override { Stop(); }

    void Connect(std::shared_ptr<App::ProgressLink> link) { m_link = std::move(link); }
    const App::ImageExportResult& GetResult() const { return m_result; }

    uint32_t Run() override
    {
        // A false Wait means the work is not to begin, as when a stop comes before the dialog is
        // ready: nothing is written and the result stays as constructed.
        if (m_ready.Wait(GetStopFlag()))
            m_result = App::WritePageImages(m_document, m_plan, *this);
        // Closed whether or not pages were written, or the modal loop on the UI thread would go on
        // after the work has ended.
        m_link->Close();
        return 0;
    }

private:
    void PageDone(float percentage) override
    {
        m_link->SetProgress(percentage);
        m_link->SetTitle(m_title);
    }
    // Joins the two bases: the exporter asks through its progress interface and gets the thread's
    // own stop state as the answer.
    bool IsStopRequested() const override { return Zelk::Thread::IsStopRequested(); }

    Zelk::Document& m_document;
    const App::ImageExportPlan& m_plan;
    Zelk::ManualResetEvent& m_ready;
    std::u16string m_title;
    std::shared_ptr<App::ProgressLink> m_link;
    // Written by the worker and read through GetResult; no lock is needed as long as the reader
    // has joined the thread first.
    App::ImageExportResult m_result;
};

// The window's side of a page export: the worker under the progress dialog.
class PageExportWindow final : public App::ImageExportHost
{
public:
    PageExportWindow(Zelk::Document& document, std::string_view documentPath)
        : m_document(document), m_name(App::SaveFileName(documentPath))
    {
    }

    App::ImageExportResult RunExport(const App::ImageExportPlan& plan) override
    {
        constexpr uint32_t kExportTitleText = 5403;
        const std::u16string title = App::FormatPrintfText(
            App::LoadLocalizedString(kExportTitleText), std::u16string_view(CUString::FromUtf8(m_name).Str()),
            std::u16string_view(CUString::FromUtf8(plan.extension).Str()));
        Zelk::ManualResetEvent ready;
        // Declared after the event and thus destroyed before it, so a worker still waiting is
        // joined while the event exists.
        PageExportThread worker(m_document, plan, ready, title);
        {
            App::ProgressDialog dialog(&worker, &ready, true, MainWindow());
            dialog.SetEscapeStops(true);
            dialog.SetTitle(ToWx(title));
            worker.Connect(dialog.GetLink());
            if (!worker.Start())
                return {};
            dialog.ShowModal();
        }
        worker.Stop();
        return worker.GetResult();
    }
    void ShowMessage(uint32_t textId) override
    {
        if (App::FileCommandServices* services = App::GetFileCommandServices())
            services->ShowMessage(textId);
    }

private:
    Zelk::Document& m_document;
    std::string m_name;
};

PDFDocument::WindowCore::WindowCore(Gui::PDFDocument& document)
    : App::DocumentCore(&PasswordEntryPrompt::Shared(), App::GetDocumentScriptHost()),
      m_document(document)
{
}

App::DocumentView* PDFDocument::WindowCore::GetFirstView() const
{
    return m_document.GetFirstDocumentView();
}

PDFDocument::PDFDocument()
{
    // The framework's File commands: the ones the core does not route pass on.
    Bind(wxEVT_MENU, &PDFDocument::OnFileCommand, this, kFirstFileCommand, kLastFileCommand);
}

PDFDocument::~PDFDocument() = default;

void PDFDocument::OnFileCommand(wxCommandEvent& event)
{
    if (!App::RouteFileCommand(App::ActionStore::Instance(), static_cast<uint32_t>(event.GetId())))
        event.Skip();
}

bool PDFDocument::OpenFile(std::string_view path, const DocumentInfoDefaults& defaults)
{
    if (!m_core.OpenFile(path, defaults))
        return false;
    if (DocumentView* view = GetFirstDocumentView())
        view->OnDocumentLoaded();
    return true;
}

// The reason is added only for a damaged file and ignored for the other failures. None returns
// before the box, so calling this after a success shows nothing.
void ShowOpenFailure(App::OpenFailure failure, std::string_view reason)
{
    wxString text;
    switch (failure) {
    case App::OpenFailure::None:
        return;
    case App::OpenFailure::FileNotFound:
        text = ToWx(App::LoadLocalizedString(kFileNotFoundText));
        break;
    case App::OpenFailure::CannotRead:
        text = _("Sorry, could not open this file.");
        break;
    case App::OpenFailure::UnsupportedEncryption:
        text = ToWx(App::LoadLocalizedString(kUnsupportedEncryptionText));
        break;
    case App::OpenFailure::Damaged:
        text = ToWx(App::LoadLocalizedString(kDamagedFileText));
        if (!reason.empty())
            text << "\n\n" << wxString::FromUTF8(reason.data(), reason.size());
        break;
    case App::OpenFailure::Failed:
        text = ToWx(App::LoadLocalizedString(kOpenFailedText));
        break;
    }
    wxMessageBox(text, "Zelk PDF", wxOK | wxICON_ERROR, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

// Looks only at the direct children of the first view's frame and returns the first match. The
// result is null without a view, a frame or such a child, so callers have to test it.
DocumentView* PDFDocument::GetFirstDocumentView() const
{
    wxView* view = GetFirstView();
    if (!view || !view->GetFrame())
        return nullptr;
    for (wxWindow* child : view->GetFrame()->GetChildren()) {
        if (auto* documentView = dynamic_cast<DocumentView*>(child))
            return documentView;
    }
    return nullptr;
}

bool PDFDocument::OnOpenDocument(const wxString& filename)
{
    if (!OpenFile(filename.utf8_string(), App::MakeDocumentInfoDefaults()))
        return false;
    SetFilename(filename, true);
    SetDocumentSaved(true);
    // Comes after loading, so that whatever opening did to the flag, the new document starts as
    // unchanged.
    Modify(false);
    return true;
}

// Writes the document to the path but does not itself make that path the document's name; SaveAs
// does this after a success. The window object, with its thread and event, lives for this one
// save.
bool PDFDocument::SaveTo(const std::string& path)
{
    if (!IsLoaded())
        return false;
    // What is being typed into a field, and the pencil's drawing not yet ended, are part of what
    // is saved.
    FinishPendingInput();
    SaveWindow window(*this);
    return m_saves.Save(window, path, App::MakeDocumentInfoDefaults());
}

// Runs before each save and before the question about unsaved changes. The field's text is
// committed first, then the pencil is dealt with; without a view nothing is done.
void PDFDocument::FinishPendingInput()
{
    if (DocumentView* view = GetFirstDocumentView()) {
        view->CommitFocusedField();
        view->GetPencil().Clear();
    }
}

bool PDFDocument::OnSaveModified()
{
    // A drawing not yet ended counts as a change the user is asked about.
    FinishPendingInput();
    // The base asks only if the document is marked as modified, so it must read that flag after
    // the pending input is finished.
    return wxDocument::OnSaveModified();
}

// Drops the selection before saving. SaveInPlace called directly leaves it alone as long as it
// does not turn into a Save As.
bool PDFDocument::Save()
{
    if (DocumentView* view = GetFirstDocumentView())
        view->ClearSelection();
    return SaveInPlace();
}

bool PDFDocument::SaveInPlace()
{
    const std::string path = GetFilename().utf8_string();
    // A document without a file, or whose file is read-only, is saved under a name the user gives.
    if (path.empty() || !GetDocumentSaved() || IsReadOnlyFile(path))
        return SaveAs();
    return SaveTo(path);
}

bool PDFDocument::SaveAs()
{
    App::FileCommandServices* services = App::GetFileCommandServices();
    if (!services || !IsLoaded())
        return false;
    // A copy of the document beside its file, named after its title.
    const std::string current = GetFilename().utf8_string();
    const size_t slash = current.rfind('/');
    // For /home/u/a.pdf the last slash is at 7 and the folder is /home/u/, slash included, so the
    // proposed name can be appended. Without a slash the folder is empty.
    const std::string folder = slash == std::string::npos ? std::string() : current.substr(0, slash + 1);
    // Word documents are offered when a Word writer is there and the document allows them.
    DocumentView* view = GetFirstDocumentView();
    App::MainFrame* frame = App::GetMainFrame();
    const bool withWord = frame && frame->IsWordInstalled() && view &&
                          view->GetPermissionGate().IsAllowed(App::PermissionOperation::ConvertToWord, false);
    const App::SaveAsAnswer answer = services->AskSaveAs(
        {App::BuildSaveAsFilter(withWord), folder + App::ProposeCopyName(GetTitle().utf8_string()), [] {
             // Over the file dialog whose button was pressed.
             wxWindow* focus = wxWindow::FindFocus();
             OptimizedSaveDialog dialog(focus ? wxGetTopLevelParent(focus) : MainWindow());
             // The answer is not needed: OK has already written the choices into the process-wide
             // settings, and Cancel writes nothing.
             dialog.ShowModal();
         }});
    if (answer.path.empty())
        return false;
    // Done only now, after a path was given, so that cancelling keeps the selection.
    if (view)
        view->ClearSelection();
    // What the chosen type runs.
    class Targets final : public App::SaveAsTargets
    {
    public:
        explicit Targets(PDFDocument& document) : m_document(document) {}
        // This is the overload with a path, which saves without asking for one; the overload
        // without would open the file dialog again.
        bool SaveAs(const std::string& path) override { return m_document.SaveAs(path); }
        bool ExportImages(const std::string& path, const std::string& fileName, int32_t typeIndex) override
        {
            return m_document.ExportImages(path, fileName, typeIndex);
        }
        void ExportToWord(const std::string& path) override { m_document.m_commands.ExportToWord(path); }

    private:
        PDFDocument& m_document;
    } targets(*this);
    return App::RunSaveAsChoice(targets, App::CompleteSaveAsPath(answer.path, answer.typeIndex),
                                answer.typeIndex);
}

// The new name is taken only once the save has succeeded; a failure returns before the title and
// the recent list are changed here.
bool PDFDocument::SaveAs(const std::string& path)
{
    if (!SaveTo(path))
        return false;
    TakeFilePath(path);
    return true;
}

void PDFDocument::TakeFilePath(const std::string& path)
{
    SetFilename(wxString::FromUTF8(path), true);
    // The title comes from the file name just set, and the tab below takes its text from the
    // title, so the order of these steps matters.
    SetTitle(wxFileName(GetFilename()).GetFullName());
    SetDocumentSaved(true);
    Modify(false);
    // The document's tab and the window's title show the new name.
    if (wxView* view = GetFirstView()) {
        if (auto* frame = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame()))
            frame->SetTitle(GetTitle());
    }
    // Without an application object the recent list and the main window's title are skipped; the
    // document's own name and flags are already set.
    if (Application* application = GetGuiApplication()) {
        application->AddToRecentFileList(path);
        if (MainFrameWindow* frame = application->GetMainFrame())
            frame->UpdateTitle();
    }
}

bool PDFDocument::SendMail(const App::MailContent& content)
{
    // "Need to save document first to perform this operation. Continue?"
    static constexpr uint32_t kSaveFirstText = 245;
    // What the sending asks of this document and its windows.
    class Mailing final : public App::MailDocument
    {
    public:
        explicit Mailing(PDFDocument& document) : m_document(document) {}
        std::string GetPathName() const override { return m_document.GetFilename().utf8_string(); }
        bool IsModified() const override { return m_document.IsModified(); }
        bool AskSaveFirst() override
        {
            // wxMessageBox answers with wxOK here, not with the wxID_OK that a dialog's ShowModal
            // returns.
            return wxMessageBox(ToWx(App::LoadLocalizedString(kSaveFirstText)), "Zelk PDF",
                                wxOK | wxCANCEL | wxICON_WARNING, MainWindow()) == wxOK;
        }
        bool SaveAs() override { return m_document.SaveAs(); }
        void ShowBusy(bool busy) override
        {
            // The toolkit counts nested busy cursors, so each call with true needs one with false.
            if (busy)
                wxBeginBusyCursor();
            else
                wxEndBusyCursor();
        }

    private:
        PDFDocument& m_document;
    } mailing(*this);
    App::ProcessSpawner spawner;
    return App::SendDocumentByMail(mailing, spawner, content);
}

bool PDFDocument::ExportImages(const std::string& path, const std::string& fileName, int32_t typeIndex)
{
    Zelk::Document* engine = GetEngineDocument();
    if (!engine)
        return false;
    PageExportWindow window(*engine, GetFilename().utf8_string());
    App::ProcessSpawner spawner;
    return App::ExportPageImages(*engine, path, fileName, typeIndex, window, spawner);
}

bool PDFDocument::ExportToWord(const std::string& path)
{
    Zelk::Document* engine = GetEngineDocument();
    // The qualifier picks the free function, which the member of the same name hides. The test on
    // the left keeps a null engine from being dereferenced.
    return engine && Gui::ExportToWord(*engine, path, MainWindow());
}

App::DocumentView* PDFDocument::CommandFace::GetFirstView() const
{
    return m_document.GetFirstDocumentView();
}

void PDFDocument::CommandFace::OnCloseDocument()
{
    // Without asking: the framework asks about a modified document when its last view goes.
    m_document.Modify(false);
    // By the toolkit's default a document is deleted along with its last view, so the document may
    // not be used after this call.
    m_document.DeleteAllViews();
}

void PDFDocument::CommandFace::Close()
{
    // Close asks about unsaved changes and returns false if the user cancels; the views are then
    // kept.
    if (m_document.Close())
        m_document.DeleteAllViews();
}

Zelk::ZelkColontitleMng* PDFDocument::CommandFace::GetColontitleMng() const
{
    Zelk::Document* engine = m_document.GetEngineDocument();
    return engine ? dynamic_cast<Zelk::ZelkColontitleMng*>(engine->GetColontitleManager()) : nullptr;
}

bool PDFDocument::CommandFace::RetainAsHeader(int32_t pageIndex, std::span<Zelk::PageElement* const> elements,
                                              std::span<const App::PageTextRange> ranges)
{
    Zelk::ZelkColontitleMng* manager = GetColontitleMng();
    DocumentView* view = m_document.GetFirstDocumentView();
    Zelk::CCaret* caret = view ? view->GetTextCaret() : nullptr;
    if (!manager || !caret)
        return false;
    // A block made changes the document: Save is offered and closing asks.
    return RetainHeaders(*manager, *caret, pageIndex, {elements.begin(), elements.end()},
                         {ranges.begin(), ranges.end()}, view, [this] {
                             // The flag is set before the refresh, so a Save command that looks at
                             // it then finds the document changed.
                             m_document.Modify(true);
                             App::ActionStore::Instance().Refresh(kSaveCommandId);
                         });
}

Zelk::PendingSecuritySettings& PDFDocument::CommandFace::GetPasswordSettings()
{
    // The fallback is made on first use, so the caller gets a valid reference even before a
    // document is loaded. The two records are separate: a reference taken earlier does not follow
    // once the engine has one of its own.
    if (Zelk::Document* engine = m_document.GetEngineDocument())
        return engine->GetPendingSecurity();
    if (!m_document.m_pendingSecurity)
        m_document.m_pendingSecurity = std::make_unique<Zelk::PendingSecuritySettings>();
    return *m_document.m_pendingSecurity;
}

void PDFDocument::Print(App::DocumentView& view)
{
    constexpr uint32_t kPrintErrorText = 5168;
    // Kept in a local declared before the manager, which is given a reference to the catalogue and
    // must not outlive it.
    const std::unique_ptr<App::PrinterCatalogue> catalogue = App::MakeCupsPrinterCatalogue();
    PrintManager manager(*this, view, *catalogue);
    if (!manager.Execute())
        wxMessageBox(ToWx(App::LoadLocalizedString(kPrintErrorText)), wxMessageBoxCaptionStr, wxOK,
                     MainWindow());
}

} // namespace Zelk::Gui
