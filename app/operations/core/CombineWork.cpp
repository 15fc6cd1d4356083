/*
 * Joins a list of files into one PDF: the first entry's document becomes the result, and the
 * chosen pages of later entries are appended to it. Run drives the job, with LoadSource making a
 * loadable PDF of an entry and HandleAttachments turning attachments into pages or setting them
 * aside for AddAttachmentsBack. Run_ carries what one run has gathered, above all the temporary
 * files deleted at its end. Begin, Pause, Resume and Abort only set flags under m_mutex, which Run
 * obeys wherever it reaches SafePoint.
 */
#include "app/operations/core/CombineWork.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>

#include "app/operations/core/CombinedOutline.h"
#include "app/operations/core/DocumentCore.h"
#include "app/operations/core/OfficeConverter.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/EmbeddedFile.h"
#include "engine/document/navigation/EmbeddedFilesManager.h"
#include "engine/document/navigation/PDFFileSpecification.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/security/DocumentSecurity.h"
#include "engine/objects/startup/PDFZelk.h"

namespace fs = std::filesystem;

namespace Zelk::App {

namespace {

// Attachments of these kinds (their extension, as written) become pages when converted.
constexpr std::array<std::string_view, 7> kConvertibleAttachments = {"doc",  "xls",  "ppt", "docx",
                                                                     "xlsx", "pptx", "txt"};

// The top bookmark of a source in the combined file: its file name without the extension.
CUString SourceTitle(const std::string& path)
{
    return CUString::FromUtf8(fs::path(path).stem().string());
}

// Gives the text after the last dot of the last path part, without the dot and in its own case.
// "/a.b/file" gives nothing because its dot comes before the last slash, "file." gives nothing
// either, and ".pdf" gives "pdf".
std::string ExtensionOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return {};
    return std::string(path.substr(dot + 1));
}

std::string LowerCase(std::string text)
{
    // std::tolower is undefined for negative values other than EOF, so the bytes pass as unsigned
    // char; a UTF-8 byte above 127 would be negative where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

void DeleteFiles(std::vector<std::string>& paths)
{
    // Errors are dropped, so one file that is already gone or cannot be deleted does not keep the
    // rest from being removed.
    for (const std::string& path : paths) {
        std::error_code error;
        fs::remove(path, error);
    }
    paths.clear();
}

} // namespace

// Returns the 32 raw bytes of the SHA-256 digest, not hexadecimal, or an empty string when the
// file cannot be opened or hashed. It serves as a key in Run_::followed, so two attachments with
// the same content count as one whatever their names. The whole file is held in memory meanwhile.
std::string FileDigest(const std::string& path)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return {};
    const std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(digest.data()), length);
}

// A source document whose password, when it is encrypted, the host is asked for.
class CombineWork::Source final : public Document
{
public:
    Source(CombineHost& host, std::string path) : m_host(host), m_path(std::move(path)) {}
    bool RequestPassword() override
    {
        std::string password;
        // Asks again after each wrong password until one fits as user or owner password or the
        // host declines. The string lives outside the loop, so the host is handed its previous
        // answer.
        while (m_host.AskPassword(m_path, password)) {
            const CAString bytes(password);
            if (GetSecurity().CheckUserPassword(bytes) || GetSecurity().CheckOwnerPassword(bytes))
                return true;
        }
        return false;
    }

private:
    CombineHost& m_host;
    std::string m_path;
};

// The state of one combine.
struct CombineWork::Run_
{
    std::string output;
    std::string attachmentFolder;         // this combine's private folder of extracted files
    std::vector<std::string> temporaries; // copies and conversions
    struct Extracted
    {
        std::string path;
        int keys = 1; // the names that referred to its stream
    };
    std::vector<Extracted> extracted; // attachments written out
    bool noSpace = false;             // the attachments would not fit the temporary folder
    std::set<std::string> followed;   // digests of the attached PDF files already followed
    bool aborted = false;
};

CombineWork::CombineWork(CombineHost& host, PDFUtilities* utilities, std::string allPagesText)
    : m_host(host), m_utilities(utilities), m_allPages(std::move(allPagesText))
{
}

CombineWork::~CombineWork() = default;

