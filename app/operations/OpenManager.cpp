#include "app/operations/OpenManager.h"

#include <wx/app.h>
#include <wx/filedlg.h>

#include <algorithm>
#include <atomic>
#include <cctype>

#include "app/commands/core/services/FileCommandServices.h"
#include "app/shell/PDFEmptyTemplate.h"
#include "app/shell/dialogs/ProgressDialog.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/base/Thread.h"
#include "engine/objects/startup/PDFZelk.h"

namespace Zelk::Gui {

namespace {

// The four kinds of file the open dialog offers, as the toolkit's filter text.
constexpr const char* kOpenFilter = "Portable Document Format|*.pdf;*.PDF|"
                                    "Word Document|*.doc;*.docx|"
                                    "Excel Workbook|*.xls;*.xlsx|"
                                    "PowerPoint Presentation|*.ppt;*.pptx";

// The dialog's filter: the caller's double-NUL list in the toolkit's form, else the default.
wxString Wildcard(std::u16string_view filter)
{
    const std::u16string wildcard = App::FilterToWildcard(filter);
    return wildcard.empty() ? wxString(kOpenFilter) : wxString::FromUTF8(CUString(wildcard).ToUtf8());
}

// The worker of a conversion under the progress dialog: it waits for the dialog, converts, and
// closes the dialog; Stop on the dialog sets the flag the conversion watches and joins it.
class ConversionThread final : public Thread
{
public:
    ConversionThread(const App::OpenManagerCore::ConversionWork& work, ManualResetEvent& ready)
        : m_work(work), m_ready(ready)
    {
    }
    ~ConversionThread() override { Stop(); }
    void SetLink(std::shared_ptr<App::ProgressLink> link) { m_link = std::move(link); }
    bool Converted() const { return m_converted.load(); }

    uint32_t Run() override
    {
        if (m_ready.Wait(GetStopFlag()))
            m_converted = m_work(*GetStopFlag());
        m_link->Close();
        return 0;
    }

private:
    const App::OpenManagerCore::ConversionWork& m_work;
    ManualResetEvent& m_ready;
    std::shared_ptr<App::ProgressLink> m_link;
    std::atomic<bool> m_converted{false};
};

bool ConvertUnderProgress(const std::string& fileName, const App::OpenManagerCore::ConversionWork& work)
{
    ManualResetEvent ready;
    ConversionThread thread(work, ready);
    App::ProgressDialog dialog(&thread, &ready, true, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    dialog.SetEscapeStops(true);
    dialog.SetTitle(wxString::FromUTF8(fileName));
    thread.SetLink(dialog.GetLink());
    if (!thread.Start())
        return false;
    dialog.ShowModal();
    // The dialog ends on the conversion's end or on a stop that has joined it.
    thread.Stop();
    return thread.Converted();
}

} // namespace

bool HasPdfExtension(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return false;
    std::string extension(path.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == "pdf";
}

OpenManager::OpenManager(PDFEmptyTemplate* emptyTemplate)
    : m_template(emptyTemplate),
      m_core(
          [this](const std::string& path) { return m_template && m_template->OpenDocumentFile(path, true); },
          m_prompter)
{
    m_core.SetConversionRunner(&ConvertUnderProgress);
}

bool OpenManager::IsPdfFile(std::string_view path) const
{
    return path.empty() || (m_core.GetFileKind(path) && m_core.GetKind() == App::kFilePdf);
}

bool OpenManager::Open(std::string_view path, std::u16string_view filter)
{
    std::string chosen(path);
    if (chosen.empty()) {
        wxString folder;
        if (!m_dialogShown) {
            try {
                folder = wxString::FromUTF8(PDFZelk::GetDocumentsDirectory().ToUtf8());
            } catch (const std::exception&) {
                // No documents folder: the dialog starts where the toolkit chooses.
            }
        }
        wxFileDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, wxFileSelectorPromptStr, folder,
                            wxEmptyString, Wildcard(filter), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        m_dialogShown = true;
        if (dialog.ShowModal() != wxID_OK)
            return false;
        chosen = dialog.GetPath().utf8_string();
    }
    return m_core.OpenPath(chosen);
}

} // namespace Zelk::Gui
