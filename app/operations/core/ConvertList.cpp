/*
 * Keeps the list behind the combine and batch dialogs and works out page ranges and output names.
 * Files enter through Add, AddFolder or Append, which ends up storing each with the all-pages text
 * and its size text; the first two filter by AcceptsFile. PageSpec::Parse later turns a range text
 * into pages once the page count is known. The naming functions at the end only compute paths and
 * look at the file system; they create nothing.
 */
#include "app/operations/core/ConvertList.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace Zelk::App {

namespace {

constexpr std::array<std::string_view, 7> kOfficeExtensions = {"doc", "docx", "xls", "xlsx",
                                                               "ppt", "pptx", "txt"};
// How many "~N" names FreeOutputPath tries.
constexpr int kMaxNameVariants = 10000;

std::string LowerExtension(std::string_view path)
{
    // Without a dot the whole path comes back, which is why AcceptsFile tests for a dot before it
    // calls this.
    const size_t dot = path.rfind('.');
    std::string extension(dot == std::string_view::npos ? path : path.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The leading decimal number as the C library reads it; 0 without digits, clamped to int32.
int32_t LeadingNumber(std::string_view text)
{
    // strtoll needs a terminated string, which a view does not promise. It stops at the first
    // character that is no digit, so "12abc" reads as 12.
    const std::string copy(text);
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Collects into found instead of the list, so AddFolder can still decide about failure before
// anything is added. The list is only asked for its kind.
void Walk(const fs::path& folder, FileList& list, std::vector<std::string>& found, std::error_code& error)
{
    fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
    if (error)
        return;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            return;
        const fs::directory_entry& entry = *it;
        std::error_code statusError;
        // A link to a folder is not walked: only real folders are entered.
        if (entry.is_directory(statusError) && !entry.is_symlink(statusError)) {
            // A subfolder gets its own error, so one that cannot be read is passed over and the
            // walk goes on with its siblings.
            std::error_code inner;
            Walk(entry.path(), list, found, inner);
            continue;
        }
        if (AcceptsFile(list.Kind(), entry.path().string()))
            found.push_back(entry.path().string());
    }
}

} // namespace

std::string FormatFileSize(std::uintmax_t bytes)
{
    // Rounds down: 1536 bytes give "1 KB", and 1048575 bytes still give "1023 KB".
    constexpr std::uintmax_t kKilo = 1024;
    if (bytes < kKilo)
        return std::to_string(bytes) + " B";
    if (bytes < kKilo * kKilo)
        return std::to_string(bytes / kKilo) + " KB";
    if (bytes < kKilo * kKilo * kKilo)
        return std::to_string(bytes / (kKilo * kKilo)) + " MB";
    return std::to_string(bytes / (kKilo * kKilo * kKilo)) + " GB";
}

std::string FileSizeText(const std::string& path)
{
    // Opening the file tests that it can be read, which its size alone would not show. Folders are
    // excluded separately because opening one as a stream can succeed.
    std::ifstream stream(path, std::ios::binary);
    std::error_code error;
    if (!stream || fs::is_directory(path, error))
        return {};
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? std::string() : FormatFileSize(size);
}

bool AcceptsFile(ListKind kind, std::string_view path)
{
    if (path.find('.') == std::string_view::npos)
        return false;
    const std::string extension = LowerExtension(path);
    if (kind == ListKind::Combine && extension == "pdf")
        return true;
    return std::find(kOfficeExtensions.begin(), kOfficeExtensions.end(), extension) !=
           kOfficeExtensions.end();
}

bool HasEditablePageRange(std::string_view path)
{
    // The comparison is case-sensitive, unlike AcceptsFile, and a path that is nothing but ".pdf"
    // does not count.
    return path.size() > 4 && path.substr(path.size() - 4) == ".pdf";
}

void FileList::Append(const std::string& path)
{
    m_entries.push_back(FileEntry{path, m_allPages, FileSizeText(path)});
}

bool FileList::Add(const std::string& path)
{
    if (!AcceptsFile(m_kind, path))
        return false;
    Append(path);
    return true;
}

bool FileList::AddFolder(const std::string& folder)
{
    std::vector<std::string> found;
    std::error_code error;
    Walk(fs::path(folder), *this, found, error);
    // A walk that broke off after finding files still adds those; only an error with nothing found
    // is reported as failure.
    if (error && found.empty())
        return false;
    for (const std::string& path : found)
        Append(path);
    return true;
}

bool FileList::SetPageRange(size_t index, std::string range)
{
    if (index >= m_entries.size() || !HasEditablePageRange(m_entries[index].path))
        return false;
    m_entries[index].pageRange = std::move(range);
    return true;
}

std::string FileList::PageRangeForEditing(size_t index) const
{
    if (index >= m_entries.size() || m_entries[index].pageRange == m_allPages)
        return {};
    return m_entries[index].pageRange;
}

bool FileList::MoveUp(size_t index)
{
    if (index == 0 || index >= m_entries.size())
        return false;
    std::swap(m_entries[index - 1], m_entries[index]);
    return true;
}

bool FileList::MoveDown(size_t index)
{
    if (index + 1 >= m_entries.size())
        return false;
    std::swap(m_entries[index], m_entries[index + 1]);
    return true;
}

bool FileList::Remove(size_t index)
{
    if (index >= m_entries.size())
        return false;
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

PageSpec PageSpec::Parse(std::string_view text, int32_t pageCount, std::string_view allPagesText)
{
    // At least 1, so that the std::min further down never yields an end before page 1, even for a
    // document without pages.
    const int32_t last = std::max(pageCount, 1);
    if (text.empty() || text == allPagesText)
        return PageSpec{1, pageCount};
    PageSpec spec;
    const size_t dash = text.find('-');
    // A dash with nothing after it is no range: "3-" goes to the other branch and gives page 3
    // alone.
    if (dash != std::string_view::npos && dash + 1 < text.size()) {
        // With 10 pages, "3-5" gives first 3, count 3; "12-5" starts at 1 and gives pages 1 to 5;
        // "5-3" gives page 3 alone.
        int32_t a = LeadingNumber(text.substr(0, dash));
        int32_t b = LeadingNumber(text.substr(dash + 1));
        if (a > pageCount)
            a = 1;
        if (b > pageCount)
            b = pageCount;
        if (a >= b)
            spec = PageSpec{b, 1};
        else
            spec = PageSpec{a, b - a + 1};
    } else {
        spec = PageSpec{std::min(LeadingNumber(text), pageCount), 1};
    }
    // "-5" reads its missing start as 0 and arrives here as first 0, count 6. Its end is page 5,
    // so it becomes pages 1 to 5. A plain "0" becomes page 1.
    if (spec.first < 1) {
        // The range reached before the first page: keep its end, starting at page 1.
        const int32_t end = std::max(spec.first + spec.count - 1, 1);
        spec = PageSpec{1, std::min(end, last)};
    }
    // Keeps the range inside the document; with a page count of 0 it brings the count down to 0.
    spec.count = std::min(spec.count, pageCount - spec.first + 1);
    return spec;
}

std::string BatchOutputPath(std::string_view input, OutputMode mode, std::string_view folder)
{
    const size_t dot = input.rfind('.');
    const size_t slash = input.rfind('/');
    // A dot before the last slash belongs to a folder name, so "/a.b/c" has no extension to
    // replace.
    if (mode == OutputMode::Ask || dot == std::string_view::npos ||
        (slash != std::string_view::npos && dot < slash))
        return {};
    if (mode == OutputMode::SameFolder)
        return std::string(input.substr(0, dot + 1)) + "pdf";
    const std::string_view name = input.substr(slash == std::string_view::npos ? 0 : slash + 1);
    std::string path(folder);
    if (!path.empty() && path.back() != '/')
        path += '/';
    // For "/in/a.docx" and the folder "/out" this gives "/out/a.pdf". The dot is kept from the
    // name, and the check above made sure that there is one.
    return path + std::string(name.substr(0, name.rfind('.') + 1)) + "pdf";
}

std::string ProposedOutputName(std::string_view input)
{
    const size_t slash = input.rfind('/');
    std::string_view name = input.substr(slash == std::string_view::npos ? 0 : slash + 1);
    // Only the last extension goes: "a.tar.gz" proposes "a.tar".
    const size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

std::string FreeOutputPath(std::string_view output)
{
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as a
    // taken name.
    if (!fs::exists(fs::symlink_status(std::string(output), error)))
        return std::string(output);
    const size_t dot = output.rfind('.');
    const size_t slash = output.rfind('/');
    const std::string base(dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)
                               ? output
                               : output.substr(0, dot));
    for (int number = 1; number <= kMaxNameVariants; ++number) {
        // A variant ends in ".pdf" whatever extension the output had: a taken "/d/a.pdf" leads to
        // "/d/a~1.pdf", then "/d/a~2.pdf".
        std::string candidate = base + "~" + std::to_string(number) + ".pdf";
        if (!fs::exists(fs::symlink_status(candidate, error)))
            return candidate;
    }
    return {};
}

std::string CombinedOutputProposal(const std::vector<FileEntry>& entries)
{
    if (entries.empty())
        return {};
    const fs::path first(entries.front().path);
    const std::string base = (first.parent_path() / first.stem()).string();
    // Entries are compared as well as the disk, so a listed path is avoided even when no file is
    // there at the moment. The comparison is of the exact path text.
    const auto taken = [&entries](const std::string& candidate) {
        std::error_code error;
        return fs::exists(fs::symlink_status(candidate, error)) ||
               std::any_of(entries.begin(), entries.end(),
                           [&candidate](const FileEntry& entry) { return entry.path == candidate; });
    };
    std::string candidate = base + ".pdf";
    for (int number = 1; taken(candidate) && number <= kMaxNameVariants; ++number)
        candidate = base + "~" + std::to_string(number) + ".pdf";
    // The loop also ends when the numbers run out, so the last candidate has to be tested once
    // more before it is returned.
    return taken(candidate) ? std::string() : candidate;
}

} // namespace Zelk::App