// Hands out a copy taken under the lock. Each completed run appends its output path; Abort, or a
// run that ends aborted, empties the list.
std::vector<std::string> CombineWork::Results() const
{
    std::lock_guard lock(m_mutex);
    return m_results;
}

// Clears old flags ahead of Run. m_begun tells Run not to clear them again, so an Abort or Pause
// that arrives between the two calls still takes effect; a Run without Begin clears them itself.
void CombineWork::Begin()
{
    std::lock_guard lock(m_mutex);
    m_aborted = false;
    m_paused = false;
    m_begun = true;
}

void CombineWork::Pause()
{
    std::lock_guard lock(m_mutex);
    m_paused = true;
}

void CombineWork::Resume()
{
    {
        std::lock_guard lock(m_mutex);
        m_paused = false;
    }
    // Notified after the lock is released, so the woken thread can take the mutex at once.
    m_changed.notify_all();
}

// Only asks for the stop: Run notices it at its next SafePoint or in its final check. The pause is
// lifted as well, and the notification wakes a run that is waiting in SafePoint.
void CombineWork::Abort()
{
    {
        std::lock_guard lock(m_mutex);
        m_aborted = true;
        m_paused = false;
        m_results.clear();
    }
    m_changed.notify_all();
}

bool CombineWork::IsWaiting() const
{
    std::lock_guard lock(m_mutex);
    return m_waiting;
}

// Blocks while paused and returns false once aborted. The wait gives up the mutex, so Resume,
// Abort and IsWaiting can take it meanwhile, and its condition is tested again at every wake-up.
// The aborted flag is not consumed here, so later calls report it again.
bool CombineWork::SafePoint()
{
    std::unique_lock lock(m_mutex);
    m_waiting = m_paused;
    m_changed.wait(lock, [this] { return !m_paused || m_aborted; });
    m_waiting = false;
    return !m_aborted;
}

std::string CombineWork::MakeTemp(Run_& run, std::string_view extension)
{
    try {
        std::string path = PDFZelk::MakeTempFileName(CUString::FromUtf8(std::string(extension))).ToUtf8();
        // Recorded before the caller sees the path, so the file is deleted at the end of the run
        // even if the step that wanted it fails. An empty return means no name could be made.
        run.temporaries.push_back(path);
        return path;
    } catch (const std::exception&) {
        return {};
    }
}

// Works through up to three paths: the original, a temporary copy when copyFirst is set, and a
// converted PDF when the extension is not "pdf". "Report.DOCX" with copyFirst is copied to a
// ".docx" temporary, converted to a ".pdf" temporary, and that last file is loaded. A path without
// an extension is refused, since the extension alone decides about conversion.
bool CombineWork::LoadSource(Run_& run, const std::string& path, Document& target, bool copyFirst)
{
    const std::string extension = LowerCase(ExtensionOf(path));
    if (extension.empty())
        return false;
    std::string loaded = path;
    if (copyFirst) {
        const std::string copy = MakeTemp(run, extension);
        std::error_code error;
        if (copy.empty() || !fs::copy_file(path, copy, fs::copy_options::overwrite_existing, error))
            return false;
        loaded = copy;
    }
    if (extension != "pdf") {
        const std::string converted = MakeTemp(run, "pdf");
        if (converted.empty() || !ConvertToPdf(loaded, converted, m_utilities))
            return false;
        loaded = converted;
    }
    try {
        return target.Load(CUString::FromUtf8(loaded), DocumentInfoDefaults{});
    } catch (const std::exception&) {
        return false;
    }
}

