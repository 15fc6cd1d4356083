/*
 * Shows a document's attachments in a report list under a band of four buttons, and lets the user
 * open, save, add, delete and describe them. The work is done by m_model; the pane turns selected
 * rows into the model's attachment indexes, passes them on and fills the list again from the
 * model's rows. Each row's item data holds that index, since sorting makes row numbers differ from
 * it. Adding and deleting end in AfterEdit, which reloads the list and marks the document
 * modified. SetDocument only switches the document and empties the list, so a Refresh must follow
 * to show its attachments.
 */
#include "app/panes/AttachmentFilesDialog.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

#include <algorithm>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/operations/ViewActions.h"
#include "app/operations/core/Spawner.h"
#include "app/panes/PanesReadyFile.h"
#include "app/shell/Application.h"
#include "app/shell/PDFEmptyTemplate.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"
#include "app/view/DocumentView.h"
#include "engine/document/document/Zelk_Document.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kSaveCommandId = 57603;
// The buttons' captions: Open, Save, Add, Delete.
constexpr uint32_t kButtonTexts[] = {219, 220, 221, 222};
// Least widths in dialog units, by column. Column 0 carries the index cell and is kept at width 0,
// which is why the loops over captions and widths start at 1.
constexpr int kColumnWidths[] = {0, 90, 50, 50, 50, 20};

wxString UIText(uint32_t id)
{
    return App::ToWxString(App::LoadLocalizedString(id));
}

// One chooser shared by all panes, created on first use. While it is empty, AddFiles shows the
// real file dialog.
AttachmentFilesDialog::FilesChooser& FilesChooserSlot()
{
    static AttachmentFilesDialog::FilesChooser chooser;
    return chooser;
}

AttachmentFilesDialog::FolderChooser& FolderChooserSlot()
{
    static AttachmentFilesDialog::FolderChooser chooser;
    return chooser;
}

} // namespace

// wxTE_PROCESS_ENTER makes the Enter key arrive as a text event of this control instead of going
// to default button handling.
CAttachments_Edit::CAttachments_Edit(wxWindow* parent)
    : wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER)
{
}

CAttachments_Report_Control::CAttachments_Report_Control(wxWindow* parent, wxWindowID id)
    : App::ReportControl(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN)
{
}

wxTextCtrl* CAttachments_Report_Control::MakeCellEditor(wxWindow* parent, int)
{
    return new CAttachments_Edit(parent);
}

