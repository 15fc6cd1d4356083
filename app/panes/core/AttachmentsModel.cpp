/*
 * Lists a document's attached files as rows for display and carries out the user's work on them:
 * adding, deleting, describing, saving and opening. Load() takes the keys from the document's file
 * manager and makes a row for each file it finds. A row's index is its place in m_keys, not in
 * m_rows, so sorting the rows leaves it valid, and the methods that take indexes expect that
 * number. Adding and deleting go through undo actions and leave the rows as they are, so the list
 * needs another Load() to show the result.
 */
#include "app/panes/core/AttachmentsModel.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

#include "app/commands/core/services/LaunchRules.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/operations/core/Spawner.h"
#include "app/operations/core/UserPrompter.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/EmbeddedFile.h"
#include "engine/document/navigation/EmbeddedFilesManager.h"
#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/editing/undo/EmbeddedFileAction.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/UndoHistory.h"

namespace fs = std::filesystem;

namespace Zelk::App {

namespace {

constexpr uint32_t kNameCaption = 14;
constexpr uint32_t kSizeCaption = 15;
constexpr uint32_t kDescriptionCaption = 218;
constexpr uint32_t kCreatedCaption = 4855;
constexpr uint32_t kModifiedCaption = 1610;
constexpr auto kModifyAttachments = PermissionOperation::ModifyAttachments;

// A PDF date as seconds since 1970: its fields are local to its own time zone.
int64_t TimeOf(const PDFDate& date)
{
    std::tm fields{};
    // std::tm counts years from 1900 and months from 0, so March 2024 becomes 124 and 2. A date
    // with month or day 0 falls back to January or the 1st.
    fields.tm_year = date.year - 1900;
    fields.tm_mon = std::max(0, date.month - 1);
    fields.tm_mday = std::max(1, date.day);
    fields.tm_hour = date.hour;
    fields.tm_min = date.minute;
    fields.tm_sec = date.second;
    // timegm() reads the fields as UTC, so the zone's offset is taken off afterwards: 12:00 at +2
    // loses 7200 seconds and becomes 10:00 UTC.
    return static_cast<int64_t>(timegm(&fields)) - static_cast<int64_t>(date.timeZoneHours) * 3600;
}

std::string Utf8(const CUString& text)
{
    return text.ToUtf8();
}

// The operation is allowed, or refused after the gate's prompt.
bool Allowed(PermissionGate* gate)
{
    return gate && gate->IsAllowed(kModifyAttachments, true);
}

} // namespace

// Fills times only on success; on failure the caller's values stay untouched.
bool GetFileTimes(const std::string& path, FileTimes& times)
{
    struct statx info
    {
    };
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return false;
    // statx() needs no read permission on the file itself, so this separate check turns away files
    // whose content could not be read.
    if (access(path.c_str(), R_OK) != 0)
        return false;
    // Not every file system records a birth time. Without it the time of the last status change
    // stands in.
    times.created = (info.stx_mask & STATX_BTIME) ? info.stx_btime.tv_sec : info.stx_ctime.tv_sec;
    times.modified = info.stx_mtime.tv_sec;
    times.size = static_cast<int64_t>(info.stx_size);
    return true;
}

// Gives the text shown in a column. A missing date and an unknown column both give an empty cell.
std::string AttachmentRow::Cell(int32_t column) const
{
    switch (column) {
    case kColumnIndex:
        return std::to_string(index);
    case kColumnName:
        return name;
    case kColumnDescription:
        return description;
    case kColumnCreated:
        return created ? AttachmentsModel::FormatDate(*created) : std::string();
    case kColumnModified:
        return modified ? AttachmentsModel::FormatDate(*modified) : std::string();
    case kColumnSize:
        return AttachmentsModel::FormatSize(size);
    default:
        return {};
    }
}

// Shows the time in the user's time zone; in UTC, 0 gives "Thu Jan/01/1970 12:00 AM". The result
// is empty if the time cannot be converted or the locale cannot be made.
std::string AttachmentsModel::FormatDate(int64_t time)
{
    const auto seconds = static_cast<time_t>(time);
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return {};
    // English day and month names whatever the user's locale.
    const locale_t english = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    char text[64] = {};
    const size_t length =
        english ? strftime_l(text, sizeof text, "%a %b/%d/%Y %I:%M %p", &local, english) : 0;
    if (english)
        freelocale(english);
    return std::string(text, length);
}

// The integer division does the cutting: 2999 bytes give "2". Anything up to 1000 bytes, 0
// included, gives "1".
std::string AttachmentsModel::FormatSize(int64_t bytes)
{
    // Whole kilobytes, cut rather than rounded.
    const auto kilobytes = static_cast<double>(bytes > 1000 ? bytes / 1000 : 1);
    char text[32];
    std::snprintf(text, sizeof text, "%0.f", kilobytes);
    return text;
}

std::u16string AttachmentsModel::ColumnCaption(int32_t column)
{
    switch (column) {
    case kColumnName:
        return LoadLocalizedString(kNameCaption);
    case kColumnDescription:
        return LoadLocalizedString(kDescriptionCaption);
    case kColumnCreated: {
        const std::u16string created = LoadLocalizedString(kCreatedCaption);
        // Drops the colon and what follows, so a text like "Created:" gives "Created". With no
        // colon, find() returns npos and the text stays whole.
        return created.substr(0, created.find(u':'));
    }
    case kColumnModified:
        return LoadLocalizedString(kModifiedCaption);
    case kColumnSize:
        return LoadLocalizedString(kSizeCaption) + u" (KB)";
    default:
        return u"Index";
    }
}

// Replaces the whole list. With no document or no file manager it stays empty. The document is
// borrowed and must outlive its use here.
void AttachmentsModel::Load(Document* document, const std::string& documentPath)
{
    Clear();
    m_document = document;
    m_documentPath = documentPath;
    EmbeddedFilesManager* files = document ? document->GetEmbeddedFilesManager() : nullptr;
    if (!files)
        return;
    m_keys = files->GetFiles();
    for (size_t i = 0; i < m_keys.size(); ++i) {
        const std::shared_ptr<PDFFileSpecification> specification = files->Find(m_keys[i]);
        // A key without a specification gets no row but keeps its place in m_keys. With three keys
        // and the second one missing, the rows have the indexes 0 and 2.
        if (!specification)
            continue;
        AttachmentRow row;
        row.index = static_cast<int32_t>(i);
        row.key = m_keys[i];
        const CUString name = specification->GetName();
        row.name = name.IsEmpty() ? Utf8(m_keys[i]) : Utf8(name);
        row.description = Utf8(specification->GetDesc());
        const std::shared_ptr<EmbeddedFile> embedded = specification->GetEmbeddedFile();
        // An embedded file shows the path it came from, and any other file its name worked out
        // against the document's path. If that is empty, the row's name serves as the tip.
        CUString source = embedded ? embedded->GetSourcePath()
                                   : specification->GetFileName(CUString::FromUtf8(documentPath));
        row.tooltip = source.IsEmpty() ? row.name : Utf8(source);
        CPDF_File& file = document->GetFile();
        row.size = specification->GetSize(file).value_or(0);
        if (const auto created = specification->GetCreationDate(file))
            row.created = TimeOf(*created);
        if (const auto modified = specification->GetModDate(file))
            row.modified = TimeOf(*modified);
        m_rows.push_back(std::move(row));
    }
    if (m_sortColumn >= 0) {
        // A reload keeps the order the user chose.
        const int32_t column = m_sortColumn;
        const bool ascending = m_ascending;
        // With the column reset, the first SortBy() always sorts ascending. A second call on the
        // same column flips it to descending, which restores the earlier direction.
        m_sortColumn = -1;
        SortBy(column);
        if (!ascending)
            SortBy(column);
    }
}

// Leaves the sort column and direction alone, because Load() calls this first and then sorts by
// them.
void AttachmentsModel::Clear()
{
    m_document = nullptr;
    m_documentPath.clear();
    m_keys.clear();
    m_rows.clear();
}

// The same column again reverses the direction; another column starts ascending.
void AttachmentsModel::SortBy(int32_t column)
{
    m_ascending = column == m_sortColumn ? !m_ascending : true;
    m_sortColumn = column;
    const auto less = [column](const AttachmentRow& a, const AttachmentRow& b) {
        switch (column) {
        case kColumnIndex:
            return a.index < b.index;
        case kColumnCreated:
            // Dates compare as numbers, since their text starts with the weekday. A missing date
            // counts as the smallest value and comes first when ascending.
            return a.created.value_or(INT64_MIN) < b.created.value_or(INT64_MIN);
        case kColumnModified:
            return a.modified.value_or(INT64_MIN) < b.modified.value_or(INT64_MIN);
        case kColumnSize:
            // Compares bytes rather than the text, where "10" would come before "9". Files of 2100
            // and 2900 bytes both show "2" but still sort apart.
            return a.size < b.size;
        default:
            return a.Cell(column) < b.Cell(column);
        }
    };
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const AttachmentRow& a, const AttachmentRow& b) {
        // Descending swaps the arguments instead of negating the result, which keeps the strict
        // ordering std::stable_sort needs. Equal rows stay in their present order either way.
        return m_ascending ? less(a, b) : less(b, a);
    });
}

