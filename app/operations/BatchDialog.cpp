/*
 * Lets the user list files and choose where their output goes, then converts them on a worker
 * thread. Start copies the choices into the worker's body on the UI thread, so the conversion does
 * not read the controls. The worker reports through a Host, which forwards status to the progress
 * link and sends questions back to the UI thread. The written paths are kept in the dialog, and
 * OpenResults reads them, so it must be called after the worker has stopped.
 */
#include "app/operations/BatchDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/dirdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>

#include "app/operations/FileListButtons.h"
#include "app/operations/core/BatchWork.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/ProgressDialog.h"
#include "app/shell/dialogs/ReplaceQuestion.h"
#include "app/shell/dialogs/WxText.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/base/Thread.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

wxString Text(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

// The entries of the output list, in order.
constexpr App::OutputMode kModes[] = {App::OutputMode::Ask, App::OutputMode::Folder,
                                      App::OutputMode::SameFolder};

} // namespace

// A thread whose work is a replaceable function. SetBody must be called before Start, because Run
// calls the function without checking that one is set.
class BatchDialog::Worker final : public Zelk::Thread
{
public:
    // Stopped here and not left to the base class: by the time the base destructor runs, m_body
    // and this class's Run are already gone.
    ~Worker() override { Stop(); }
    // What the next Start runs.
    void SetBody(std::function<uint32_t()> body) { m_body = std::move(body); }
    uint32_t Run() override { return m_body(); }

private:
    std::function<uint32_t()> m_body;
};

// Reports through the progress dialog; the save dialog of ask mode is shown on the UI thread
// while the worker waits, and given up when the work is stopped meanwhile.
class BatchDialog::Host final : public App::BatchHost
{
public:
    Host(BatchDialog& dialog, App::ProgressLink& link) : m_dialog(dialog), m_link(link) {}

    void SetStatus(const std::string& text) override { m_link.SetStatusText(CUString::FromUtf8(text).Str()); }
    void SetProgress(int percent) override { m_link.SetProgress(static_cast<float>(percent)); }
    std::string AskOutput(std::string_view proposedName) override
    {
        // Owned jointly by the waiting worker and the queued call, since either can finish first.
        // If the worker gives up, the call still has a valid promise to fill.
        struct Shared
        {
            std::promise<std::string> answer;
            std::atomic<bool> abandoned{false};
        };
        auto shared = std::make_shared<Shared>();
        std::future<std::string> answer = shared->answer.get_future();
        // The name is copied into a string because the view passed in may be gone when the call
        // runs. The chooser is copied too, so the call does not touch the dialog, which may have
        // been destroyed by then.
        wxTheApp->CallAfter([shared, chooser = m_dialog.m_chooseOutput, name = std::string(proposedName)] {
            shared->answer.set_value(shared->abandoned ? std::string() : chooser(name));
        });
        // Waits in steps of 20 ms and not without limit, so that a stop request or a closed
        // progress dialog is noticed soon. Blocking here could deadlock: the UI thread may be
        // waiting for this worker and so never run the queued call.
        while (answer.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
            if (StopRequested() || !m_link.IsConnected()) {
                // A call that has not yet run then answers with an empty name and shows no dialog.
                // A save dialog that is already open stays until the user closes it, and its
                // answer is dropped.
                shared->abandoned = true;
                return {};
            }
        }
        return answer.get();
    }
    bool StopRequested() override { return m_dialog.m_worker->IsStopRequested(); }

private:
    BatchDialog& m_dialog;
    App::ProgressLink& m_link;
};