AttachmentFilesDialog::AttachmentFilesDialog(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    m_open = new wxButton(this, kOpen, wxString());
    m_save = new wxButton(this, kSave, wxString());
    m_add = new wxButton(this, kAdd, wxString());
    m_delete = new wxButton(this, kDelete, wxString());
    m_list = new CAttachments_Report_Control(this, kReport);
    for (int column = 0; column < App::kColumnCount; ++column)
        m_list->AppendColumn(wxString(),
                             column == App::kColumnSize ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                             column == 0 ? 0 : FromDIP(kColumnWidths[column] * 2));
    SetTexts();

    m_open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenSelected(); });
    m_save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SaveSelected(); });
    m_add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddFiles(); });
    m_delete->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteSelected(); });
    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { UpdateButtons(); });
    m_list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { UpdateButtons(); });
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OpenSelected(); });
    // The open edit is ended and the selection stored as keys before the sort, because FillRows
    // deletes the rows and selects again by key. The keys are dropped afterwards so that a later
    // fill cannot use old ones.
    m_list->SetHeaderClickHandler([this](int column) {
        if (column <= 0)
            return;
        m_list->EndSubItemEdit(true);
        RememberSelection();
        m_model.SortBy(column);
        FillRows();
        m_selectedKeys.clear();
    });
    m_list->SetCellTooltips([this](long row, int column) {
        if (column != App::kColumnName)
            return wxString();
        // The row number says nothing about the attachment once the list is sorted, so the row is
        // found by the index in its item data.
        const auto index = static_cast<size_t>(m_list->GetItemData(row));
        for (const App::AttachmentRow& shown : m_model.GetRows())
            if (static_cast<size_t>(shown.index) == index)
                return wxString::FromUTF8(shown.tooltip);
        return wxString();
    });
    // A click in a description cell edits that row's description, empty or not.
    if (wxWindow* rows = m_list->GetTargetWindow()) {
        rows->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
            // Skip lets the list handle the click as well, so the row is still selected.
            event.Skip();
            long row = -1;
            int column = -1;
            if (m_list->HitCell(event.GetPosition(), row, column) && column == App::kColumnDescription) {
                const long clicked = row;
                // The editor opens after the mouse event has been dealt with, so the list's own
                // click handling does not run with the editor already open.
                CallAfter([this, clicked] { EditDescription(clicked); });
            }
        });
    }
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        LayoutBand();
        event.Skip();
    });
    if (IsPanesReadyFileWanted()) {
        // The callback captures this, so the destructor must remove it under the same key. A
        // visible row 0 at screen position 100, 200, sized 300 by 20, with the cells "a.txt" and
        // "1 KB", gives "att 0 100 200 300 20 a.txt|1 KB".
        AddReadyLines(this, [this] {
            std::string lines;
            wxRect shown = m_list->GetTargetWindow() ? m_list->GetTargetWindow()->GetScreenRect() : wxRect();
            for (long row = 0; row < m_list->GetItemCount(); ++row) {
                wxRect rect;
                if (!m_list->GetItemRect(row, rect))
                    continue;
                // The item's rectangle is the report's, header included.
                const wxPoint at = m_list->ClientToScreen(rect.GetPosition());
                // Rows scrolled out above or below the visible area are left out, as their
                // rectangles would point outside the list.
                if (at.y + rect.height <= shown.y || at.y >= shown.GetBottom())
                    continue;
                lines += "att " + std::to_string(row) + " " + std::to_string(at.x) + " " +
                         std::to_string(at.y) + " " + std::to_string(rect.width) + " " +
                         std::to_string(rect.height) + " " + GetCell(row, App::kColumnName) + "|" +
                         GetCell(row, App::kColumnSize) + "\n";
            }
            for (int id : {kOpen, kSave, kAdd, kDelete})
                lines += DescribeReadyButton(GetButton(id));
            return lines;
        });
    }
    UpdateButtons();
    LayoutBand();
}

AttachmentFilesDialog::~AttachmentFilesDialog()
{
    RemoveReadyLines(this);
}

// Replaces the choosers for all panes; passing empty functions brings the real dialogs back.
void AttachmentFilesDialog::SetChoosers(FilesChooser files, FolderChooser folder)
{
    FilesChooserSlot() = std::move(files);
    FolderChooserSlot() = std::move(folder);
}

void AttachmentFilesDialog::SetTexts()
{
    wxButton* buttons[] = {m_open, m_save, m_add, m_delete};
    for (size_t i = 0; i < 4; ++i)
        buttons[i]->SetLabel(UIText(kButtonTexts[i]));
    for (int column = 1; column < App::kColumnCount; ++column) {
        wxListItem item;
        item.SetMask(wxLIST_MASK_TEXT);
        item.SetText(App::ToWxString(App::AttachmentsModel::ColumnCaption(column)));
        m_list->SetColumn(column, item);
    }
    // The columns widen to their captions and cells, never narrower than their own widths.
    AutoSizeColumns();
}

