#include "app/shell/Application.h"

#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>

#include <exception>
#include <string>
#include <vector>

#include "app/commands/core/ActionStore.h"
#include "app/interactive/scripting/WxScriptUi.h"
#include "app/operations/CertificateViewDialog.h"
#include "app/operations/FormTemplateWizard.h"
#include "app/operations/PDFDocument.h"
#include "app/operations/core/ActionRunner.h"
#include "app/operations/core/FormTemplates.h"
#include "app/shell/MainFrameWindow.h"
#include "app/shell/NativeWindow.h"
#include "app/shell/PDFEmptyTemplate.h"
#include "app/shell/core/FontsManager.h"
#include "app/shell/core/InstanceHandOff.h"
#include "app/shell/core/ProductVersion.h"
#include "app/shell/core/Profile.h"
#include "app/shell/core/StartPhase.h"
#include "app/shell/core/Startup.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/core/texts/TextFormat.h"
#include "app/view/DocumentView.h"
#include "app/view/ViewClipboard.h"
#include "engine/interactive/signatures/CertificateInfo.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/startup/PDFZelk.h"
#include "platform/registry/Registry.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kGettingStartedCommand = 2362;
constexpr uint32_t kOperationFailedText = 60460;
// How long a start that hands no path waits for the window to read "File"; its sender gives up
// a little later.
constexpr std::chrono::milliseconds kStoredFileAnswerLimit{25000};

App::CommandLineInfoEx g_startupInfo;

wxString ToWx(const std::u16string& text)
{
    return wxString::FromUTF8(CUString(text).ToUtf8());
}

} // namespace

Application* GetGuiApplication()
{
    return dynamic_cast<Application*>(wxTheApp);
}

void ShowEngineWarning(int32_t messageId)
{
    const std::u16string text = App::LoadLocalizedString(App::EngineWarningTextId(messageId));
    if (text.empty() || !wxTheApp)
        return;
    // The hidden instance of an embedding viewer shows nothing of its own: the log has it.
    if (const Application* application = GetGuiApplication(); application && application->IsHideMode()) {
        WriteExecutionLog(CAString("Warning: ") + CAString(CUString(text).ToUtf8().c_str()));
        return;
    }
    wxTheApp->CallAfter([message = ToWx(text)] { wxMessageBox(message, "Zelk PDF", wxOK | wxICON_WARNING); });
}

bool Application::OnExceptionInMainLoop()
{
    std::string reason;
    try {
        throw;
    } catch (const CZelk_Exception& error) {
        // The engine's errors wrote themselves to the log when they were made.
        reason = error.GetText().Str();
    } catch (const std::exception& error) {
        reason = error.what();
        WriteExecutionLog(CAString("An operation ended with an error: ") + CAString(reason.c_str()));
    } catch (...) {
        reason = "unknown error";
        WriteExecutionLog(CAString("An operation ended with an error: ") + CAString(reason.c_str()));
    }
    if (m_mainFrame)
        m_mainFrame->ForgetEventInProgress();
    // A handler that fails again while the box is up (a paint behind it) is only logged.
    static bool telling = false;
    if (telling)
        return true;
    telling = true;
    const std::u16string text = App::FormatPrintfText(App::LoadLocalizedString(kOperationFailedText),
                                                      std::u16string_view(CUString::FromUtf8(reason).Str()));
    wxMessageBox(ToWx(text), "Zelk PDF", wxOK | wxICON_ERROR, GetTopWindow());
    telling = false;
    return true;
}

void Application::SetStartupCommandLine(const App::CommandLineInfoEx& info)
{
    g_startupInfo = info;
}

Application::Application() : m_info(g_startupInfo)
{
    SetAppName("zelkpdf");
    SetAppDisplayName("Zelk PDF");
}

Application::~Application()
{
    if (m_scripts) {
        App::SetDocumentScriptHost(nullptr);
        m_scripts->Shutdown();
    }
    App::SetCommandHost(nullptr);
    SetCertificateViewer({});
    if (m_engineStarted)
        PDFZelk::Shutdown();
}

