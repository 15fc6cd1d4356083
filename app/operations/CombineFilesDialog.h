#pragma once

// CombineFilesDialog: the files to combine into one PDF file, in order, each PDF file with its
// page range; Combine asks for the output and runs the combine on a worker of the dialog while
// the dialog shows its progress. Every question of the worker is asked here on the UI thread
// while the worker waits; closing while it works asks whether to stop. The list and the work are
// the window-free FileList and CombineWork; this is their window.
#include <wx/dialog.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/operations/core/CombineWork.h"
#include "app/operations/core/ConvertList.h"

class wxButton;
class wxCheckBox;
class wxDataViewEvent;
class wxDataViewListCtrl;
class wxGauge;

namespace Zelk::Gui {

class CombineFilesDialog : public wxDialog
{
public:
    // The paths of the opened documents, for "Add Opened Files".
    using OpenedFiles = std::function<std::vector<std::string>()>;

    CombineFilesDialog(wxWindow* parent, App::PDFUtilities* utilities, OpenedFiles openedFiles);
    ~CombineFilesDialog() override;

    // Chooses the output, proposing the path; empty when cancelled. The toolkit's save dialog
    // unless replaced (tests answer it themselves: the toolkit's test hook cannot fill in a GTK
    // save dialog's path).
    using OutputChooser = std::function<std::string(const std::string& proposed)>;
    void SetOutputChooser(OutputChooser chooser) { m_chooseOutput = std::move(chooser); }

    // The list; RefreshList shows what it holds after a change made through it.
    App::FileList& GetList() { return m_list; }
    void RefreshList();
    // The Combine button: asks for the output and starts the worker.
    void Combine();
    bool IsBusy() const { return m_busy; }
    // The combines that completed and were not dropped by a stop, in order.
    std::vector<std::string> Results() const { return m_work->Results(); }
    // Asks whether to stop a running combine; true when nothing runs any more.
    bool AskStop();

    // The dialog, then each result opened in order.
    static void Run(wxWindow* parent, App::PDFUtilities* utilities, OpenedFiles openedFiles,
                    const std::function<void(const std::string&)>& open);

private:
    class Host;

    void UpdateState();
    void OnWorkDone(App::CombineWork::Outcome outcome);
    void OnActivated(wxDataViewEvent& event);
    void OnEditingDone(wxDataViewEvent& event);
    void WaitForWorker();

    App::FileList m_list;
    OpenedFiles m_openedFiles;
    OutputChooser m_chooseOutput;
    std::unique_ptr<Host> m_host;
    std::unique_ptr<App::CombineWork> m_work;
    std::thread m_worker;
    std::atomic<bool> m_workerDone{true};
    bool m_busy = false;
    int m_generation = 0; // of the combine the running worker does

    wxDataViewListCtrl* m_view = nullptr;
    wxCheckBox* m_convert = nullptr;
    wxGauge* m_gauge = nullptr;
    wxButton* m_combine = nullptr;
    wxButton* m_stop = nullptr;
    wxButton* m_addOpened = nullptr;
    std::vector<wxButton*> m_listButtons;
};

} // namespace Zelk::Gui
