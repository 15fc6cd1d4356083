/*
 * Lets the user put together a list of files and combine them into one PDF on a worker thread. The
 * list lives in m_list and the view is rebuilt from it, so row n of the view is entry n of the
 * list. Combine starts the worker, which reaches the window only through queued calls: progress
 * and questions go through Host, the outcome through OnWorkDone. m_busy tells whether a combine
 * counts as running for the user, while m_workerDone tells whether the thread has finished; after
 * a stop the two differ for a while. The thread is joined before the next combine or in the
 * destructor.
 */
#include "app/operations/CombineFilesDialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/dirdlg.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include <filesystem>
#include <future>

#include "app/operations/FileListButtons.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/ReplaceQuestion.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

constexpr const char* kCaption = "Zelk PDF";
constexpr int kFileNameColumn = 0;
constexpr int kPageRangeColumn = 1;

wxString Text(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

std::string ToUtf8(const wxString& text)
{
    // Copies the bytes into the string, because the buffer utf8_str returns may be a temporary.
    return std::string(text.utf8_str());
}

// A command's short caption ("Combine").
wxString Caption(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedCaption(id));
}

bool AskYesNo(wxWindow* parent, const wxString& message, long icon)
{
    wxMessageDialog box(parent, message, kCaption, wxYES_NO | icon);
    return box.ShowModal() == wxID_YES;
}

void Tell(wxWindow* parent, const wxString& message, long icon)
{
    wxMessageDialog box(parent, message, kCaption, wxOK | icon);
    box.ShowModal();
}

} // namespace

// The worker's questions, each asked on the UI thread while the worker waits for the answer.
// Once the dialog closes, questions are answered No without being shown.
class CombineFilesDialog::Host final : public App::CombineHost
{
public:
    explicit Host(CombineFilesDialog& dialog) : m_dialog(dialog) {}

    void SetProgress(int percent) override
    {
        // Controls may be touched only on the UI thread, so the value is queued. Unlike a
        // question, this does not make the worker wait.
        m_dialog.CallAfter([this, percent] {
            if (!m_closing)
                m_dialog.m_gauge->SetValue(percent);
        });
    }
    bool AskContinue(std::string_view fileName) override
    {
        // The name is copied into the message here, so the queued question does not depend on the
        // caller's string_view.
        const wxString message =
            Text(1061) + " " + wxString::FromUTF8(fileName.data(), fileName.size()) + ". " + Text(1059);
        return Ask<bool>([this, message] { return AskYesNo(&m_dialog, message, wxICON_ERROR); }, false);
    }
    bool AskPassword(std::string_view path, std::string& password) override
    {
        const wxString name = wxString::FromUTF8(std::filesystem::path(path).filename().string());
        // One returned string carries both the password and a refusal: "\n" means cancelled or
        // closing, as a single-line entry cannot produce it. An empty password therefore still
        // counts as an answer, and password is left untouched on refusal.
        const std::string answer = Ask<std::string>(
            [this, name] {
                wxPasswordEntryDialog box(&m_dialog, name, kCaption);
                return box.ShowModal() == wxID_OK ? ToUtf8(box.GetValue()) : std::string("\n");
            },
            "\n");
        if (answer == "\n")
            return false;
        password = answer;
        return true;
    }
    void Close() { m_closing = true; }

private:
    // Queues the question for the UI thread and blocks until it is answered. It must be called on
    // the worker: the UI thread would wait here for an event that only it can run. m_closing is
    // tested twice, once to avoid queuing at all and once when the queued call runs, so a question
    // queued before Close still gets the fallback. The promise is shared because it cannot be
    // copied along with the std::function and the queued lambda.
    template <typename Answer> Answer Ask(std::function<Answer()> question, Answer fallback)
    {
        if (m_closing)
            return fallback;
        auto promise = std::make_shared<std::promise<Answer>>();
        std::future<Answer> answer = promise->get_future();
        m_dialog.CallAfter(
            [this, promise, question, fallback] { promise->set_value(m_closing ? fallback : question()); });
        return answer.get();
    }