// wxWidgets can fit a column to its cells or to its caption, so with rows present both are
// applied, measured, and the larger is kept. With cells needing 200 pixels, a caption needing 70
// and a least width of 180, the column gets 200; with cells needing 100 it gets 180. An empty list
// is measured by its captions alone.
void AttachmentFilesDialog::AutoSizeColumns()
{
    for (int column = 1; column < App::kColumnCount; ++column) {
        const int least = ConvertDialogToPixels(wxSize(kColumnWidths[column], 0)).x;
        m_list->SetColumnWidth(column,
                               m_list->GetItemCount() > 0 ? wxLIST_AUTOSIZE : wxLIST_AUTOSIZE_USEHEADER);
        int width = m_list->GetColumnWidth(column);
        if (m_list->GetItemCount() > 0) {
            m_list->SetColumnWidth(column, wxLIST_AUTOSIZE_USEHEADER);
            width = std::max(width, m_list->GetColumnWidth(column));
        }
        m_list->SetColumnWidth(column, std::max(width, least));
    }
}

void AttachmentFilesDialog::UpdateFonts()
{
    SetTexts();
    ApplyFonts(*this);
    LayoutBand();
    // The qualified name calls wxWindow's own repaint, bypassing any override in the report
    // control.
    m_list->wxWindow::Refresh();
}

// Places the buttons from left to right with gaps of 4 pixels, centred vertically in the band:
// buttons 90 pixels wide start at 4, 98, 192 and 286. The list takes the rest, and its height
// stops at 0 when the pane is lower than the band.
void AttachmentFilesDialog::LayoutBand()
{
    const wxSize client = GetClientSize();
    const wxSize button = ConvertDialogToPixels(wxSize(60, 14));
    const int top = std::max(0, (kBandHeight - button.y) / 2);
    int x = 4;
    for (wxButton* shown : {m_open, m_save, m_add, m_delete}) {
        shown->SetSize(x, top, button.x, button.y);
        x += button.x + 4;
    }
    m_list->SetSize(0, kBandHeight, client.x, std::max(0, client.y - kBandHeight));
}

// The model decides from the selection and the permission gate which buttons work. The ready
// section describes the buttons, so it is published again after each change here.
void AttachmentFilesDialog::UpdateButtons()
{
    const App::AttachmentButtons buttons = m_model.GetButtons(m_list->GetSelectedItemCount() > 0, m_gate);
    m_open->Enable(buttons.open);
    m_save->Enable(buttons.save);
    m_add->Enable(buttons.add);
    m_delete->Enable(buttons.remove);
    if (IsPanesReadyFileWanted())
        PublishPanesReadySection();
}

// Rebuilds the list in the model's row order. Callers that want the selection kept must fill
// m_selectedKeys first, since deleting the rows loses it.
void AttachmentFilesDialog::FillRows()
{
    m_list->EndSubItemEdit(true);
    m_list->DeleteAllItems();
    long row = 0;
    for (const App::AttachmentRow& shown : m_model.GetRows()) {
        // The attachments that were selected stay selected.
        const bool selected =
            std::find(m_selectedKeys.begin(), m_selectedKeys.end(), shown.key) != m_selectedKeys.end();
        m_list->InsertItem(row, wxString::FromUTF8(shown.Cell(App::kColumnIndex)));
        for (int column = 1; column < App::kColumnCount; ++column)
            m_list->SetItem(row, column, wxString::FromUTF8(shown.Cell(column)));
        // Everything that acts on a row reads this value back, so it must be the attachment's
        // index and not the row number.
        m_list->SetItemData(row, shown.index);
        if (selected)
            m_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
        ++row;
    }
    AutoSizeColumns();
    // Needed even when no row is selected again, because the buttons may still reflect the
    // selection that was just deleted.
    UpdateButtons();
}

// Reloads the attachments from the document and tells whether there are any. It hides wxWindow's
// Refresh, so an unqualified call on this pane reloads instead of just repainting.
bool AttachmentFilesDialog::Refresh()
{
    m_list->EndSubItemEdit(true);
    // Must come before Load: the rows' indexes refer to the keys the model holds now, and after
    // loading the same index may mean another attachment.
    RememberSelection();
    // A document that is missing or not loaded gives the model a null engine.
    Zelk::Document* engine = m_document && m_document->IsLoaded() ? m_document->GetEngineDocument() : nullptr;
    m_model.Load(engine, m_document ? m_document->GetPathName() : std::string());
    FillRows();
    m_selectedKeys.clear();
    return !m_model.GetRows().empty();
}