BatchDialog::BatchDialog(wxWindow* parent, App::PDFUtilities* utilities, Opener open)
    : wxDialog(parent, wxID_ANY, Text(6200), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_list(App::ListKind::Batch, std::string()), m_utilities(utilities), m_open(std::move(open))
{
    m_worker = std::make_unique<Worker>();
    // The default chooser of ask mode, used until SetOutputChooser replaces it.
    m_chooseOutput = [](const std::string& proposedName) {
        return App::AskPdfSavePath(nullptr, proposedName);
    };

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, Text(6211)), 0, wxALL, 8);
    m_view = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(520, 220));
    m_view->AppendTextColumn(Text(14), wxDATAVIEW_CELL_INERT, 400);
    m_view->AppendTextColumn(Text(15), wxDATAVIEW_CELL_INERT, 90);
    sizer->Add(m_view, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // After a change the callback rebuilds the view, which loses its selection, and then selects
    // the given row again; a negative row selects nothing.
    AddFileListButtons(this, buttons, m_list, m_view,
                       "Files (*.doc, *.docx, *.xls, *.xlsx, *.ppt, *pptx, *.txt)|"
                       "*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx;*.txt",
                       [this](int row) {
                           RefreshList();
                           if (row >= 0)
                               m_view->SelectRow(static_cast<unsigned>(row));
                       });
    sizer->Add(buttons, 0, wxALL, 8);

    auto* output = new wxStaticBoxSizer(wxVERTICAL, this, Text(6214));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(output->GetStaticBox(), wxID_ANY, Text(6215)), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_mode = new wxChoice(output->GetStaticBox(), wxID_ANY);
    // These texts must stay in the order of kModes, because the selected index is used directly to
    // look up the mode there.
    for (uint32_t id : {6217u, 6218u, 6219u})
        m_mode->Append(Text(id));
    // Index 2 is SameFolder, which needs no folder, so listing one file is enough to enable the
    // start button.
    m_mode->SetSelection(2);
    row->Add(m_mode, 1, wxRIGHT, 6);
    m_browse = new wxButton(output->GetStaticBox(), wxID_ANY, Text(211));
    row->Add(m_browse);
    output->Add(row, 0, wxEXPAND | wxALL, 4);
    m_openAfterwards = new wxCheckBox(output->GetStaticBox(), wxID_ANY, Text(6212));
    output->Add(m_openAfterwards, 0, wxALL, 4);
    sizer->Add(output, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* actions = new wxBoxSizer(wxHORIZONTAL);
    m_start = new wxButton(this, wxID_OK, Text(6208));
    actions->AddStretchSpacer();
    actions->Add(m_start, 0, wxRIGHT, 4);
    actions->Add(new wxButton(this, wxID_CANCEL, Text(301)));
    sizer->Add(actions, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);

    m_mode->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { UpdateState(); });
    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxDirDialog box(this);
        if (box.ShowModal() == wxID_OK)
            SetFolder(box.GetPath().utf8_string());
    });
    // The handler does not skip the event, so the dialog's own handling of the OK button does not
    // run and the box closes only when CanStart holds.
    m_start->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (CanStart())
            EndModal(wxID_OK);
    });
    UpdateState();
}

BatchDialog::~BatchDialog()
{
    // The running body uses this dialog's members, so the worker is stopped before any of them is
    // destroyed.
    m_worker->Stop();
}

Zelk::Thread& BatchDialog::GetWorker()
{
    return *m_worker;
}

void BatchDialog::Start(Zelk::ManualResetEvent& ready, std::shared_ptr<App::ProgressLink> progress)
{
    std::vector<std::string> inputs;
    for (const App::FileEntry& entry : m_list.Entries())
        inputs.push_back(entry.path);
    const App::OutputMode mode = kModes[m_mode->GetSelection()];
    m_outputs.clear();
    // The inputs, mode and folder are captured by value, but the event by reference: the caller
    // must keep it alive until the worker has ended. The captured link pointer keeps the link
    // alive for as long as the body is held.
    m_worker->SetBody([this, &ready, progress, inputs, mode, folder = m_folder]() -> uint32_t {
        // When the wait fails the body ends with 1 before any conversion, and the outputs stay
        // empty as cleared above.
        if (!ready.Wait(m_worker->GetStopFlag()))
            return 1;
        progress->SetTitle(App::LoadLocalizedString(6200));
        Host host(*this, *progress);
        m_outputs = App::RunBatchWork(inputs, mode, folder, m_utilities, host);
        // Closed only after the outputs are stored, so they are complete when the progress dialog
        // learns that the work is over.
        progress->Close();
        return 0;
    });
    m_worker->Start();
}

void BatchDialog::OpenResults()
{
    if (!m_openAfterwards->GetValue() || !m_open)
        return;
    for (const std::string& path : m_outputs)
        m_open(path);
}

void BatchDialog::RefreshList()
{
    // The view is rebuilt with one row for each entry in list order, so a row number is also an
    // index into the list. Only the file name is shown, while the entry keeps the full path.
    m_view->DeleteAllItems();
    for (const App::FileEntry& entry : m_list.Entries()) {
        wxVector<wxVariant> row;
        row.push_back(wxVariant(wxString::FromUTF8(std::filesystem::path(entry.path).filename().string())));
        row.push_back(wxVariant(wxString::FromUTF8(entry.size)));
        m_view->AppendItem(row);
    }
    UpdateState();
}

void BatchDialog::SetMode(App::OutputMode mode)
{
    for (int i = 0; i < 3; ++i)
        if (kModes[i] == mode)
            m_mode->SetSelection(i);
    // Called directly because setting the selection from code raises no choice event.
    UpdateState();
}

void BatchDialog::SetFolder(std::string folder)
{
    m_folder = std::move(folder);
    UpdateState();
}

void BatchDialog::SetOpenAfterwards(bool open)
{
    m_openAfterwards->SetValue(open);
}

bool BatchDialog::CanStart() const
{
    const App::OutputMode mode = kModes[m_mode->GetSelection()];
    // Only folder mode needs a folder. Two files with an empty folder give false in Folder mode
    // but true in Ask or SameFolder mode; an empty list gives false in each of them.
    return !m_list.Empty() && !(mode == App::OutputMode::Folder && m_folder.empty());
}

void BatchDialog::UpdateState()
{
    // Must run after each change to the list, the mode or the folder, or the buttons would show an
    // outdated state.
    m_browse->Enable(kModes[m_mode->GetSelection()] == App::OutputMode::Folder);
    m_start->Enable(CanStart());
}

} // namespace Zelk::Gui
