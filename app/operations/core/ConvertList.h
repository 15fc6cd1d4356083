#pragma once

// The file list of the combine and batch-conversion dialogs, window-free: entries with their page
// range and size text, the extensions each dialog accepts, the recursive folder walk; the page
// range of a PDF entry read against its page count; where a batch conversion writes each file.
// Paths are UTF-8.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Zelk::App {

// Which dialog the list serves: combining takes PDF files too, batch conversion does not.
enum class ListKind
{
    Combine,
    Batch,
};

// "N B", "N KB", "N MB" or "N GB", the number divided down by integer division.
std::string FormatFileSize(std::uintmax_t bytes);
// The size text of the file; empty when the file cannot be opened for reading.
std::string FileSizeText(const std::string& path);
// Whether the list takes the file: its extension after the last "." in lower case is one of the
// Office and text kinds (and, for combining, "pdf"). A name without a dot is refused.
bool AcceptsFile(ListKind kind, std::string_view path);
// Whether the page range of the entry can be edited: the path ends in ".pdf", lower case.
bool HasEditablePageRange(std::string_view path);

struct FileEntry
{
    std::string path;
    std::string pageRange; // the all-pages text until the user types a range
    std::string size;      // FileSizeText
};

class FileList
{
public:
    // allPagesText: what a new entry's page range shows.
    FileList(ListKind kind, std::string allPagesText) : m_kind(kind), m_allPages(std::move(allPagesText)) {}

    const std::vector<FileEntry>& Entries() const { return m_entries; }
    bool Empty() const { return m_entries.empty(); }
    ListKind Kind() const { return m_kind; }
    const std::string& AllPagesText() const { return m_allPages; }

    // Appends the file without checking its kind (the opened documents); the same file may come
    // more than once.
    void Append(const std::string& path);
    // Appends the file when the list accepts it; false otherwise.
    bool Add(const std::string& path);
    // Adds the accepted files of the folder and of every folder below it, in the order the file
    // system gives them. Directory links are not followed (so a link loop ends); hidden and
    // read-only folders are walked. False, with nothing added, when the folder cannot be read.
    bool AddFolder(const std::string& folder);

    // Sets the page range of a PDF entry; false for another entry or a bad index.
    bool SetPageRange(size_t index, std::string range);
    // The text an edit of the entry's page range starts with: empty instead of the all-pages text.
    std::string PageRangeForEditing(size_t index) const;
    // Moves the entry one place up or down; false at the end of the list or for a bad index.
    bool MoveUp(size_t index);
    bool MoveDown(size_t index);
    bool Remove(size_t index);
    void Clear() { m_entries.clear(); }

private:
    ListKind m_kind;
    std::string m_allPages;
    std::vector<FileEntry> m_entries;
};

// The pages a range text selects of a document of pageCount pages: 1-based first and a count.
struct PageSpec
{
    int32_t first = 1;
    int32_t count = 0;

    // Empty or the all-pages text: all pages. "a-b": from a to b, a beyond the end taken as 1, b
    // beyond the end as the last page, a ≥ b giving page b alone. Any other text: the page it
    // names, at most the last one. Numbers are read as leading decimal digits (blanks and a sign
    // allowed; no digits read as 0). A first page of 0 or below becomes 1, so that a range never
    // reaches before the document.
    static PageSpec Parse(std::string_view text, int32_t pageCount, std::string_view allPagesText);
};

// Where batch conversion writes each file.
enum class OutputMode
{
    Ask,        // a save dialog per file
    Folder,     // a chosen folder
    SameFolder, // beside the original
};

// The output the mode names for the input: in the folder or beside the input, the extension
// replaced by "pdf". Empty in ask mode and for an input without an extension.
std::string BatchOutputPath(std::string_view input, OutputMode mode, std::string_view folder);
// The name the file to be asked for proposes: the input's file name without its extension.
std::string ProposedOutputName(std::string_view input);
// The output itself when no file is there, else "<output without extension>~N.pdf" for the first
// N from 1 on that names no file. Empty when no free name is found.
std::string FreeOutputPath(std::string_view output);
// The combined file's name to propose: the first entry's name with the extension "pdf" in its
// folder, or "<name>~N.pdf" for the first N from 1 on, so that it names neither an existing file
// nor any entry (combining onto a source is never one key away). Empty without entries or a free
// name.
std::string CombinedOutputProposal(const std::vector<FileEntry>& entries);

} // namespace Zelk::App