// Stores the selection as keys, which can be matched again after sorting or reloading. An index
// with no key in the model is skipped.
void AttachmentFilesDialog::RememberSelection()
{
    m_selectedKeys.clear();
    for (int32_t index : SelectedIndexes())
        if (index >= 0 && static_cast<size_t>(index) < m_model.GetKeys().size())
            m_selectedKeys.push_back(m_model.GetKeys()[static_cast<size_t>(index)]);
}

void AttachmentFilesDialog::SetDocument(App::PDFDocument* document)
{
    if (document != m_document) {
        // An edit still open belongs to the old document, so it is ended without keeping its text,
        // and before m_document changes, because the edit's handler uses that pointer.
        m_list->EndSubItemEdit(false);
        m_list->DeleteAllItems();
        m_model.Clear();
    }
    m_document = document;
}

// A change in a document other than the one shown here is ignored.
void AttachmentFilesDialog::RefreshDocument(App::PDFDocument* document)
{
    if (document && document == m_document)
        Refresh();
}

// The gate is kept as a plain pointer until it is replaced or ClearFiles drops it, so it has to
// live that long.
void AttachmentFilesDialog::SetPermissionGate(App::PermissionGate* gate)
{
    m_gate = gate;
    UpdateButtons();
}

void AttachmentFilesDialog::ClearFiles()
{
    // The document and its view may be going: nothing of theirs is kept.
    m_list->EndSubItemEdit(false);
    m_list->DeleteAllItems();
    m_model.Clear();
    m_document = nullptr;
    m_gate = nullptr;
    m_lastIndex = -1;
    m_open->Disable();
    m_save->Disable();
    m_delete->Disable();
    if (IsPanesReadyFileWanted())
        PublishPanesReadySection();
}

