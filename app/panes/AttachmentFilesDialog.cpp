#include "app/panes/AttachmentFilesDialog.h"

#include <wx/sizer.h>

#include "app/commands/core/services/PDFDocument.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/EmbeddedFilesManager.h"

namespace Zelk::Gui {

AttachmentFilesDialog::AttachmentFilesDialog(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
}

bool AttachmentFilesDialog::Reload()
{
    m_list->Clear();
    if (!m_document || !m_document->IsLoaded() || !m_document->GetEngineDocument())
        return false;
    const EmbeddedFilesManager* files = m_document->GetEngineDocument()->GetEmbeddedFilesManager();
    if (!files)
        return false;
    for (const CUString& name : files->GetFiles())
        m_list->Append(wxString::FromUTF8(name.ToUtf8()));
    return m_list->GetCount() > 0;
}

void AttachmentFilesDialog::ClearFiles()
{
    // The document and its view may be going: nothing of theirs is kept.
    m_list->Clear();
    m_document = nullptr;
    m_gate = nullptr;
}

std::vector<std::string> AttachmentFilesDialog::GetFileNames() const
{
    std::vector<std::string> names;
    for (const wxString& name : m_list->GetStrings())
        names.push_back(name.utf8_string());
    return names;
}

} // namespace Zelk::Gui
