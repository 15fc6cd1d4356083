#pragma once

// BatchDialog: "Batch Convert to PDF": the Office and text files to convert, where their PDF
// files go (a save dialog for each, a chosen folder, or beside the original) and whether they are
// opened afterwards. Its worker converts them under the progress dialog of RunBatchImport; the
// work itself is the window-free RunBatchWork.
#include <wx/dialog.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/operations/BatchImport.h"
#include "app/operations/core/ConvertList.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxDataViewListCtrl;

namespace Zelk::App {
class PDFUtilities;
}

namespace Zelk::Gui {

class BatchDialog final : public wxDialog, public BatchImportDialog
{
public:
    using Opener = std::function<void(const std::string& path)>;
    // Ask mode: the output for the proposed name (asked on the UI thread); empty skips the file.
    using OutputChooser = std::function<std::string(const std::string& proposedName)>;

    BatchDialog(wxWindow* parent, App::PDFUtilities* utilities, Opener open);
    ~BatchDialog() override;

    bool Run() override { return ShowModal() == wxID_OK; }
    Zelk::Thread& GetWorker() override;
    void Start(Zelk::ManualResetEvent& ready, std::shared_ptr<App::ProgressLink> progress) override;
    void OpenResults() override;

    App::FileList& GetList() { return m_list; }
    void RefreshList();
    void SetMode(App::OutputMode mode);
    void SetFolder(std::string folder);
    void SetOpenAfterwards(bool open);
    void SetOutputChooser(OutputChooser chooser) { m_chooseOutput = std::move(chooser); }
    // Start is enabled: files listed, and a folder chosen in folder mode.
    bool CanStart() const;
    // The files the last run wrote.
    const std::vector<std::string>& Outputs() const { return m_outputs; }

private:
    class Worker;
    class Host;

    void UpdateState();

    App::FileList m_list;
    App::PDFUtilities* m_utilities;
    Opener m_open;
    OutputChooser m_chooseOutput;
    std::string m_folder;
    std::vector<std::string> m_outputs;
    std::unique_ptr<Worker> m_worker;

    wxDataViewListCtrl* m_view = nullptr;
    wxChoice* m_mode = nullptr;
    wxButton* m_browse = nullptr;
    wxCheckBox* m_openAfterwards = nullptr;
    wxButton* m_start = nullptr;
};

} // namespace Zelk::Gui
