#pragma once

// AttachmentsModel: what the attachments pane shows and does, without a window. It reads the rows
// of a document's attachments (name, description, dates and size), sorts them by a column, says
// which buttons are enabled, and performs Open, Save, Add, Delete and the description edit on the
// document. The document, its history and its permission gate are borrowed.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/objects/base/UString.h"

namespace Zelk {
class Document;
class UndoHistory;
} // namespace Zelk

namespace Zelk::App {

class PermissionGate;
class Spawner;
class UserPrompter;

// The times and size of a disk file: creation (birth time where the file system keeps it, else
// last change), last write, in seconds since 1970, and the size in bytes.
struct FileTimes
{
    int64_t created = 0;
    int64_t modified = 0;
    int64_t size = 0;
};
// False when the file cannot be read.
bool GetFileTimes(const std::string& path, FileTimes& times);

enum AttachmentColumn : int32_t
{
    kColumnIndex = 0,
    kColumnName,
    kColumnDescription,
    kColumnCreated,
    kColumnModified,
    kColumnSize,
    kColumnCount
};

struct AttachmentRow
{
    // The row's place in the keys as read; stays the link to its key whatever the order.
    int32_t index = 0;
    CUString key;
    // UTF-8 cells.
    std::string name;
    std::string tooltip;
    std::string description;
    std::optional<int64_t> created;
    std::optional<int64_t> modified;
    int64_t size = 0;

    // The text of the column's cell.
    std::string Cell(int32_t column) const;
};

struct AttachmentButtons
{
    bool open = false;
    bool save = false;
    bool add = false;
    bool remove = false;
};

// What the pane's Open does with the desktop and the program.
struct AttachmentOpener
{
    Spawner& spawner;
    UserPrompter& prompter;
    // Opens a PDF file (UTF-8 path) in the program as a document.
    std::function<void(const std::string&)> openPdf;
};

class AttachmentsModel
{
public:
    // A date as the rows show it: "Wed Dec/03/2025 03:49 PM" in local time, English names.
    static std::string FormatDate(int64_t time);
    // The size in whole KB: bytes / 1000 above 1000 bytes, else 1.
    static std::string FormatSize(int64_t bytes);
    // The caption of a visible column in the current language ("Size (KB)", "Created", ...).
    static std::u16string ColumnCaption(int32_t column);

    // Reads the document's attachments in key order; null (or a document without any) leaves no
    // row. The path is the document's file, against which references are resolved.
    void Load(Document* document, const std::string& documentPath);
    // No rows, no document, no selection.
    void Clear();

    const std::vector<AttachmentRow>& GetRows() const { return m_rows; }
    const std::vector<CUString>& GetKeys() const { return m_keys; }
    Document* GetDocument() const { return m_document; }

    // Sorts by the column; the same column again reverses the order. Dates by time and sizes by
    // number.
    void SortBy(int32_t column);
    int32_t GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_ascending; }

    // The buttons' states: Add with a document and a gate, the others with a selected row; with
    // the operation refused, a button stays enabled while its refusal message is still shown.
    AttachmentButtons GetButtons(bool hasSelection, PermissionGate* gate) const;

    // The edits, on the rows' indexes (GetRows()[i].index). Each asks the gate for the operation
    // first (showing its refusal) and does nothing without a gate or when refused; whether the
    // document changed. Add and Delete push one step to the history; Add pushes it even when no
    // file could be added.
    bool AddFiles(const std::vector<std::string>& paths, UndoHistory& history, PermissionGate* gate);
    bool DeleteFiles(const std::vector<int32_t>& indexes, UndoHistory& history, PermissionGate* gate);
    // Writes the whole text as the description of the row's attachment; not recorded in the history.
    bool SetDescription(int32_t index, const std::string& text, PermissionGate* gate);
    // Writes each row's file into the folder under its safe name, never overwriting; the paths
    // written (UTF-8). Nothing when the gate refuses.
    std::vector<std::string> SaveFiles(const std::vector<int32_t>& indexes, const std::string& folder,
                                       PermissionGate* gate) const;
    // Opens the row's attachment: a PDF in the program; a file that would start a program is
    // refused with a warning; anything else after the user's Yes through the desktop's opener,
    // from a copy in the document's private folder. Whether something was opened.
    bool Open(int32_t index, AttachmentOpener& opener) const;

private:
    Document* m_document = nullptr;
    std::string m_documentPath;
    std::vector<CUString> m_keys;
    std::vector<AttachmentRow> m_rows;
    int32_t m_sortColumn = -1;
    bool m_ascending = true;
};

} // namespace Zelk::App
