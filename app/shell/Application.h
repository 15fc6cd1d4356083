#pragma once

// Application: the program's application object on the toolkit. Start-up (InitInstance) sets up
// the settings, the UI language and the engine, registers the two document templates, makes the
// main frame, listens for the files of later starts, carries out the command line's shell command
// and shows the window where it was left; ExitInstance and the end of the run take the engine
// down last. It is also the host through which the commands reach the frame and the documents.
// The command line, the single-instance lock and the hand-off to a running instance are decided
// before the toolkit starts (main), which hands the parsed record over.
#include <wx/app.h>
#include <wx/docview.h>

#include <memory>

#include "app/commands/core/CommandHost.h"
#include "app/interactive/scripting/core/ScriptUi.h"
#include "app/interactive/scripting/core/V8ScriptHost.h"
#include "app/operations/AppCommandDialogs.h"
#include "app/operations/FileDialogs.h"
#include "app/operations/OpenManager.h"
#include "app/shell/core/CommandLineInfoEx.h"
#include "app/shell/core/FrameMessages.h"
#include "app/shell/core/RecentFileList.h"
#include "app/shell/core/ServerPipe.h"
#include "app/shell/core/WindowMessages.h"

namespace Zelk::Gui {

class MainFrameWindow;
class PDFEmptyTemplate;
class PDFTemplateTemplate;

class Application final : public wxApp, public App::Application, public App::CommandHost
{
public:
    // The command line as main parsed it, and whether this process is the one instance (it then
    // writes "Handler" and listens for later starts).
    static void SetStartupCommandLine(const App::CommandLineInfoEx& info);

    Application();
    ~Application() override;

    bool OnInit() override { return InitInstance(); }
    int OnExit() override { return ExitInstance(); }
    // An error that escapes a command or a window's handler ends what it was doing, not the
    // program: it is logged, the user is told, and the open documents stay to be saved.
    bool OnExceptionInMainLoop() override;
    bool InitInstance();
    int ExitInstance();
    void InitSettings();
    // The document scripts' engine, except where documents run no scripts (see the .cpp).
    void StartScripting();
    bool ProcessShellCommand(const App::CommandLineInfoEx& info);
    void RestoreWindowPlacement();
    // Serves the viewer pipe of that name (see ServerPipe); a name that is not plain, or a pipe
    // that cannot be made, ends the program.
    void StartPipeServer(const std::string& pipeName);

    // App::Application
    App::OpenManager& GetOpenManager() override { return *m_openManager; }
    void OnFileNew() override;
    void OpenFormTemplate(int32_t commandId) override;
    void OnNewFormFromTemplate() override;
    App::PDFDocument* GetFirstDocument() const override;
    App::PDFDocument* GetNextDocument(const App::PDFDocument* document) const override;

    // App::CommandHost
    App::MainFrame* FindMainFrame() const override;
    App::Application* FindApplication() const override { return const_cast<Application*>(this); }
    int32_t GetClipboardKind() const override;

    PDFEmptyTemplate* GetEmptyTemplate() const { return m_emptyTemplate; }
    PDFTemplateTemplate* GetFormTemplate() const { return m_formTemplate; }
    // Whether one of the program's two document templates made the document.
    bool IsOwnDocument(const PDFDocument& document) const;
    MainFrameWindow* GetMainFrame() const { return m_mainFrame; }
    bool IsHideMode() const { return m_hideMode; }
    // The main frame is going: nothing reaches it through the application afterwards, and the
    // event loop ends.
    void OnMainFrameDestroyed(MainFrameWindow* frame);

    // The recent-file list, read at start-up: an opened file (UTF-8) goes first; the list is
    // stored when the main window closes.
    void AddToRecentFileList(std::string_view path);
    void SaveRecentFileList();
    const App::RecentFileList& GetRecentFileList() const { return m_recentFiles; }

private:
    // Starts the window's listener and stores its handle for later starts.
    void StartWindowServer();
    // Tells the user once when the settings could not be read or kept.
    void TellSettingsProblem();

    App::CommandLineInfoEx m_info;
    // Before the documents, which borrow it, so that it goes after them.
    std::unique_ptr<App::V8ScriptHost> m_scripts;
    std::unique_ptr<App::ScriptUi> m_scriptUi;
    bool m_empty = false;
    bool m_hideMode = false;
    std::unique_ptr<wxDocManager> m_docManager;
    PDFEmptyTemplate* m_emptyTemplate = nullptr;
    PDFTemplateTemplate* m_formTemplate = nullptr;
    MainFrameWindow* m_mainFrame = nullptr;
    // The frame's messages, kept so that start-up's listener never waits on a window that went.
    std::shared_ptr<App::FrameMessageDispatcher> m_frameMessages;
    std::unique_ptr<OpenManager> m_openManager;
    FileDialogs m_fileDialogs;
    AppCommandDialogs m_commandDialogs;
    App::RecentFileList m_recentFiles;
    std::unique_ptr<App::WindowMessageServer> m_windowServer;
    std::unique_ptr<App::ServerPipe> m_serverPipe;
    bool m_engineStarted = false;
};

// The running application object; null while none runs (or another kind does, in tests).
Application* GetGuiApplication();

// The engine's warning callback: the UI text of the message number plus 65536 in a warning box
// titled "Zelk PDF", shown on the UI thread (the engine may warn from its save thread); an empty
// text shows nothing.
void ShowEngineWarning(int32_t messageId);

} // namespace Zelk::Gui
