/*
 * Exports a document to Word on a worker thread while a modal progress dialog keeps the UI thread.
 * The worker reports title, progress and closing through the dialog's link and notes its messages
 * in a list under a mutex, which the UI thread empties once the dialog has ended. The order
 * matters: the link is connected before the worker starts, and the worker is stopped before its
 * results are read. After a stopped export the UI thread asks the user and then finishes or
 * discards the output itself.
 */
#include "app/operations/WordExportWindow.h"

#include <wx/msgdlg.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/operations/core/ConvertManager.h"
#include "app/operations/core/DocxWordSink.h"
#include "app/operations/core/Spawner.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/ProgressDialog.h"
#include "app/shell/dialogs/WxText.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/base/Thread.h"

namespace Zelk::Gui {

namespace {

// The export's worker: waits for its dialog, exports and closes the dialog. It only posts to the
// dialog; its messages wait for the UI thread, which shows them once the dialog has ended.
class WordExportThread final : public Zelk::Thread, private App::ConvertHost
{
public:
    // The manager is given the sink and this object as its host, so m_sink has to stay declared
    // before m_manager: members are built in the order of their declaration.
    WordExportThread(Zelk::Document& document, const std::string& path, Zelk::ManualResetEvent& ready)
        : m_ready(ready), m_manager(document, m_sink, *this, path)
    {
    }
    // Stops here and not in the base class, whose destructor runs only after the members that Run
    // uses are gone.
    ~WordExportThread() override { Stop(); }

    void Connect(std::shared_ptr<App::ProgressLink> link) { m_link = std::move(link); }
    App::ConvertManager& GetManager() { return m_manager; }
    bool IsWritten() const { return m_written; }
    void SetWritten(bool written) { m_written = written; }

    uint32_t Run() override
    {
        // The wait also ends on the stop flag. Then nothing is exported and the dialog is only
        // closed, so that its modal loop does not wait for a worker that has finished.
        if (m_ready.Wait(GetStopFlag()))
            m_written = m_manager.Run() == 1;
        else
            m_link->Close();
        return 0;
    }

    // The messages noted so far, taken (UI thread).
    std::vector<std::pair<uint32_t, std::string>> TakeMessages()
    {
        const std::lock_guard lock(m_mutex);
        // Leaves the list empty, so the second ShowMessages call shows just what finishing or
        // discarding has added.
        return std::exchange(m_messages, {});
    }

private:
    void SetTitle(uint32_t textId) override { m_link->SetTitle(App::LoadLocalizedString(textId)); }
    void SetProgress(float percentage) override { m_link->SetProgress(percentage); }
    bool IsStopRequested() const override { return Zelk::Thread::IsStopRequested(); }
    void CloseProgress() override { m_link->Close(); }
    void ShowMessage(uint32_t textId, std::string_view detail) override
    {
        const std::lock_guard lock(m_mutex);
        m_messages.emplace_back(textId, std::string(detail));
    }
    void ShowDocument(const std::string& path) override { App::ProcessSpawner().Spawn({"xdg-open", path}); }

    Zelk::ManualResetEvent& m_ready;
    App::DocxWordSink m_sink;
    App::ConvertManager m_manager;
    std::shared_ptr<App::ProgressLink> m_link;
    std::mutex m_mutex;
    std::vector<std::pair<uint32_t, std::string>> m_messages;
    // Has no lock: Run sets it on the worker, and the UI thread touches it only after it has
    // called Stop.
    bool m_written = false;
};

void ShowMessages(WordExportThread& worker, wxWindow* parent)
{
    for (const auto& [textId, detail] : worker.TakeMessages()) {
        wxString text = App::ToWxString(App::LoadLocalizedString(textId));
        if (!detail.empty())
            text += "\n\n" + wxString::FromUTF8(detail);
        // A message with a detail appears as an error with the detail below a blank line, one
        // without as a warning.
        wxMessageBox(text, "Zelk PDF", wxOK | (detail.empty() ? wxICON_WARNING : wxICON_ERROR), parent);
    }
}

} // namespace

bool ExportToWord(Zelk::Document& document, const std::string& path, wxWindow* parent)
{
    Zelk::ManualResetEvent ready;
    WordExportThread worker(document, path, ready);
    {
        // The inner scope destroys the dialog before the message boxes open over the parent.
        App::ProgressDialog dialog(&worker, &ready, true, parent);
        dialog.SetEscapeStops(true);
        dialog.SetTitle(App::ToWxString(App::LoadLocalizedString(App::kConvertTitleText)));
        worker.Connect(dialog.GetLink());
        if (!worker.Start())
            return false;
        dialog.ShowModal();
    }
    worker.Stop();
    ShowMessages(worker, parent);
    if (worker.GetManager().IsStopped()) {
        const int answer =
            wxMessageBox(App::ToWxString(App::LoadLocalizedString(App::kConvertKeepQuestionText)), "Zelk PDF",
                         wxYES_NO | wxICON_QUESTION, parent);
        // Finish decides anew whether a file was written; Discard leaves the flag as Run set it.
        if (answer == wxYES)
            worker.SetWritten(worker.GetManager().Finish());
        else
            worker.GetManager().Discard();
        ShowMessages(worker, parent);
    }
    return worker.IsWritten();
}

} // namespace Zelk::Gui
