/*
 * Prints on a worker thread while the UI thread waits in a modal progress dialog. Execute asks for
 * the options, builds pages, sink and job, begins the job and leaves the printing to Run;
 * PrintFileUnderProgress asks nothing and has its worker call App::PrintFile. In both, the worker
 * first waits on a start event that is also handed to the progress dialog, reports through a
 * Monitor and closes the dialog's link as its last act. The monitor must therefore exist before
 * the thread starts, and results are read only after Stop has joined the worker.
 */
#include "app/operations/PrintManager.h"

#include <wx/app.h>

#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/operations/PDFDocument.h"
#include "app/operations/PrintDialog.h"
#include "app/operations/core/PrintCommand.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/ProgressDialog.h"
#include "app/shell/dialogs/ReplaceQuestion.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kPageWordText = 45;
constexpr uint32_t kOfWordText = 42;
constexpr uint32_t kPrintFileExtensionText = 61509;
constexpr uint32_t kPrintFileNameText = 61510;
constexpr uint32_t kPrintFileFilterText = 61511;
constexpr uint32_t kPrintFileTitleText = 61512;

wxString Text(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

wxWindow* MainWindow()
{
    return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

// "Print to File": the path chosen, or empty when the dialog was cancelled.
std::string AskPrintFile()
{
    wxString filter = Text(kPrintFileFilterText);
    // The framework's filter ends with "||"; the toolkit's takes none.
    while (filter.EndsWith("|"))
        filter.RemoveLast();
    const wxString extension = Text(kPrintFileExtensionText);
    return App::SettleSavePath(
        [&](const std::string& proposed) {
            return App::ShowSaveDialog(MainWindow(), Text(kPrintFileTitleText), proposed, filter);
        },
        [&](const std::string& typed) {
            wxString path = wxString::FromUTF8(typed);
            // Only the last path component is searched for a dot: with the extension prn,
            // /home/a.b/out becomes /home/a.b/out.prn, while report.ps stays as typed.
            if (!path.AfterLast('/').Contains("."))
                path += "." + extension;
            return path.utf8_string();
        },
        Text(kPrintFileNameText).utf8_string(), MainWindow());
}

} // namespace

// The worker's side of the progress dialog: every call posts and returns at once, but the
// high-quality question, which the view's gate answers with its refusal shown on the UI thread
// while the worker waits.
class PrintManager::Monitor final : public App::PrintMonitor
{
public:
    Monitor(std::shared_ptr<App::ProgressLink> link, const Zelk::Thread& worker, App::PermissionGate* gate)
        : m_link(std::move(link)), m_worker(worker), m_gate(gate)
    {
    }
    void SetTitle(const std::string& title) override
    {
        m_link->SetTitle(App::ToU16String(wxString::FromUTF8(title)));
    }
    void SetStatus(const std::string& status) override
    {
        m_link->SetStatusText(App::ToU16String(wxString::FromUTF8(status)));
    }
    void SetProgress(int32_t percent) override { m_link->SetProgress(static_cast<float>(percent)); }
    bool IsStopRequested() const override { return m_worker.IsStopRequested(); }
    bool AskHighQuality() override
    {
        // A null gate answers yes at once, without any window; the command line's worker passes
        // none.
        return !m_gate || m_gate->IsAllowed(App::PermissionOperation::PrintHighQuality, true);
    }
    void Close() { m_link->Close(); }

private:
    std::shared_ptr<App::ProgressLink> m_link;
    // Refers back to the thread that owns this monitor, so the worker outlives it.
    const Zelk::Thread& m_worker;
    App::PermissionGate* m_gate;
};

PrintManager::PrintManager(PDFDocument& document, App::DocumentView& view, App::PrinterCatalogue& catalogue)
    : m_document(document), m_view(view), m_catalogue(catalogue)
{
}

PrintManager::~PrintManager()
{
    // The worker uses the job, the sink and the monitor: it ends before they go.
    Stop();
}

// Runs on the UI thread and returns only after the worker has been joined. An unloaded document is
// turned away before any dialog appears, and every failure up to Begin leaves no thread running.
bool PrintManager::Execute()
{
    Zelk::Document* engine = m_document.GetEngineDocument();
    if (!m_document.IsLoaded() || !engine)
        return false;
    App::PrintOptions options;
    App::PrintSettings settings;
    {
        PrintDialog dialog(MainWindow(), engine, m_view.GetCurrentPage(), m_catalogue);
        if (dialog.ShowModal() != wxID_OK)
            return true;
        // The getters return references into the dialog's model, so both values are copied before
        // the closing brace destroys the dialog.
        options = dialog.GetOptions();
        settings = dialog.GetSettings();
    }
    std::string file;
    if (options.printToFile)
        file = AskPrintFile();
    // Cancelling the file dialog prints to the printer.
    m_sink = file.empty() ? App::MakeCupsPrintSink() : App::MakeFilePrintSink(file);
    // The job is built on the pages and the sink, so both must exist first. As members declared
    // ahead of m_job they are also destroyed after it.
    m_pages = std::make_unique<App::EnginePrintPages>(*engine);
    // The queue's resolution (also for a file); the job's default when it names none.
    const int32_t resolution = m_catalogue.GetResolution(settings.printerName);
    // A resolution of 600 is passed on as it is; 0 or a negative one gives way to
    // kDefaultResolution.
    m_job = std::make_unique<App::PrintJob>(*m_pages, *m_sink, options, settings,
                                            resolution > 0 ? resolution : App::PrintJob::kDefaultResolution);
    App::PermissionGate& gate = m_view.GetPermissionGate();
    // The permission is asked with false here; the monitor's AskHighQuality asks again with true,
    // the form that shows the refusal.
    if (!m_job->Begin(m_document.GetUserReadableName().utf8_string(),
                      gate.IsAllowed(App::PermissionOperation::PrintHighQuality, false)))
        return false;

    {
        App::ProgressDialog progress(this, &m_start, true, MainWindow());
        progress.SetEscapeStops(true);
        // Made between the dialog and Start: it needs the dialog's link, and Run uses it without a
        // null check.
        m_monitor = std::make_unique<Monitor>(progress.GetLink(), *this, &gate);
        if (!Start()) {
            // The job has already begun, and Run, which would otherwise finish or abort it, will
            // never execute.
            m_sink->Abort();
            return false;
        }
        progress.ShowModal();
    }
    // Joins the worker, so that m_outcome is final once Execute returns. The dialog is already
    // destroyed here, but the monitor's shared pointer keeps the link object alive for a worker
    // still finishing.
    Stop();
    return true;
}

uint32_t PrintManager::Run()
{
    // A failed wait means that the stop came before the start: no page is printed, and the sink
    // that Begin prepared is aborted. Both branches go on to close the link, because Execute is
    // still held in ShowModal.
    if (m_start.Wait(GetStopFlag())) {
        m_outcome =
            m_job->Run(*m_monitor, Text(kPageWordText).utf8_string(), Text(kOfWordText).utf8_string());
    } else {
        m_sink->Abort();
        m_outcome = App::PrintOutcome::Stopped;
    }
    m_monitor->Close();
    return 0;
}

// ---- The command line's print ----

namespace {

// The command line's worker. It copies the path, queue and password out of their views, but
// borrows the catalogue and the start event, which must outlive it.
class FilePrinter final : public Zelk::Thread
{
public:
    FilePrinter(std::string_view path, std::string_view queue, std::string_view password,
                App::PrinterCatalogue& catalogue, Zelk::ManualResetEvent& start)
        : m_path(path), m_queue(queue), m_password(password), m_catalogue(catalogue), m_start(start)
    {
    }
    // Joins here because the base destructor runs only after the members that Run uses are gone.
    ~FilePrinter() override { Stop(); }
    // The document's own permissions decide the quality: nobody is asked.
    void Connect(std::shared_ptr<App::ProgressLink> link)
    {
        // Separate from the constructor because the dialog needs the worker first and the monitor
        // needs the dialog's link. Call it before Start.
        m_monitor = std::make_unique<PrintManager::Monitor>(std::move(link), *this, nullptr);
    }
    bool IsPrinted() const { return m_printed; }
    const std::string& GetError() const { return m_error; }

    uint32_t Run() override
    {
        if (m_start.Wait(GetStopFlag()))
            m_printed = App::PrintFile(m_path, m_queue, m_password, m_catalogue, *m_monitor, m_error);
        m_monitor->Close();
        return 0;
    }

private:
    std::string m_path;
    std::string m_queue;
    std::string m_password;
    App::PrinterCatalogue& m_catalogue;
    Zelk::ManualResetEvent& m_start;
    std::unique_ptr<PrintManager::Monitor> m_monitor;
    // Written by the worker and read after Stop. It stays false, with m_error empty, when the stop
    // comes before the start.
    bool m_printed = false;
    std::string m_error;
};

} // namespace

bool PrintFileUnderProgress(std::string_view path, std::string_view queue, std::string_view password,
                            App::PrinterCatalogue& catalogue, std::string& error)
{
    Zelk::ManualResetEvent start;
    FilePrinter worker(path, queue, password, catalogue, start);
    {
        App::ProgressDialog progress(&worker, &start, true, nullptr);
        progress.SetEscapeStops(true);
        worker.Connect(progress.GetLink());
        if (!worker.Start()) {
            error = "the printing could not start";
            return false;
        }
        progress.ShowModal();
    }
    worker.Stop();
    // Without a reason from the worker the failure is reported as a stop. On success the caller's
    // error string is left untouched.
    if (!worker.IsPrinted())
        error = worker.GetError().empty() ? "printing was stopped" : worker.GetError();
    return worker.IsPrinted();
}

} // namespace Zelk::Gui