    CombineFilesDialog& m_dialog;
    // Atomic because the UI thread sets it while the worker reads it.
    std::atomic<bool> m_closing{false};
};

// Members are initialized in the order the class declares them: m_host comes before m_work, which
// takes a reference to it, and is destroyed after it.
CombineFilesDialog::CombineFilesDialog(wxWindow* parent, App::PDFUtilities* utilities,
                                       OpenedFiles openedFiles)
    : wxDialog(parent, wxID_ANY, Caption(2374), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_list(App::ListKind::Combine, ToUtf8(Text(41))), m_openedFiles(std::move(openedFiles)),
      m_host(std::make_unique<Host>(*this)),
      m_work(std::make_unique<App::CombineWork>(*m_host, utilities, ToUtf8(Text(41))))
{
    // The name typed gets its ".pdf" before the question about a file it would replace.
    m_chooseOutput = [this](const std::string& proposed) { return App::AskPdfSavePath(this, proposed); };
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, wxID_ANY, Text(1052)), 0, wxALL, 8);

    m_view = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(560, 240));
    m_view->AppendTextColumn(Text(14), wxDATAVIEW_CELL_INERT, 300);
    m_view->AppendTextColumn(Text(40), wxDATAVIEW_CELL_EDITABLE, 140);
    m_view->AppendTextColumn(Text(15), wxDATAVIEW_CELL_INERT, 90);
    sizer->Add(m_view, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_listButtons = AddFileListButtons(this, buttons, m_list, m_view,
                                       "Files (*.pdf, *.doc, *.docx, *.xls, *.xlsx, *.ppt, *pptx, *.txt)|"
                                       "*.pdf;*.doc;*.docx;*.xls;*.xlsx;*.ppt;*.pptx;*.txt",
                                       [this](int row) {
                                           // Refreshing deletes all the rows and with them the
                                           // selection, so the row given is selected again; a
                                           // negative row selects none.
                                           RefreshList();
                                           if (row >= 0)
                                               m_view->SelectRow(static_cast<unsigned>(row));
                                       });
    m_addOpened = new wxButton(this, wxID_ANY, Text(1055));
    buttons->Add(m_addOpened, 0, wxRIGHT, 4);
    // Joins the other list buttons so that UpdateState disables it with them during a combine.
    m_listButtons.push_back(m_addOpened);
    m_addOpened->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_openedFiles)
            for (const std::string& path : m_openedFiles())
                m_list.Append(path);
        RefreshList();
    });
    sizer->Add(buttons, 0, wxALL, 8);

    m_convert = new wxCheckBox(this, wxID_ANY, Text(1062));
    sizer->Add(m_convert, 0, wxLEFT | wxRIGHT, 8);
    m_gauge = new wxGauge(this, wxID_ANY, 100);
    sizer->Add(m_gauge, 0, wxEXPAND | wxALL, 8);

    auto* actions = new wxBoxSizer(wxHORIZONTAL);
    m_combine = new wxButton(this, wxID_OK, Caption(2374));
    m_stop = new wxButton(this, wxID_ANY, Text(224));
    auto* cancel = new wxButton(this, wxID_CANCEL, Text(301));
    actions->AddStretchSpacer();
    actions->Add(m_combine, 0, wxRIGHT, 4);
    actions->Add(m_stop, 0, wxRIGHT, 4);
    actions->Add(cancel);
    sizer->Add(actions, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);

    m_combine->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Combine(); });
    m_stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AskStop(); });
    cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (AskStop())
            EndModal(wxID_CANCEL);
    });
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // A close that cannot be vetoed skips the question and ends the dialog; the destructor
        // then aborts the worker.
        if (event.CanVeto() && !AskStop()) {
            event.Veto();
            return;
        }
        EndModal(wxID_CANCEL);
    });
    m_view->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &CombineFilesDialog::OnActivated, this);
    // Only files that take a page range may have that cell edited. OnActivated makes the same
    // test, but editing can also start without an activation.
    m_view->Bind(wxEVT_DATAVIEW_ITEM_START_EDITING, [this](wxDataViewEvent& event) {
        const int row = m_view->ItemToRow(event.GetItem());
        if (row < 0 || !App::HasEditablePageRange(m_list.Entries()[static_cast<size_t>(row)].path))
            event.Veto();
    });
    m_view->Bind(wxEVT_DATAVIEW_ITEM_EDITING_DONE, &CombineFilesDialog::OnEditingDone, this);
    UpdateState();
}

