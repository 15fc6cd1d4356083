#include "app/operations/BatchImport.h"

#include <wx/utils.h>

#include "app/shell/dialogs/ProgressDialog.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/base/Thread.h"

namespace Zelk::Gui {

void RunBatchImport(BatchImportDialog& dialog)
{
    if (!dialog.Run())
        return;
    Zelk::ManualResetEvent ready;
    Zelk::Thread& worker = dialog.GetWorker();
    {
        App::ProgressDialog progress(&worker, &ready, true, nullptr);
        dialog.Start(ready, progress.GetLink());
        progress.ShowModal();
    }
    // Escape leaves the worker running: the results are opened once it has ended.
    while (worker.IsRunning())
        wxMilliSleep(10);
    worker.Stop();
    dialog.OpenResults();
}

} // namespace Zelk::Gui