void Application::InitSettings()
{
    App::LoadLanguageSetting();
    App::TraceStartStep("language");
    // The font catalogue is read from the disk when the engine first asks for a font, or once the
    // first page is on the screen (MainFrameWindow::OnCreate), whichever comes first.
    App::EngineFontCallbacks fonts = App::MakeEngineFontCallbacks(
        []() -> const App::FontsManager& { return App::FontsManager::Instance(); });
    PDFZelk::Initialize(
        std::move(fonts.fontPath), std::move(fonts.fontFile),
        [] { return CUString(App::ReadExeProductVersion()); }, &ShowEngineWarning, CUString(u"Zelk PDF"),
        std::move(fonts.fontFace));
    m_engineStarted = true;
    App::TraceStartStep("engine");
    InstallCertificateViewer();
    StartScripting();
    App::TraceStartStep("script host");
}

void Application::StartScripting()
{
    // A document shown inside another program's window, and the window-less re-save, run no
    // document scripts: their documents keep the host that only logs.
    if (m_info.Cc() || (m_info.HideMode() && m_info.StartServerPipe())) {
        WriteExecutionLog(
            CAString("Scripts: documents embedded in another program or re-saved run no scripts"));
        return;
    }
    try {
        auto scripts = std::make_unique<App::V8ScriptHost>();
        scripts->Initialize();
        m_scriptUi = std::make_unique<WxScriptUi>();
        scripts->SetScriptUi(m_scriptUi.get());
        App::SetDocumentScriptHost(scripts.get());
        m_scripts = std::move(scripts);
    } catch (const std::exception& error) {
        WriteExecutionLog(CAString("Scripts: the script engine did not start: ") + CAString(error.what()));
    }
}

bool Application::InitInstance()
{
    App::TraceStartStep("toolkit");
    m_empty = m_info.Empty();
    m_hideMode = m_info.HideMode();
    InitSettings();

    m_docManager = std::make_unique<wxDocManager>();
    m_emptyTemplate = new PDFEmptyTemplate(m_docManager.get());
    m_formTemplate = new PDFTemplateTemplate(m_docManager.get());
    m_openManager = std::make_unique<OpenManager>(m_emptyTemplate);

    m_recentFiles.ReadList();
    App::TraceStartStep("recent files");

    m_mainFrame = new MainFrameWindow(m_docManager.get());
    SetTopWindow(m_mainFrame);
    App::SetCommandHost(this);
    App::SetFileCommandServices(&m_fileDialogs);
    App::SetCommandDialogs(&m_commandDialogs);
    m_frameMessages = m_mainFrame->GetMessages();
    // The window listens before start-up asks anything: a start that comes meanwhile hands its
    // file over, and the file opens once start-up is over.
    if (!m_info.NewInstance())
        StartWindowServer();
    if (!m_mainFrame->OnCreate(m_hideMode))
        return false;
    if (m_info.StartServerPipe()) {
        // A document shown inside another program starts nothing of its own.
        App::SetLaunchActionsRefused(m_info.HideMode());
        StartPipeServer(m_info.PipeName());
    }

    if (!ProcessShellCommand(m_info))
        return false;
    App::TraceStartStep("document opened");
    if (!m_hideMode)
        RestoreWindowPlacement();
    m_mainFrame->Update();
    App::TraceStartStep("window shown");
    m_mainFrame->OnStartupDone();
    TellSettingsProblem();
    if (m_info.NewInstance())
        return true;
    if (App::ShouldShowGettingStarted(m_info))
        App::ActionStore::Instance().Execute(kGettingStartedCommand);
    return true;
}