// Opening needs only a selection in a list that is not empty; saving and removing need the gate's
// consent too, and adding needs the consent but no selection.
AttachmentButtons AttachmentsModel::GetButtons(bool hasSelection, PermissionGate* gate) const
{
    AttachmentButtons buttons;
    const bool mayModify = gate && gate->ShouldPrompt(kModifyAttachments);
    buttons.add = m_document && mayModify;
    const bool selected = m_document && hasSelection && !m_rows.empty();
    buttons.open = selected;
    buttons.save = selected && mayModify;
    buttons.remove = selected && mayModify;
    return buttons;
}

bool AttachmentsModel::AddFiles(const std::vector<std::string>& paths, UndoHistory& history,
                                PermissionGate* gate)
{
    EmbeddedFilesManager* files = m_document ? m_document->GetEmbeddedFilesManager() : nullptr;
    // The gate comes last, so the user sees no prompt when there is nothing to add to.
    if (!files || !Allowed(gate))
        return false;
    auto composite = std::make_unique<MultipleAction>();
    for (const std::string& path : paths) {
        FileTimes times;
        // Only the result matters here: a path that is missing or unreadable is skipped and the
        // others go on.
        if (!GetFileTimes(path, times))
            continue;
        try {
            std::shared_ptr<PDFFileSpecification> specification = files->AddFile(CUString::FromUtf8(path));
            if (!specification)
                continue;
            auto insert =
                std::make_unique<EmbeddedFileAction>(*files, files->MakeUniqueName(), specification);
            // Each insert is done at once, before a unique name is made for the next file. The
            // composite is therefore already carried out when it reaches the history, and one undo
            // step covers all the files.
            insert->Do(m_document);
            composite->Add(std::move(insert));
        } catch (const std::exception&) {
            // A file that cannot be added is skipped.
        }
    }
    const bool added = composite->Count() > 0;
    history.Push(std::move(composite));
    return added;
}

