#include "app/operations/BatchImport.h"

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
        // Escape stops the conversions and waits for them, as Stop does: the window never waits
        // on a worker that goes on after its dialog has gone.
        progress.SetEscapeStops(true);
        dialog.Start(ready, progress.GetLink());
        progress.ShowModal();
    }
    worker.Stop();
    dialog.OpenResults();
}

} // namespace Zelk::Gui