// Gives attachment indexes, not row numbers, in the order the rows are shown: if sorting put
// attachment 2 in row 0, selecting that row gives 2.
std::vector<int32_t> AttachmentFilesDialog::SelectedIndexes() const
{
    std::vector<int32_t> indexes;
    for (long row = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); row >= 0;
         row = m_list->GetNextItem(row, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        indexes.push_back(static_cast<int32_t>(m_list->GetItemData(row)));
    return indexes;
}

// Null without a document, or when its first view is not a DocumentView. Adding and deleting do
// nothing then, as the model needs a history to work with.
Zelk::UndoHistory* AttachmentFilesDialog::GetHistory() const
{
    auto* view = m_document ? dynamic_cast<DocumentView*>(m_document->GetFirstView()) : nullptr;
    return view ? view->GetAnnotationHost().GetEditRecord() : nullptr;
}

void AttachmentFilesDialog::AfterEdit()
{
    Refresh();
    // The flag is set before the command is refreshed, so that the refresh already finds the
    // document modified.
    if (m_document)
        m_document->SetModifiedFlag(true);
    App::ActionStore::Instance().Refresh(kSaveCommandId);
}

void AttachmentFilesDialog::OpenSelected()
{
    if (!m_document)
        return;
    // The spawner and prompter live on the stack, so the opener may be used only within this call.
    App::ProcessSpawner spawner;
    MessageBoxPrompter prompter;
    App::AttachmentOpener opener{spawner, prompter, [](const std::string& path) {
                                     if (Application* application = GetGuiApplication())
                                         application->GetEmptyTemplate()->OpenDocumentFile(path, true);
                                 }};
    // The selection is read once, before the first attachment opens, so what opening does to the
    // list cannot change which ones follow.
    for (int32_t index : SelectedIndexes())
        m_model.Open(index, opener);
}

void AttachmentFilesDialog::SaveSelected()
{
    const std::vector<int32_t> indexes = SelectedIndexes();
    if (!m_document || indexes.empty())
        return;
    std::string folder;
    // An empty folder stands for a cancelled choice, from the chooser as well as from the dialog,
    // and nothing is saved.
    if (FolderChooserSlot()) {
        folder = FolderChooserSlot()();
    } else {
        wxDirDialog dialog(this, "Browse Title");
        if (dialog.ShowModal() == wxID_OK)
            folder = dialog.GetPath().utf8_string();
    }
    if (!folder.empty())
        m_model.SaveFiles(indexes, folder, m_gate);
    UpdateButtons();
}

void AttachmentFilesDialog::AddFiles()
{
    Zelk::UndoHistory* history = GetHistory();
    if (!m_document || !m_gate || !history)
        return;
    std::vector<std::string> paths;
    if (FilesChooserSlot()) {
        paths = FilesChooserSlot()();
    } else {
        wxFileDialog dialog(this, wxFileSelectorPromptStr, wxString(), wxString(), "All Files (*.*)|*.*",
                            wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() != wxID_OK)
            return;
        wxArrayString chosen;
        // With wxFD_MULTIPLE the choice has to be read through GetPaths, as GetPath serves single
        // selection only.
        dialog.GetPaths(chosen);
        for (const wxString& path : chosen)
            paths.push_back(path.utf8_string());
    }
    if (paths.empty())
        return;
    // Only a change the model reports reloads the list and marks the document modified; otherwise
    // just the buttons are brought up to date.
    if (m_model.AddFiles(paths, *history, m_gate))
        AfterEdit();
    else
        UpdateButtons();
}

void AttachmentFilesDialog::DeleteSelected()
{
    Zelk::UndoHistory* history = GetHistory();
    // Taken before the model deletes anything, so the indexes still match the attachments the user
    // selected.
    const std::vector<int32_t> indexes = SelectedIndexes();
    if (!m_document || !m_gate || !history || indexes.empty())
        return;
    if (m_model.DeleteFiles(indexes, *history, m_gate))
        AfterEdit();
    else
        UpdateButtons();
}

void AttachmentFilesDialog::EditDescription(long row)
{
    // The click handler defers this call, so the row may have gone by the time it runs.
    if (!m_document || row < 0 || row >= m_list->GetItemCount())
        return;
    m_lastIndex = row;
    const auto index = static_cast<int32_t>(m_list->GetItemData(row));
    m_list->EditSubItem(row, App::kColumnDescription,
                        [this, index](long, int, const wxString& text, bool keep) {
                            if (!keep)
                                return;
                            const std::string written = text.utf8_string();
                            // Unchanged text ends here, so that opening and closing the editor
                            // does not mark the document modified.
                            for (const App::AttachmentRow& shown : m_model.GetRows())
                                if (shown.index == index && shown.description == written)
                                    return;
                            if (m_model.SetDescription(index, written, m_gate) && m_document) {
                                m_document->SetModifiedFlag(true);
                                App::ActionStore::Instance().Refresh(kSaveCommandId);
                            }
                            // The cell shows what the document holds.
                            CallAfter([this] { Refresh(); });
                        });
}

// The names come in the order shown, so they follow the current sorting.
std::vector<std::string> AttachmentFilesDialog::GetFileNames() const
{
    std::vector<std::string> names;
    for (long row = 0; row < m_list->GetItemCount(); ++row)
        names.push_back(GetCell(row, App::kColumnName));
    return names;
}

std::string AttachmentFilesDialog::GetCell(long row, int column) const
{
    return m_list->GetItemText(row, column).utf8_string();
}

// Null for an id that is not one of the four buttons.
wxButton* AttachmentFilesDialog::GetButton(int id) const
{
    switch (id) {
    case kOpen:
        return m_open;
    case kSave:
        return m_save;
    case kAdd:
        return m_add;
    case kDelete:
        return m_delete;
    default:
        return nullptr;
    }
}

} // namespace Zelk::Gui