bool AttachmentsModel::DeleteFiles(const std::vector<int32_t>& indexes, UndoHistory& history,
                                   PermissionGate* gate)
{
    EmbeddedFilesManager* files = m_document ? m_document->GetEmbeddedFilesManager() : nullptr;
    if (!files || indexes.empty() || !Allowed(gate))
        return false;
    auto composite = std::make_unique<MultipleAction>();
    // Indexes out of range and keys the manager no longer knows are passed over; if none is left,
    // nothing reaches the history.
    for (const int32_t index : indexes)
        if (index >= 0 && static_cast<size_t>(index) < m_keys.size() && files->Find(m_keys[index]))
            composite->Add(std::make_unique<EmbeddedFileAction>(*files, m_keys[index]));
    if (composite->Count() == 0)
        return false;
    // The history takes ownership in Push(), so the plain pointer is kept to run the action
    // afterwards.
    MultipleAction* performed = composite.get();
    history.Push(std::move(composite));
    performed->Do(m_document);
    return true;
}

bool AttachmentsModel::SetDescription(int32_t index, const std::string& text, PermissionGate* gate)
{
    EmbeddedFilesManager* files = m_document ? m_document->GetEmbeddedFilesManager() : nullptr;
    if (!files || index < 0 || static_cast<size_t>(index) >= m_keys.size())
        return false;
    const std::shared_ptr<PDFFileSpecification> specification = files->Find(m_keys[index]);
    // Unchanged text returns before the gate is asked, so closing an edit without a change raises
    // no prompt.
    if (!specification || Utf8(specification->GetDesc()) == text || !Allowed(gate))
        return false;
    specification->SetDesc(CUString::FromUtf8(text));
    // Rows may be sorted, so the match is by index and not by position. The row keeps its place
    // even when the list is sorted by description.
    for (AttachmentRow& row : m_rows)
        if (row.index == index)
            row.description = text;
    return true;
}

