#include "app/operations/OpenManager.h"

#include <wx/app.h>
#include <wx/filedlg.h>

#include <algorithm>
#include <cctype>

#include "app/commands/core/services/FileCommandServices.h"
#include "app/shell/PDFEmptyTemplate.h"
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
