#pragma once

// PrintManager: one print command of one document: the print dialog, then the job begun on its
// sink (the chosen queue, or a file), and the pages printed by a worker thread under a progress
// dialog. The worker posts to the dialog and never waits on the UI thread except for the
// high-quality refusal, shown modally over the progress dialog; Stop and Escape both stop the
// worker and wait for it, and the manager joins it before its members go. The document, its view
// and the catalogue are borrowed.
#include <memory>
#include <string>
#include <string_view>

#include "app/operations/core/PrintJob.h"
#include "app/operations/core/PrinterCatalogue.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/base/Thread.h"

namespace Zelk::App {
class DocumentView;
class ProgressLink;
} // namespace Zelk::App

namespace Zelk::Gui {

class PDFDocument;

class PrintManager final : public Zelk::Thread
{
public:
    PrintManager(PDFDocument& document, App::DocumentView& view, App::PrinterCatalogue& catalogue);
    ~PrintManager() override;

    // The dialog, then the job: false when the document is not loaded or the job cannot begin
    // (the queue refuses it, the file cannot be written); true after Cancel and after a job that
    // ran, whether it ended, was stopped or gave up on a page.
    bool Execute();
    uint32_t Run() override;

    // How the last job went; Failed until one ran.
    App::PrintOutcome GetOutcome() const { return m_outcome; }

    // The progress dialog's side of a print worker.
    class Monitor;

private:
    PDFDocument& m_document;
    App::DocumentView& m_view;
    App::PrinterCatalogue& m_catalogue;
    Zelk::ManualResetEvent m_start;
    std::unique_ptr<App::PrintPages> m_pages;
    std::unique_ptr<App::PrintSink> m_sink;
    std::unique_ptr<App::PrintJob> m_job;
    std::unique_ptr<Monitor> m_monitor;
    App::PrintOutcome m_outcome = App::PrintOutcome::Failed;
};

// The command line's print: the whole file on the queue (empty: the default one) under a progress
// dialog of its own, without the print dialog, an encrypted file opened with the password as
// App::PrintFile does. Whether the job was handed to the scheduler; otherwise the reason in one
// line. Needs the toolkit started.
bool PrintFileUnderProgress(std::string_view path, std::string_view queue, std::string_view password,
                            App::PrinterCatalogue& catalogue, std::string& error);

} // namespace Zelk::Gui
