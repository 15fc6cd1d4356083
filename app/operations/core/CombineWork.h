#pragma once

// CombineWork: the combine of the files dialog, window-free. It runs on the dialog's worker: the
// first entry is loaded through a private copy (so the output may be that file itself) and cut
// to its page range, each further entry (converted to PDF first when it is an Office or text
// file) has its range appended, the sources' attachments are carried over or, on request,
// converted and appended as pages, and the result is saved. Questions and progress go to a
// CombineHost; the host answers on the UI thread while the worker waits. The user may pause the
// work at its next safe point (between entries, between attachment steps, before the save) to
// ask whether to stop. Paths are UTF-8.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/operations/core/ConvertList.h"

namespace Zelk {
class Document;
}

namespace Zelk::App {

class PDFUtilities;

// What the combine asks and tells; called on the worker thread, each call returning once the
// UI thread has handled it.
class CombineHost
{
public:
    virtual ~CombineHost() = default;
    // The bar, 0 to 100.
    virtual void SetProgress(int percent) = 0;
    // An entry other than the first could not be added: whether to go on with the next one.
    virtual bool AskContinue(std::string_view fileName) = 0;
    // The password of an encrypted source; false gives up on that source.
    virtual bool AskPassword(std::string_view path, std::string& password)
    {
        (void)path;
        (void)password;
        return false;
    }
};

class CombineWork
{
public:
    enum class Outcome
    {
        Complete, // saved at the output, which joined the results
        Failed,   // nothing written at the output
        NoSpace,  // refused: the attachments to write out pass the temporary folder's free space
        Aborted,  // the user stopped it: no output, no results
    };
    // Attached PDF files are followed this many levels below an entry, and each only once.
    static constexpr int kMaxAttachmentDepth = 8;

    // utilities: the converter of Office and text files (none: they fail to load).
    CombineWork(CombineHost& host, PDFUtilities* utilities, std::string allPagesText);
    ~CombineWork();
    CombineWork(const CombineWork&) = delete;
    CombineWork& operator=(const CombineWork&) = delete;

    // Runs one combine of the entries into the output (on the worker). Temporary files are
    // deleted in every outcome.
    Outcome Run(const std::vector<FileEntry>& entries, const std::string& output, bool convertAttachments);

    // The outputs of the combines that completed, in order.
    std::vector<std::string> Results() const;

    // From the UI thread, before the worker that runs the next combine is started: a stop asked
    // for from then on ends that combine, even before its worker has begun. (Run alone starts
    // afresh.)
    void Begin();
    // From the UI thread: the worker stops at its next safe point and waits.
    void Pause();
    // Lets a paused worker go on.
    void Resume();
    // Ends the work: the paused (or next) safe point gives up, deletes the output and the
    // temporary files; the results of every combine are dropped.
    void Abort();
    // Whether the worker waits at a safe point (for tests and the dialog).
    bool IsWaiting() const;

private:
    class Source;
    struct Run_;

    // A safe point: waits while paused; false when the work was aborted.
    bool SafePoint();
    bool LoadSource(Run_& run, const std::string& path, Document& target, bool copyFirst);
    bool HandleAttachments(Run_& run, Document& result, Document& source, bool convert, int depth);
    void AddAttachmentsBack(Run_& run, Document& result);
    std::string MakeTemp(Run_& run, std::string_view extension);

    CombineHost& m_host;
    PDFUtilities* m_utilities;
    std::string m_allPages;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_paused = false;
    bool m_aborted = false;
    bool m_waiting = false;
    bool m_begun = false;
    std::vector<std::string> m_results;
};

// The SHA-256 digest of the file's bytes, as 32 raw bytes; empty when it cannot be read.
std::string FileDigest(const std::string& path);

} // namespace Zelk::App
