#pragma once

// AttachmentFilesDialog: the panel of the attachments bar: Open, Save, Add and Delete in a band
// over the report of the bound document's attachments (name, description, dates and size). The
// rows, sorting, button states and edits are the AttachmentsModel's; this panel shows them and
// asks the user (folders, files, the description typed into its cell). The main frame owns it (as
// a child window of the bar); the document and the permission gate are borrowed until ClearFiles.
#include <wx/button.h>
#include <wx/panel.h>

#include <functional>
#include <string>
#include <vector>

#include "app/commands/core/services/SidePanes.h"
#include "app/panes/core/AttachmentsModel.h"
#include "app/shell/controls/ReportControl.h"
#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk {
class UndoHistory;
}

namespace Zelk::Gui {

// The description's field over its cell.
class CAttachments_Edit final : public wxTextCtrl
{
public:
    explicit CAttachments_Edit(wxWindow* parent);
};

// The report of the attachments: its description cells are edited in a CAttachments_Edit.
class CAttachments_Report_Control final : public App::ReportControl
{
public:
    CAttachments_Report_Control(wxWindow* parent, wxWindowID id);

protected:
    wxTextCtrl* MakeCellEditor(wxWindow* parent, int column) override;
};

class AttachmentFilesDialog final : public wxPanel,
                                    public App::DialogFontUpdater,
                                    public App::AttachmentFilesDialog
{
public:
    enum ControlId : int
    {
        kOpen = 1601,
        kSave = 1602,
        kAdd = 1603,
        kDelete = 1604,
        kReport = 1607,
    };
    static constexpr int kBandHeight = 27;

    explicit AttachmentFilesDialog(wxWindow* parent);
    ~AttachmentFilesDialog() override;

    void SetDocument(App::PDFDocument* document) override;
    // Fills the report from the document; whether it has at least one attachment.
    bool Refresh() override;
    bool Reload() { return Refresh(); }
    void SetPermissionGate(App::PermissionGate* gate) override;
    void ClearFiles() override;
    void RefreshDocument(App::PDFDocument* document) override;
    void UpdateFonts() override;

    // The buttons' commands, on the selected rows in selection order.
    void OpenSelected();
    void SaveSelected();
    void AddFiles();
    void DeleteSelected();
    // Starts editing the description of the report's row.
    void EditDescription(long row);

    // Where Add asks for files and Save for a folder (tests answer them); empty answers are a
    // cancel. Null restores the toolkit's dialogs.
    using FilesChooser = std::function<std::vector<std::string>()>;
    using FolderChooser = std::function<std::string()>;
    static void SetChoosers(FilesChooser files, FolderChooser folder);

    App::PDFDocument* GetDocument() const { return m_document; }
    App::PermissionGate* GetPermissionGate() const { return m_gate; }
    const App::AttachmentsModel& GetModel() const { return m_model; }
    // The names the report shows, in order (UTF-8).
    std::vector<std::string> GetFileNames() const;
    // The cell texts of a shown row.
    std::string GetCell(long row, int column) const;
    CAttachments_Report_Control* GetList() const { return m_list; }
    wxButton* GetButton(int id) const;

private:
    void SetTexts();
    void AutoSizeColumns();
    void LayoutBand();
    void UpdateButtons();
    void FillRows();
    void RememberSelection();
    // The model's row indexes of the selected report rows, in selection order.
    std::vector<int32_t> SelectedIndexes() const;
    Zelk::UndoHistory* GetHistory() const;
    // After an edit: the rows again, the document modified, Save refreshed.
    void AfterEdit();

    App::AttachmentsModel m_model;
    wxButton* m_open;
    wxButton* m_save;
    wxButton* m_add;
    wxButton* m_delete;
    CAttachments_Report_Control* m_list;
    App::PDFDocument* m_document = nullptr;
    App::PermissionGate* m_gate = nullptr;
    long m_lastIndex = -1;
    // The keys selected before the rows are read again.
    std::vector<CUString> m_selectedKeys;
};

} // namespace Zelk::Gui
