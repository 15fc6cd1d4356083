/*
 * Prints a whole file on a queue with nobody at the screen. PrintFile opens the document, checks
 * its permissions, picks the queue through a PrintDialogModel, and runs a PrintJob from the
 * document's pages into the CUPS sink. Two small adapters stand in for the user: one answers the
 * document's password request from the command line's text, the other answers the job's question
 * on quality from the permissions. Each refusal ends the run with its reason in the error text.
 */
#include "app/operations/core/PrintCommand.h"

#include <filesystem>

#include "app/commands/core/services/PermissionGate.h"
#include "app/operations/core/DocumentCore.h"
#include "app/operations/core/PasswordBytes.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/security/DocumentSecurity.h"

namespace Zelk::App {

namespace {

// The caller's monitor, with the document's own answer on high quality: nobody is asked.
class PermittedMonitor final : public PrintMonitor
{
public:
    // The monitor is borrowed and must outlive this wrapper, which passes everything on except the
    // question about high quality.
    PermittedMonitor(PrintMonitor& monitor, bool highQuality) : m_monitor(monitor), m_highQuality(highQuality)
    {
    }
    void SetTitle(const std::string& title) override { m_monitor.SetTitle(title); }
    void SetStatus(const std::string& status) override { m_monitor.SetStatus(status); }
    void SetProgress(int32_t percent) override { m_monitor.SetProgress(percent); }
    bool IsStopRequested() const override { return m_monitor.IsStopRequested(); }
    bool AskHighQuality() override { return m_highQuality; }

private:
    PrintMonitor& m_monitor;
    bool m_highQuality;
};

// The file opened with the password of the command line, without asking anybody: as the user's,
// then as the owner's.
class PasswordDocument final : public Document
{
public:
    explicit PasswordDocument(std::string_view password) : m_password(password) {}
    bool RequestPassword() override
    {
        DocumentSecurity& security = GetSecurity();
        // The bytes of a password depend on the security revision, which is known only once the
        // file is being loaded; the text is therefore kept as given and converted here.
        const CAString bytes(PasswordBytesForRevision(m_password, security.GetRevision()));
        try {
            return security.CheckUserPassword(bytes) || security.CheckOwnerPassword(bytes);
        } catch (const CFile_Exception& error) {
            // A text the preparation of revision 5 refuses opens nothing, as a wrong one.
            if (error.GetCode() != kErrorPasswordRejected)
                throw;
            return false;
        }
    }

private:
    std::string m_password;
};

} // namespace

// The error text is written only on the paths that return false; after a successful print it still
// holds what the caller put there.
bool PrintFile(std::string_view path, std::string_view queue, std::string_view password,
               PrinterCatalogue& catalogue, PrintMonitor& monitor, std::string& error)
{
    const std::string shown(path);
    PasswordDocument document(password);
    try {
        // A false answer from Load is reported as a password matter, worded by whether one was
        // given; other failures to open arrive as exceptions or as a document without pages.
        if (!document.Load(CUString::FromUtf8(shown), {})) {
            error = password.empty() ? shown + " needs a password to open (give it with --password)"
                                     : "the password does not open " + shown;
            return false;
        }
        if (document.GetPageCount() == 0) {
            error = "cannot open " + shown;
            return false;
        }
    } catch (const std::exception& failure) {
        error = "cannot open " + shown + ": " + OneLine(failure.what());
        return false;
    }
    const auto& security = document.GetSecurity();
    // An unencrypted file, or one opened with owner access, is not held to the permission bits,
    // neither here nor for the high quality below.
    const bool fullAccess = !security.IsEncrypted() || security.HasOwnerAccess();
    if (!fullAccess && !PermissionGate::PermitsOperation(security.GetPermissions(),
                                                         static_cast<int32_t>(PermissionOperation::Print))) {
        error = "the permissions of " + shown + " do not allow printing";
        return false;
    }

    PrintDialogModel model(catalogue);
    const std::vector<PrinterInfo>& printers = model.GetPrinters();
    if (printers.empty()) {
        error = "no printer: the print scheduler is not running or has no queue";
        return false;
    }
    int32_t chosen = -1;
    for (size_t i = 0; i < printers.size(); ++i) {
        // The name must match exactly, and an empty queue name picks the entry marked as default.
        // The loop runs to the end, so the last match would win.
        if (queue.empty() ? printers[i].isDefault : printers[i].name == queue)
            chosen = static_cast<int32_t>(i);
    }
    if (chosen < 0) {
        error = queue.empty() ? "no default printer" : "no print queue named " + std::string(queue);
        return false;
    }
    // The model has already chosen entry 0 in its constructor, so a false answer for that index
    // only means that there is nothing to read again.
    model.ChoosePrinter(chosen);

    PrintChoices& choices = model.GetChoices();
    // The choices must be set before Confirm, which copies them into the options the job is given.
    choices.rangeMode = PrintRangeMode::All;
    choices.printToFile = false;
    if (!model.Confirm(document.GetPageCount(), 1)) {
        error = "no pages to print in " + shown;
        return false;
    }
    const bool highQuality = fullAccess || PermissionGate::PermitsOperation(
                                               security.GetPermissions(),
                                               static_cast<int32_t>(PermissionOperation::PrintHighQuality));

    // The job refers to the pages and the sink, so both are declared before it and are destroyed
    // after it.
    EnginePrintPages pages(document);
    std::unique_ptr<PrintSink> sink = MakeCupsPrintSink();
    // The queue's resolution; the job's default when it names none.
    const int32_t resolution = catalogue.GetResolution(model.GetSettings().printerName);
    PrintJob job(pages, *sink, model.GetOptions(), model.GetSettings(),
                 resolution > 0 ? resolution : PrintJob::kDefaultResolution);
    const std::string title = std::filesystem::path(shown).filename().string();
    if (!job.Begin(title, highQuality)) {
        error =
            "the print queue " + model.GetSettings().printerName + " refused the job: " + sink->GetError();
        return false;
    }
    PermittedMonitor permitted(monitor, highQuality);
    switch (job.Run(permitted)) {
    case PrintOutcome::Ended:
        return true;
    case PrintOutcome::Stopped:
        error = "printing was stopped";
        return false;
    default:
        // This covers both a job that failed and a document not loaded. An empty sink error means
        // the sink had nothing to report, so the page is named as the cause.
        error = sink->GetError().empty() ? "a page of " + shown + " could not be printed"
                                         : "printing failed: " + sink->GetError();
        return false;
    }
}

} // namespace Zelk::App