// Returns the paths actually written, so the result can be shorter than indexes; an empty path
// from ExtractFile() is left out.
std::vector<std::string> AttachmentsModel::SaveFiles(const std::vector<int32_t>& indexes,
                                                     const std::string& folder, PermissionGate* gate) const
{
    std::vector<std::string> written;
    EmbeddedFilesManager* files = m_document ? m_document->GetEmbeddedFilesManager() : nullptr;
    if (!files || !Allowed(gate))
        return written;
    for (const int32_t index : indexes) {
        if (index < 0 || static_cast<size_t>(index) >= m_keys.size())
            continue;
        const CUString path = files->ExtractFile(m_keys[index], CUString::FromUtf8(folder));
        if (!path.IsEmpty())
            written.push_back(Utf8(path));
    }
    return written;
}

// Hands PDFs to the opener's own callback and other files to the desktop's default program after a
// question. True means the callback ran or the program was started; a refusal, a "no" or a failure
// gives false.
bool AttachmentsModel::Open(int32_t index, AttachmentOpener& opener) const
{
    EmbeddedFilesManager* files = m_document ? m_document->GetEmbeddedFilesManager() : nullptr;
    if (!files || index < 0 || static_cast<size_t>(index) >= m_keys.size())
        return false;
    const std::shared_ptr<PDFFileSpecification> specification = files->Find(m_keys[index]);
    if (!specification)
        return false;
    const CUString safeName = specification->GetName();
    const std::string name = safeName.IsEmpty() ? Utf8(m_keys[index]) : Utf8(safeName);
    const bool embedded = specification->GetEmbeddedFile() != nullptr;
    const std::string path = Utf8(files->GetTempCopy(m_keys[index]));
    if (path.empty())
        return false;
    // Both the shown name and the real path must end in "pdf", so a file that only claims the
    // extension in one of them takes the longer way below.
    if (LowerExtension(name) == "pdf" && LowerExtension(path) == "pdf") {
        opener.openPdf(path);
        return true;
    }
    if (embedded) {
        // The copy is data: whatever the document's file said, it carries no execute bit.
        struct stat info
        {
        };
        // Clears the execute bits for owner, group and others and keeps the rest: mode 0755
        // becomes 0644.
        if (stat(path.c_str(), &info) == 0)
            chmod(path.c_str(), info.st_mode & ~static_cast<mode_t>(S_IXUSR | S_IXGRP | S_IXOTH));
    }
    // Either name is enough to refuse, since the shown name and the path on disk can have
    // different extensions.
    if (StartsAProgram(name) || StartsAProgram(path)) {
        opener.prompter.ShowWarning(LaunchText(kProgramRefusedText, name));
        return false;
    }
    // An embedded file is opened from a temporary copy, so its folder says nothing and it does not
    // count as outside. For a file outside the document's folder, the question shows the full path
    // instead of the name.
    const bool outside = !embedded && !IsInDocumentFolder(path, m_documentPath);
    const std::u16string question =
        outside ? LaunchText(kOpenOutsideFolderText, path) : LaunchText(kOpenWithDefaultText, name);
    if (!opener.prompter.AskYesNo(question))
        return false;
    return opener.spawner.Spawn({kDesktopOpener, NormalisedPath(path)});
}

} // namespace Zelk::App
