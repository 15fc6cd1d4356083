#pragma once

// The run of a batch import: the batch dialog chooses the files and is itself the worker; once it
// ends with OK, its worker converts the files under a closable progress dialog, and the dialog
// then opens the results when asked to. The batch dialog comes with the document operations; here
// is only what it must offer and the run around it.
#include <memory>

namespace Zelk {
class ManualResetEvent;
class Thread;
} // namespace Zelk

namespace Zelk::App {
class ProgressLink;
}

namespace Zelk::Gui {

class BatchImportDialog
{
public:
    virtual ~BatchImportDialog() = default;
    // Modal; whether it ended with OK.
    virtual bool Run() = 0;
    // The worker that converts the chosen files.
    virtual Zelk::Thread& GetWorker() = 0;
    // Starts the worker; it waits for the event before it reports through the link.
    virtual void Start(Zelk::ManualResetEvent& ready, std::shared_ptr<App::ProgressLink> progress) = 0;
    // Opens each produced file when the user asked for that.
    virtual void OpenResults() = 0;
};

// The dialog, then (on OK) its worker under a progress dialog without parent until the worker
// ends or is stopped, then the results.
void RunBatchImport(BatchImportDialog& dialog);

} // namespace Zelk::Gui
