#pragma once

// AttachmentFilesDialog: the panel of the attachments bar. Until the attachments pane proper
// comes it lists the names of the bound document's embedded files. The main frame owns it (as a
// child window of the bar); the document and the permission gate are borrowed until ClearFiles.
#include <wx/listbox.h>
#include <wx/panel.h>

#include <string>
#include <vector>

#include "app/commands/core/services/SidePanes.h"
#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::Gui {

class AttachmentFilesDialog final : public wxPanel,
                                    public App::DialogFontUpdater,
                                    public App::AttachmentFilesDialog
{
public:
    explicit AttachmentFilesDialog(wxWindow* parent);

    void SetDocument(App::PDFDocument* document) override { m_document = document; }
    bool Reload() override;
    void SetPermissionGate(App::PermissionGate* gate) override { m_gate = gate; }
    void ClearFiles() override;
    void UpdateFonts() override { ApplyFonts(*this); }

    App::PDFDocument* GetDocument() const { return m_document; }
    App::PermissionGate* GetPermissionGate() const { return m_gate; }
    // The names the list shows, in order (UTF-8).
    std::vector<std::string> GetFileNames() const;
    wxListBox* GetList() const { return m_list; }

private:
    wxListBox* m_list;
    App::PDFDocument* m_document = nullptr;
    App::PermissionGate* m_gate = nullptr;
};

} // namespace Zelk::Gui