CombineFilesDialog::~CombineFilesDialog()
{
    // The list tells of an edit it ends while it is destroyed: this dialog is gone by then.
    m_view->Unbind(wxEVT_DATAVIEW_ITEM_EDITING_DONE, &CombineFilesDialog::OnEditingDone, this);
    // The order matters: with Close first, questions still to come are answered No without a
    // window, then the work is told to abort, and only then is the thread awaited. A thread that
    // is still joinable when its std::thread is destroyed would terminate the program.
    m_host->Close();
    if (m_worker.joinable()) {
        m_work->Abort();
        WaitForWorker();
    }
}

void CombineFilesDialog::WaitForWorker()
{
    // The worker may wait for an answer queued here: keep serving the queue until it has ended.
    while (!m_workerDone) {
        // A plain join would hang if the worker were blocked in Ask, since its answer comes from
        // an event that only this thread can run.
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        wxMilliSleep(5);
    }
    // The flag is the last thing the worker sets, so this join returns almost at once. It leaves
    // m_worker free to take a new thread.
    m_worker.join();
}

void CombineFilesDialog::RefreshList()
{
    m_view->DeleteAllItems();
    for (const App::FileEntry& entry : m_list.Entries()) {
        wxVector<wxVariant> row;
        row.push_back(wxVariant(wxString::FromUTF8(std::filesystem::path(entry.path).filename().string())));
        row.push_back(wxVariant(wxString::FromUTF8(entry.pageRange)));
        row.push_back(wxVariant(wxString::FromUTF8(entry.size)));
        m_view->AppendItem(row);
    }
    UpdateState();
}

void CombineFilesDialog::UpdateState()
{
    // Enables all list buttons first; the opened files button is among them and gets its stricter
    // rule just after, needing at least one opened file.
    for (wxButton* button : m_listButtons)
        button->Enable(!m_busy);
    m_addOpened->Enable(!m_busy && m_openedFiles && !m_openedFiles().empty());
    m_view->Enable(!m_busy);
    m_convert->Enable(!m_busy);
    m_combine->Enable(!m_busy);
    m_stop->Enable(m_busy);
    m_gauge->Show(m_busy);
    // Showing or hiding the gauge changes the space the other controls get.
    Layout();
}

void CombineFilesDialog::OnActivated(wxDataViewEvent& event)
{
    const int row = m_view->ItemToRow(event.GetItem());
    if (row < 0 || !App::HasEditablePageRange(m_list.Entries()[static_cast<size_t>(row)].path))
        return;
    // The cell is given the text meant for editing before the editor opens, because that text may
    // differ from the one shown. OnEditingDone puts the shown form back.
    m_view->SetTextValue(wxString::FromUTF8(m_list.PageRangeForEditing(static_cast<size_t>(row))),
                         static_cast<unsigned>(row), kPageRangeColumn);
    m_view->EditItem(event.GetItem(), m_view->GetColumn(kPageRangeColumn));
}

void CombineFilesDialog::OnEditingDone(wxDataViewEvent& event)
{
    const int row = m_view->ItemToRow(event.GetItem());
    if (row < 0)
        return;
    if (!event.IsEditCancelled())
        m_list.SetPageRange(static_cast<size_t>(row), ToUtf8(event.GetValue().GetString()));
    // Reads the range back from the list, so the cell shows what the list holds after the edit, or
    // the old range after a cancelled one. The write is deferred because the control stores the
    // typed text itself after this event and would overwrite it. By then the list may be shorter,
    // hence the second row check.
    const std::string shown = m_list.Entries()[static_cast<size_t>(row)].pageRange;
    CallAfter([this, row, shown] {
        if (static_cast<size_t>(row) < m_list.Entries().size())
            m_view->SetTextValue(wxString::FromUTF8(shown), static_cast<unsigned>(row), kPageRangeColumn);
    });
    (void)kFileNameColumn;
}