// Plans what to extract, checks the room, writes the files out and, when converting, appends their
// pages to the result. The source may be the result itself, as for the first entry. It returns
// false for an abort, lack of room or a failed page insertion; a document without attachments is a
// success. The depth grows by one for each attached PDF followed inside another.
bool CombineWork::HandleAttachments(Run_& run, Document& result, Document& source, bool convert, int depth)
{
    EmbeddedFilesManager* files = source.GetEmbeddedFilesManager();
    if (!files || files->GetCount() == 0)
        return true;
    // What is written out: with conversion only what becomes pages (convertible files and PDF
    // files to follow); without, each attachment to carry into the result. Either way one file
    // per stream object, however many names refer to it.
    struct Planned
    {
        CUString key;
        int keys = 0;
        int64_t size = 0;
    };
    std::vector<Planned> plan;
    std::map<uint32_t, size_t> byStream;
    int64_t total = 0;
    for (const CUString& key : files->GetFiles()) {
        const std::shared_ptr<PDFFileSpecification> specification = files->Find(key);
        const std::shared_ptr<EmbeddedFile> embedded =
            specification ? specification->GetEmbeddedFile() : nullptr;
        if (convert) {
            const std::string extension =
                LowerCase(ExtensionOf(specification ? specification->GetName().ToUtf8() : ""));
            if (extension != "pdf" &&
                std::find(kConvertibleAttachments.begin(), kConvertibleAttachments.end(), extension) ==
                    kConvertibleAttachments.end())
                continue;
        }
        // Object number 0 stands for an attachment without a stream reference; such entries are
        // never merged with one another.
        const uint32_t stream =
            embedded && embedded->GetReference() ? embedded->GetReference()->GetObjectNumber() : 0;
        if (stream != 0) {
            // The stored index is that of the entry about to be appended. If two names refer to
            // stream object 12, the first creates plan[0] with keys 1 and the second finds it and
            // raises keys to 2.
            const auto [at, added] = byStream.emplace(stream, plan.size());
            if (!added) {
                ++plan[at->second].keys;
                continue;
            }
        }
        const int64_t size = embedded ? std::max<int64_t>(0, embedded->GetSize()) : 0;
        plan.push_back({key, 1, size});
        // The sum stops at INT64_MAX instead of overflowing, and negative sizes were counted as 0
        // above, so the total is never negative and can be cast to an unsigned type.
        total = total > INT64_MAX - size ? INT64_MAX : total + size;
    }
    if (plan.empty())
        return true;
    // One folder serves the whole run, so later sources and nested attachments reuse it. If it
    // cannot be made, the combine goes on without these attachments and the next call tries again.
    if (run.attachmentFolder.empty()) {
        run.attachmentFolder = MakeTemp(run, "d");
        std::error_code error;
        // mkdir fails on a name that exists, so a file standing under the temporary name has to go
        // first.
        fs::remove(run.attachmentFolder, error);
        if (run.attachmentFolder.empty() || ::mkdir(run.attachmentFolder.c_str(), 0700) != 0) {
            run.attachmentFolder.clear();
            return true;
        }
    }
    // The sizes the files give for themselves against the room there is: a combine that cannot
    // be finished is refused before anything is written.
    std::error_code error;
    // When the free space cannot be determined, the check is skipped and extraction is tried
    // anyway.
    const fs::space_info room = fs::space(run.attachmentFolder, error);
    if (!error && static_cast<uintmax_t>(total) > room.available) {
        run.noSpace = true;
        return false;
    }
    std::vector<std::string> written;
    for (const Planned& planned : plan) {
        if (!SafePoint()) {
            run.aborted = true;
            return false;
        }
        // The manager writes under the attachment's cleaned base name and never over a file.
        const std::string path =
            files->ExtractFile(planned.key, CUString::FromUtf8(run.attachmentFolder)).ToUtf8();
        if (path.empty())
            continue;
        // Kept for both modes: Run deletes these files at the end, and without conversion
        // AddAttachmentsBack reads them before that.
        run.extracted.push_back({path, planned.keys});
        written.push_back(path);
    }
    if (!convert)
        return true;

    std::vector<std::unique_ptr<Source>> pages;
    for (const std::string& path : written) {
        if (!SafePoint()) {
            run.aborted = true;
            return false;
        }
        const std::string extension = ExtensionOf(path);
        if (std::find(kConvertibleAttachments.begin(), kConvertibleAttachments.end(), extension) !=
            kConvertibleAttachments.end()) {
            const std::string converted = MakeTemp(run, "pdf");
            if (converted.empty() || !ConvertToPdf(path, converted, m_utilities))
                break;
            auto document = std::make_unique<Source>(m_host, path);
            if (LoadSource(run, converted, *document, false))
                pages.push_back(std::move(document));
        } else if (extension == "pdf") {
            // Attached PDF files may attach others, or themselves: each is followed once, and
            // only so deep.
            if (depth >= kMaxAttachmentDepth || !run.followed.insert(FileDigest(path)).second)
                continue;
            auto document = std::make_unique<Source>(m_host, path);
            if (!LoadSource(run, path, *document, false))
                continue;
            // Only an abort ends the work here. After another failure inside the attached PDF, its
            // own pages are still kept for insertion.
            if (!HandleAttachments(run, result, *document, convert, depth + 1) && run.aborted)
                return false;
            pages.push_back(std::move(document));
        }
    }
    // Pages go in only after the attachments have been loaded, each behind the current last page.
    // A nested call has already appended its pages by now, so those of an attachment's own
    // attachments come before the attachment's.
    for (const std::unique_ptr<Source>& document : pages) {
        if (!SafePoint()) {
            run.aborted = true;
            return false;
        }
        if (document->GetPageCount() == 0)
            continue;
        try {
            if (!result.InsertPagesFrom(*document, result.GetPageCount() - 1, 0, document->GetPageCount()))
                return false;
        } catch (const std::exception&) {
            return false;
        }
    }
    return true;
}