void Application::TellSettingsProblem()
{
    wxString text;
    switch (Platform::GetRegistryProblem()) {
    case Platform::RegistryProblem::NoProblem:
        return;
    case Platform::RegistryProblem::Locked:
        text = _("Another program keeps the settings file %s locked. Zelk PDF starts with its default "
                 "settings, and changes to them are not kept.");
        break;
    case Platform::RegistryProblem::Damaged:
        text = _("The settings file %s is damaged. Zelk PDF goes on with its default settings, and changes "
                 "to them are not kept.");
        break;
    case Platform::RegistryProblem::ReadOnly:
        text = _("The settings file %s cannot be written. Changes to the settings are not kept.");
        break;
    }
    text.Replace("%s", wxString::FromUTF8(Platform::RegistryDatabasePath()));
    WriteExecutionLog(CAString(text.utf8_string().c_str()));
    // Said once, after start-up; the hidden instance of an embedding viewer only logs it.
    if (!m_hideMode)
        CallAfter([text] { wxMessageBox(text, "Zelk PDF", wxOK | wxICON_WARNING); });
}

void Application::StartWindowServer()
{
    m_windowServer = std::make_unique<App::WindowMessageServer>();
    // The message comes on a thread of the listener. A carried path is queued for the UI thread
    // and answered at once, so that the other start ends however busy the window is; the old
    // form without a path reads "File" on the UI thread. A window that has shut down takes
    // nothing, and the other start then opens its file itself.
    const bool listening = m_windowServer->Start(
        App::CurrentWindowHandle(),
        [messages = m_frameMessages](uint32_t message, const std::string& path) -> int32_t {
            if (message != App::kOpenStoredFileMessage || path.find('\0') != std::string::npos)
                return -1;
            if (path.empty())
                return static_cast<int32_t>(messages->Send(message, {}, kStoredFileAnswerLimit).value_or(-1));
            return messages->Post(message, CUString::FromUtf8(path).Str()) ? 0 : -1;
        });
    if (listening)
        App::RegisterRunningInstance(App::CurrentWindowHandle());
}

int32_t Application::GetClipboardKind() const
{
    return Gui::GetKnownClipboardKind();
}

int Application::ExitInstance()
{
    // What the program copied stays with the desktop's clipboard keeper after it ends.
    FlushClipboard();
    // A message still waiting for the window fails now, so that the listener can end.
    if (m_frameMessages)
        m_frameMessages->Shutdown();
    if (m_windowServer)
        m_windowServer->Stop();
    m_windowServer.reset();
    if (m_serverPipe)
        m_serverPipe->Stop();
    m_serverPipe.reset();
    App::SetCommandHost(nullptr);
    if (App::GetFileCommandServices() == &m_fileDialogs)
        App::SetFileCommandServices(nullptr);
    if (App::GetCommandDialogs() == &m_commandDialogs)
        App::SetCommandDialogs(nullptr);
    // The frames keep the document manager and route every event of theirs through it, the
    // destruction of a closed tab's bar included: windows still there when the run ends (one that
    // ends without closing its window) go before it, and so do those whose deletion is pending.
    DeletePendingObjects();
    while (!wxTopLevelWindows.empty()) {
        wxTopLevelWindows.GetFirst()->GetData()->Destroy();
        DeletePendingObjects();
    }
    m_mainFrame = nullptr;
    m_docManager.reset();
    return 0;
}

bool Application::ProcessShellCommand(const App::CommandLineInfoEx& info)
{
    if (info.ShellCommand() == App::CommandLineInfo::Shell::FileOpen) {
        // The start ends with the document's first page on the screen; a document that did not
        // open, or a window that never shows, ends it at once.
        if (!m_openManager->Open(info.FileName()) || m_hideMode)
            CallAfter([] { App::EndStartPhase(); });
        return true;
    }
    // Without a document the start ends once the window is up.
    CallAfter([] { App::EndStartPhase(); });
    if (!m_empty)
        OnFileNew();
    return true;
}

