#include "app/operations/PDFDocument.h"

#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <sys/stat.h>
#include <unistd.h>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/security/DocumentPasswords.h"
#include "app/commands/core/services/FileCommandServices.h"
#include "app/operations/PasswordEntryPrompt.h"
#include "app/operations/core/FileCommandRoute.h"
#include "app/operations/core/ScriptHost.h"
#include "app/shell/Application.h"
#include "app/shell/MainFrameWindow.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/core/texts/TextFormat.h"
#include "app/shell/dialogs/ProgressDialog.h"
#include "app/shell/timers/Timer.h"
#include "app/view/DocumentView.h"
#include "engine/document/document/SaveThread.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/file/SaveProgress.h"

namespace Zelk::Gui {

wxIMPLEMENT_DYNAMIC_CLASS(PDFDocument, wxDocument);

namespace {

constexpr uint32_t kOpenFailedText = 500;
constexpr uint32_t kUnsupportedEncryptionText = 510;
constexpr uint32_t kFileNotFoundText = 65542;
constexpr uint32_t kSavingTitleText = 459;
constexpr uint32_t kCannotWriteText = 503;
constexpr uint32_t kSaveFailedText = 504;
// The range of the framework's File command ids.
constexpr int kFirstFileCommand = 57600;
constexpr int kLastFileCommand = 57615;
// How often the progress bar looks at the save's progress.
constexpr uint32_t kProgressPeriod = 50;

wxString ToWx(std::u16string_view text)
{
    return wxString::FromUTF8(CUString(std::u16string(text).c_str()).ToUtf8());
}

// Moves the progress bar with the running save, and ends the dialog once the save has ended.
class SaveFollower final : public App::TimerEventHandler
{
public:
    SaveFollower(std::shared_ptr<App::ProgressLink> link, const Zelk::Thread& thread)
        : m_link(std::move(link)), m_thread(thread)
    {
    }
    void OnTimer(App::Timer&) override
    {
        m_link->SetProgress(Zelk::SaveProgress::Instance().GetPercentage());
        if (!m_thread.IsRunning() && !m_closing) {
            m_closing = true;
            m_link->Close();
        }
    }

private:
    std::shared_ptr<App::ProgressLink> m_link;
    const Zelk::Thread& m_thread;
    bool m_closing = false;
};

// A file that exists and may not be written, by its rights or by its cleared write bits (as the
// save itself judges it, whoever runs it).
bool IsReadOnlyFile(const std::string& path)
{
    struct stat status
    {
    };
    if (::stat(path.c_str(), &status) != 0)
        return false;
    return ::access(path.c_str(), W_OK) != 0 || (status.st_mode & 0222) == 0;
}

} // namespace

PDFDocument::WindowCore::WindowCore(Gui::PDFDocument& document)
    : App::DocumentCore(&PasswordEntryPrompt::Shared(), App::LoggingScriptHost::Shared()),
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

void ShowOpenFailure(App::OpenFailure failure)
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
    case App::OpenFailure::Failed:
        text = ToWx(App::LoadLocalizedString(kOpenFailedText));
        break;
    }
    wxMessageBox(text, "Zelk PDF", wxOK | wxICON_ERROR, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
}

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
    Modify(false);
    return true;
}

bool PDFDocument::SaveTo(const std::string& path)
{
    if (!IsLoaded())
        return false;
    App::FileCommandServices* services = App::GetFileCommandServices();
    const auto tell = [services](uint32_t textId) {
        if (services)
            services->ShowMessage(textId);
    };
    // New passwords and permissions go to the engine first: one it refuses is said, and nothing is
    // written.
    try {
        DocumentView* view = GetFirstDocumentView();
        App::ApplySecuritySettings(m_commands, view ? &view->GetPermissionGate() : nullptr);
    } catch (const CZelk_Exception& refusal) {
        wxMessageBox(wxString::FromUTF8(refusal.GetText().Str()), "Zelk PDF", wxOK | wxICON_ERROR,
                     wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        return false;
    }
    Zelk::SaveThread thread;
    Zelk::ManualResetEvent ready;
    if (!thread.Start(GetEngineDocument(), CUString::FromUtf8(path), &ready,
                      App::MakeDocumentInfoDefaults())) {
        tell(kSaveFailedText);
        return false;
    }
    {
        App::ProgressDialog dialog(&thread, &ready, true, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        const std::string name = wxFileName(wxString::FromUTF8(path)).GetFullName().utf8_string();
        dialog.SetTitle(ToWx(App::FormatPrintfText(App::LoadLocalizedString(kSavingTitleText),
                                                   std::u16string_view(CUString::FromUtf8(name).Str()))));
        SaveFollower follower(dialog.GetLink(), thread);
        App::Timer timer(&follower);
        timer.Start(kProgressPeriod);
        dialog.ShowModal();
    }
    // Escape ends the dialog and leaves the save running: the document waits for its end.
    while (thread.IsRunning())
        wxMilliSleep(10);
    thread.Stop();
    const int32_t result = static_cast<int32_t>(thread.GetExitCode()) & ~Zelk::Document::kSaveReopenFailed;
    switch (result) {
    case Zelk::Document::kSaved:
        Modify(false);
        return true;
    case Zelk::Document::kSaveStopped:
        return false;
    case Zelk::Document::kSaveTargetNotWritable:
    case Zelk::Document::kSaveFolderNotWritable:
        tell(kCannotWriteText);
        return false;
    default:
        tell(kSaveFailedText);
        return false;
    }
}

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
    // The file's own name is proposed whole, so that the dialog asks before it is replaced; a
    // new document proposes its title.
    const std::string current = GetFilename().utf8_string();
    const std::string proposed = current.empty() ? GetTitle().utf8_string() : current;
    const std::string path = services->AskSavePath({u"PDF Files (*.pdf)", u"*.pdf", proposed, "pdf"});
    return !path.empty() && SaveAs(path);
}

bool PDFDocument::SaveAs(const std::string& path)
{
    if (!SaveTo(path))
        return false;
    SetFilename(wxString::FromUTF8(path), true);
    SetTitle(wxFileName(GetFilename()).GetFullName());
    SetDocumentSaved(true);
    Modify(false);
    // The document's tab and the window's title show the new name.
    if (wxView* view = GetFirstView()) {
        if (auto* frame = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame()))
            frame->SetTitle(GetTitle());
    }
    if (Application* application = GetGuiApplication()) {
        application->AddToRecentFileList(path);
        if (MainFrameWindow* frame = application->GetMainFrame())
            frame->UpdateTitle();
    }
    return true;
}

App::DocumentView* PDFDocument::CommandFace::GetFirstView() const
{
    return m_document.GetFirstDocumentView();
}

void PDFDocument::CommandFace::OnCloseDocument()
{
    // Without asking: the framework asks about a modified document when its last view goes.
    m_document.Modify(false);
    m_document.DeleteAllViews();
}

void PDFDocument::CommandFace::Close()
{
    if (m_document.Close())
        m_document.DeleteAllViews();
}

Zelk::PendingSecuritySettings& PDFDocument::CommandFace::GetPasswordSettings()
{
    if (Zelk::Document* engine = m_document.GetEngineDocument())
        return engine->GetPendingSecurity();
    if (!m_document.m_pendingSecurity)
        m_document.m_pendingSecurity = std::make_unique<Zelk::PendingSecuritySettings>();
    return *m_document.m_pendingSecurity;
}

} // namespace Zelk::Gui