// Puts the extracted files into the result once the sources are merged; it must run before Run
// deletes them. A file that is missing or cannot be added is passed over without failing the
// combine.
void CombineWork::AddAttachmentsBack(Run_& run, Document& result)
{
    EmbeddedFilesManager* files = result.GetEmbeddedFilesManager();
    if (!files)
        return;
    for (const Run_::Extracted& extracted : run.extracted) {
        std::error_code error;
        if (!fs::is_regular_file(extracted.path, error))
            continue;
        try {
            // Every name that referred to one stream refers to one again: it is written once.
            const std::shared_ptr<PDFFileSpecification> specification =
                files->AddFile(CUString::FromUtf8(extracted.path));
            // A stream with keys 2 gets two entries sharing one specification. The names are newly
            // made, each after the previous insertion, so the original keys are not restored.
            for (int index = 0; index < extracted.keys; ++index)
                files->Insert(files->MakeUniqueName(), specification);
        } catch (const std::exception&) {
        }
    }
}

CombineWork::Outcome CombineWork::Run(const std::vector<FileEntry>& entries, const std::string& output,
                                      bool convertAttachments)
{
    {
        // A stop asked for between Begin and here is kept.
        std::lock_guard lock(m_mutex);
        if (!m_begun) {
            m_aborted = false;
            m_paused = false;
        }
        m_begun = false;
    }
    Run_ run;
    run.output = output;
    bool failed = entries.empty();
    bool saved = false;
    CombinedOutline outline;
    {
        Source result(m_host, entries.empty() ? std::string() : entries.front().path);
        // The first entry: copied first, cut to its range, its attachments taken out.
        if (!failed) {
            // The first entry is always loaded through a temporary copy or a conversion of it,
            // because this document is then cut and extended.
            failed = !LoadSource(run, entries.front().path, result, true);
            if (!failed) {
                const PageSpec spec =
                    PageSpec::Parse(entries.front().pageRange, result.GetPageCount(), m_allPages);
                try {
                    // The outline is gathered before pages are removed, while spec.first still
                    // counts pages of the uncut document.
                    outline.AddSource(SourceTitle(entries.front().path), result, spec.first - 1,
                                      std::max(spec.count, 1), 0);
                    // For first 3 and count 3 in a document of 10 pages, page 0 is removed twice,
                    // leaving 8, and then the last page is removed until 3 remain. At least one
                    // page is kept even for a count of 0.
                    for (int32_t i = 1; i < spec.first && result.GetPageCount() > 0; ++i)
                        result.RemovePage(0);
                    while (result.GetPageCount() > std::max(spec.count, 1))
                        result.RemovePage(result.GetPageCount() - 1);
                    // Comes after the cut, so pages made from attachments are not trimmed away
                    // with the range. The attachment entries are removed afterwards in both modes;
                    // without conversion they return through AddAttachmentsBack.
                    failed = !HandleAttachments(run, result, result, convertAttachments, 0);
                    if (!failed)
                        if (EmbeddedFilesManager* files = result.GetEmbeddedFilesManager())
                            for (const CUString& key : files->GetFiles())
                                files->Remove(key);
                } catch (const std::exception&) {
                    failed = true;
                }
            }
        }
        // An abort noticed inside HandleAttachments is not lost by this assignment, since
        // m_aborted is still set and SafePoint reports it again.
        run.aborted = !SafePoint();
        for (size_t i = 1; i < entries.size() && !failed && !run.aborted; ++i) {
            // With four entries the loop reports 25, 50 and 75; 100 follows only after a
            // successful save.
            m_host.SetProgress(static_cast<int>(i * 100 / entries.size()));
            const FileEntry& entry = entries[i];
            bool added = false;
            {
                Source source(m_host, entry.path);
                // An entry with an empty size text is loaded through a temporary copy, the others
                // straight from their path.
                if (LoadSource(run, entry.path, source, entry.size.empty())) {
                    const PageSpec spec = PageSpec::Parse(entry.pageRange, source.GetPageCount(), m_allPages);
                    try {
                        // The page count before insertion is the index of the first new page: with
                        // 5 pages in the result, the source goes in behind index 4 and its
                        // bookmarks start at page index 5.
                        const int32_t start = result.GetPageCount();
                        added = spec.count > 0 && result.InsertPagesFrom(source, result.GetPageCount() - 1,
                                                                         spec.first - 1, spec.count);
                        if (added)
                            outline.AddSource(SourceTitle(entry.path), source, spec.first - 1, spec.count,
                                              start);
                    } catch (const std::exception&) {
                        added = false;
                    }
                    if (added)
                        added = HandleAttachments(run, result, source, convertAttachments, 0);
                }
            }
            run.aborted = !SafePoint();
            // Lack of room ends the combine without a question. For another failed entry the host
            // decides whether to go on without it, unless the run was aborted.
            if (run.noSpace)
                failed = true;
            else if (!added && !run.aborted)
                failed = !m_host.AskContinue(fs::path(entry.path).filename().string());
            // Checked again because an abort may have come while the host was asking.
            run.aborted = run.aborted || !SafePoint();
        }
        if (!failed && !run.aborted) {
            if (!convertAttachments)
                AddAttachmentsBack(run, result);
            // The last chance to stop before the output is written. An abort during the save is
            // noticed in the final check, which then deletes the file.
            run.aborted = !SafePoint();
            if (!run.aborted) {
                try {
                    outline.WriteTo(result);
                    const int32_t code = result.Save(CUString::FromUtf8(output), DocumentInfoDefaults{});
                    // The reopen flag is masked out, so a file that was written but could not be
                    // reopened still counts as saved; the result document is not used after this.
                    saved = (code & ~Document::kSaveReopenFailed) == Document::kSaved;
                } catch (const std::exception&) {
                    saved = false;
                }
                failed = !saved;
            }
        }
    }
    if (saved && !run.aborted)
        m_host.SetProgress(100);
    // The result and source documents were destroyed with the block above, so none is still open
    // on a file deleted from here on.
    for (const Run_::Extracted& extracted : run.extracted) {
        std::error_code error;
        fs::remove(extracted.path, error);
    }
    DeleteFiles(run.temporaries);
    // DeleteFiles has the folder's path in its list too, but can remove it only when empty; this
    // takes whatever is left inside.
    if (!run.attachmentFolder.empty()) {
        std::error_code error;
        fs::remove_all(run.attachmentFolder, error);
    }
    // The lock is held from the abort check to the recording of the result, so an Abort cannot
    // slip between them. It is either seen here, and the saved output deleted, or comes later and
    // only clears the list.
    std::lock_guard lock(m_mutex);
    if (run.aborted || m_aborted) {
        if (saved) {
            std::error_code error;
            fs::remove(output, error);
        }
        m_results.clear();
        return Outcome::Aborted;
    }
    // Tested after the abort, because a stop inside HandleAttachments also sets failed and would
    // otherwise be reported as a failure.
    if (failed)
        return run.noSpace ? Outcome::NoSpace : Outcome::Failed;
    m_results.push_back(output);
    return Outcome::Complete;
}

} // namespace Zelk::App
