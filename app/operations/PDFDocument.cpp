#include "app/operations/PDFDocument.h"

#include <wx/app.h>
#include <wx/aui/tabmdi.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "app/commands/core/security/DocumentPasswords.h"
#include "app/commands/core/services/FileCommandServices.h"
#include "app/shell/Application.h"
#include "app/shell/MainFrameWindow.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/core/texts/TextFormat.h"
#include "app/shell/dialogs/ProgressDialog.h"
#include "app/shell/timers/Timer.h"
#include "app/view/DocumentViewWindow.h"
#include "engine/document/document/SaveThread.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/file/SaveProgress.h"
#include "engine/objects/security/DocumentSecurity.h"

namespace Zelk::Gui {

wxIMPLEMENT_DYNAMIC_CLASS(PDFDocument, wxDocument);

namespace {

std::atomic<int32_t> g_createdCount{0};

constexpr uint32_t kOpenFailedText = 500;
constexpr uint32_t kUnsupportedEncryptionText = 510;
constexpr uint32_t kFileNotFoundText = 65542;
constexpr uint32_t kPasswordTitleText = 3200;
constexpr uint32_t kPasswordPromptText = 3204;
constexpr uint32_t kSavingTitleText = 459;
constexpr uint32_t kCannotWriteText = 503;
constexpr uint32_t kSaveFailedText = 504;
// How often the progress bar looks at the save's progress.
constexpr uint32_t kProgressPeriod = 50;

wxString ToWx(std::u16string_view text)
{
    return wxString::FromUTF8(CUString(std::u16string(text).c_str()).ToUtf8());
}

// The engine document of a window: its open password comes from the user.
class WindowDocument final : public Zelk::Document
{
public:
    explicit WindowDocument(PDFDocument& owner) : m_owner(owner) {}
    bool RequestPassword() override { return m_owner.RequestPassword(*this); }

private:
    PDFDocument& m_owner;
};

// The message of an open that failed: a file that is not there says so, as does an encryption
// the engine cannot read; anything else is the general open failure.
uint32_t OpenFailureText(std::string_view path, const std::exception& error)
{
    std::error_code ignored;
    if (!path.empty() && !std::filesystem::exists(std::filesystem::path(std::string(path)), ignored))
        return kFileNotFoundText;
    const auto* file = dynamic_cast<const CFile_Exception*>(&error);
    if (file && file->GetCode() == kErrorUnsupportedEncryption)
        return kUnsupportedEncryptionText;
    return kOpenFailedText;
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

PDFDocument::PDFDocument()
{
    ++g_createdCount;
}

PDFDocument::~PDFDocument() = default;

int32_t PDFDocument::GetCreatedCount()
{
    return g_createdCount.load();
}

DocumentInfoDefaults MakeDocumentInfoDefaults()
{
    DocumentInfoDefaults defaults;
    defaults.author = CUString::FromUtf8(wxGetUserId().utf8_string());
    defaults.application = CUString(u"Zelk PDF");
    return defaults;
}

bool PDFDocument::OpenFile(std::string_view path, const DocumentInfoDefaults& defaults)
{
    auto engine = std::make_unique<WindowDocument>(*this);
    bool loaded = false;
    m_openFailure = 0;
    try {
        loaded = engine->Load(CUString::FromUtf8(path), defaults);
    } catch (const std::exception& error) {
        WriteExecutionLog(CAString("Opening failed: ") + CAString(error.what()));
        m_openFailure = OpenFailureText(path, error);
    }
    if (!loaded)
        return false;
    m_engine = std::move(engine);
    if (DocumentViewWindow* view = GetFirstDocumentView())
        view->OnDocumentLoaded();
    return true;
}

void ShowOpenFailure(uint32_t textId)
{
    if (textId != 0)
        wxMessageBox(ToWx(App::LoadLocalizedString(textId)), "Zelk PDF", wxOK | wxICON_ERROR);
}

bool PDFDocument::RequestPassword(Zelk::Document& engine)
{
    // Asked again after a wrong password, until one opens the file or the user cancels.
    for (;;) {
        wxPasswordEntryDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr,
                                     ToWx(App::LoadLocalizedString(kPasswordPromptText)),
                                     ToWx(App::LoadLocalizedString(kPasswordTitleText)));
        if (dialog.ShowModal() != wxID_OK)
            return false;
        // The bytes the revision's handler takes (those the program itself writes), then the text
        // as typed, which other writers may have used.
        const std::u16string text = CUString::FromUtf8(dialog.GetValue().utf8_string()).Str();
        std::vector<CAString> candidates;
        if (std::optional<CAString> bytes = App::PasswordToBytes(text, engine.GetSecurity().GetRevision()))
            candidates.push_back(*bytes);
        candidates.emplace_back(dialog.GetValue().utf8_string());
        for (const CAString& password : candidates) {
            if (engine.GetSecurity().CheckUserPassword(password) ||
                engine.GetSecurity().CheckOwnerPassword(password))
                return true;
        }
    }
}

DocumentViewWindow* PDFDocument::GetFirstDocumentView() const
{
    wxView* view = GetFirstView();
    if (!view || !view->GetFrame())
        return nullptr;
    for (wxWindow* child : view->GetFrame()->GetChildren()) {
        if (auto* documentView = dynamic_cast<DocumentViewWindow*>(child))
            return documentView;
    }
    return nullptr;
}

bool PDFDocument::OnOpenDocument(const wxString& filename)
{
    if (!OpenFile(filename.utf8_string(), MakeDocumentInfoDefaults()))
        return false;
    SetFilename(filename, true);
    SetDocumentSaved(true);
    Modify(false);
    return true;
}

bool PDFDocument::SaveTo(const std::string& path)
{
    if (!m_engine)
        return false;
    App::FileCommandServices* services = App::GetFileCommandServices();
    const auto tell = [services](uint32_t textId) {
        if (services)
            services->ShowMessage(textId);
    };
    // New passwords and permissions go to the engine first: one it refuses is said, and nothing is
    // written.
    try {
        DocumentViewWindow* view = GetFirstDocumentView();
        App::ApplySecuritySettings(m_commands, view ? &view->GetPermissionGate() : nullptr);
    } catch (const CZelk_Exception& refusal) {
        wxMessageBox(wxString::FromUTF8(refusal.GetText().Str()), "Zelk PDF", wxOK | wxICON_ERROR,
                     wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        return false;
    }
    Zelk::SaveThread thread;
    Zelk::ManualResetEvent ready;
    if (!thread.Start(m_engine.get(), CUString::FromUtf8(path), &ready, MakeDocumentInfoDefaults())) {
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
    if (!services || !m_engine)
        return false;
    // The file's own name is proposed whole, so that the dialog asks before it is replaced; a
    // new document proposes its title.
    const std::string current = GetFilename().utf8_string();
    const std::string proposed = current.empty() ? GetTitle().utf8_string() : current;
    const std::string path = services->AskSavePath({u"PDF Files (*.pdf)", u"*.pdf", proposed, "pdf"});
    if (path.empty() || !SaveTo(path))
        return false;
    SetFilename(wxString::FromUTF8(path), true);
    SetTitle(wxFileName(GetFilename()).GetFullName());
    SetDocumentSaved(true);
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
    if (m_document.m_engine)
        return m_document.m_engine->GetPendingSecurity();
    if (!m_document.m_pendingSecurity)
        m_document.m_pendingSecurity = std::make_unique<Zelk::PendingSecuritySettings>();
    return *m_document.m_pendingSecurity;
}

} // namespace Zelk::Gui