void Application::StartPipeServer(const std::string& pipeName)
{
    // The client takes the window by its id even while it is hidden: the id exists from now on.
    m_serverPipe =
        std::make_unique<App::ServerPipe>(pipeName, m_frameMessages, GetNativeWindowId(m_mainFrame));
    m_serverPipe->Start();
}

void Application::RestoreWindowPlacement()
{
    std::vector<App::ScreenArea> screens;
    for (unsigned int index = 0; index < wxDisplay::GetCount(); ++index) {
        const wxRect area = wxDisplay(index).GetClientArea();
        screens.push_back({area.x, area.y, area.width, area.height});
    }
    const App::WindowPlacement placement = App::FitPlacementOnScreen(App::ReadWindowPlacement(), screens);
    if (placement.maximised) {
        m_mainFrame->Maximize(true);
        m_mainFrame->Show(true);
        return;
    }
    m_mainFrame->ShowAt(wxRect(placement.left, placement.top, placement.width, placement.height));
}

void Application::AddToRecentFileList(std::string_view path)
{
    m_recentFiles.Add(CUString::FromUtf8(path).Str());
}

void Application::OnMainFrameDestroyed(MainFrameWindow* frame)
{
    if (m_mainFrame != frame)
        return;
    m_mainFrame = nullptr;
    // The program ends with its main window, whatever other windows the toolkit still keeps.
    ExitMainLoop();
}

void Application::SaveRecentFileList()
{
    m_recentFiles.WriteList();
}

void Application::OnFileNew()
{
    if (m_emptyTemplate)
        m_emptyTemplate->OpenDocumentFile({}, true);
}

void Application::OpenFormTemplate(int32_t commandId)
{
    if (m_formTemplate)
        m_formTemplate->OpenDocumentFile(commandId, true);
}

void Application::OnNewFormFromTemplate()
{
    FormTemplateWizard wizard(nullptr);
    if (wizard.ShowModal() != wxID_OK)
        return;
    if (!wizard.IsBasedOnTemplate()) {
        OnFileNew();
        return;
    }
    const App::FormTemplateAnswers answers = wizard.GetAnswers();
    PDFDocument* document =
        m_formTemplate ? m_formTemplate->OpenDocumentFile(wizard.GetTemplateCommand(), true) : nullptr;
    // A template that did not open has nothing to write into.
    Zelk::Document* engine = document ? document->GetEngineDocument() : nullptr;
    DocumentView* view = document ? document->GetFirstDocumentView() : nullptr;
    Zelk::CCaret* caret = view ? view->AttachTextCaret() : nullptr;
    if (!engine || !caret)
        return;
    App::BuildFormFromAnswers(*engine, *caret, &view->GetUndoHistory(), answers);
    view->Refresh();
}

bool Application::IsOwnDocument(const PDFDocument& document) const
{
    // Forms made from templates are documents like the others: closing all closes them too.
    const wxDocTemplate* madeBy = document.GetDocumentTemplate();
    return madeBy && (madeBy == m_emptyTemplate || madeBy == m_formTemplate);
}

App::PDFDocument* Application::GetFirstDocument() const
{
    if (!m_docManager)
        return nullptr;
    for (wxObject* object : m_docManager->GetDocuments()) {
        auto* document = static_cast<PDFDocument*>(object);
        if (IsOwnDocument(*document))
            return &document->Commands();
    }
    return nullptr;
}

App::PDFDocument* Application::GetNextDocument(const App::PDFDocument* previous) const
{
    if (!m_docManager || !previous)
        return nullptr;
    // A snapshot of the list: a document closed meanwhile simply ends the walk.
    const wxList documents = m_docManager->GetDocuments();
    bool found = false;
    for (wxObject* object : documents) {
        auto* document = static_cast<PDFDocument*>(object);
        if (!IsOwnDocument(*document))
            continue;
        if (found)
            return &document->Commands();
        found = &document->Commands() == previous;
    }
    return nullptr;
}

App::MainFrame* Application::FindMainFrame() const
{
    return m_mainFrame;
}

} // namespace Zelk::Gui