void CombineFilesDialog::Combine()
{
    if (m_busy)
        return;
    if (m_list.Empty()) {
        Tell(this, Text(1050), wxICON_INFORMATION);
        return;
    }
    std::string output = m_chooseOutput(App::CombinedOutputProposal(m_list.Entries()));
    if (output.empty())
        return;
    // Only a name with no extension at all is completed: "report" becomes "report.pdf", but
    // "report.v2" stays as it is.
    if (std::filesystem::path(output).extension().empty())
        output += ".pdf";

    // Assigning to a std::thread that is still joinable terminates the program, so even a worker
    // that finished long ago is joined first. m_busy is set only afterwards, so an end report that
    // runs during the wait is ignored by OnWorkDone.
    if (m_worker.joinable())
        WaitForWorker(); // a stopped worker may still be on its way out
    m_busy = true;
    m_gauge->SetValue(0);
    UpdateState();
    m_workerDone = false;
    // The wait above can end with the old worker's report still queued. If combine 1 was stopped
    // and this is combine 2, that report carries 1, does not match and is dropped; otherwise it
    // would end the busy state of combine 2.
    const int generation = ++m_generation;
    m_work->Begin();
    // The worker gets its own copies of the entries, output path and check box state, so it never
    // reads the list or the controls while the UI thread uses them.
    m_worker =
        std::thread([this, entries = m_list.Entries(), output, convert = m_convert->GetValue(), generation] {
            const App::CombineWork::Outcome outcome = m_work->Run(entries, output, convert);
            CallAfter([this, outcome, generation] {
                if (generation == m_generation) // not the end of a worker stopped before this combine
                    OnWorkDone(outcome);
            });
            m_workerDone = true;
        });
}

void CombineFilesDialog::OnWorkDone(App::CombineWork::Outcome outcome)
{
    if (!m_busy)
        return; // a stop answered Yes has reported already
    if (outcome == App::CombineWork::Outcome::Complete) {
        m_gauge->SetValue(100);
        Tell(this, Text(1056), wxICON_INFORMATION);
    } else if (outcome == App::CombineWork::Outcome::Failed) {
        Tell(this, Text(1060), wxICON_ERROR);
    } else if (outcome == App::CombineWork::Outcome::NoSpace) {
        Tell(this,
             _("The attachments of these files need more room than the temporary folder has free. "
               "Nothing was combined."),
             wxICON_ERROR);
    }
    // Cleared after the message is closed, so the controls stay disabled behind it. An outcome
    // other than the three above ends without a message.
    m_busy = false;
    UpdateState();
}

bool CombineFilesDialog::AskStop()
{
    if (!m_busy)
        return true;
    // The work is paused while the question is open and goes on if the answer is No. On Yes this
    // does not wait for the thread: clearing m_busy makes a late OnWorkDone return early, and the
    // join is left to the next Combine or the destructor.
    m_work->Pause();
    if (!AskYesNo(this, Text(1058), wxICON_QUESTION)) {
        m_work->Resume();
        return false;
    }
    m_work->Abort();
    m_busy = false;
    Tell(this, Text(1057), wxICON_ERROR);
    UpdateState();
    return true;
}

void CombineFilesDialog::Run(wxWindow* parent, App::PDFUtilities* utilities, OpenedFiles openedFiles,
                             const std::function<void(const std::string&)>& open)
{
    // The results are copied out so that the dialog is destroyed, and its worker joined, before
    // any file is opened.
    std::vector<std::string> results;
    {
        CombineFilesDialog dialog(parent, utilities, std::move(openedFiles));
        dialog.ShowModal();
        results = dialog.Results();
    }
    for (const std::string& path : results)
        open(path);
}

} // namespace Zelk::Gui
