/*
 * Watches the user's spool folder on one thread and drives the PrintEngine from what it finds. Run
 * looks up the root and waits for a usable folder, Watch sleeps on inotify, and Scan lists the
 * folder and reports the differences. m_parts holds the jobs already announced but not yet
 * complete, and decides whether a job is new, finished or gone. Stop sets a flag and writes to an
 * eventfd that each wait polls, so the thread ends without waiting out a timeout.
 */
#include "printserver/core/SpoolWatcher.h"

#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/paths/Paths.h"
#include "platform/paths/WindowsForms.h"
#include "printserver/core/PrintEngine.h"
#include "printserver/core/SpoolFolder.h"

namespace Zelk::PrintServer {
namespace {

// The user's own folder, closed to others (closed here when it is not).
bool IsUsableFolder(const std::string& folder)
{
    struct stat info
    {
    };
    // lstat does not follow links, so a symbolic link in the folder's place is refused.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // Any bit for group or others triggers this: 0755 becomes 0700, while 0500 is left as it is.
    if ((info.st_mode & 077) != 0)
        ::chmod(folder.c_str(), 0700);
    return true;
}

struct Found
{
    SpoolEntry entry;
    std::string name;
};

std::vector<Found> ListFolder(const std::string& folder)
{
    std::vector<Found> found;
    DIR* listing = ::opendir(folder.c_str());
    // A folder that cannot be opened looks like an empty one, so Scan then takes the jobs it knew
    // as gone.
    if (!listing)
        return found;
    while (const dirent* item = ::readdir(listing)) {
        if (const auto entry = ParseSpoolName(item->d_name))
            found.push_back({*entry, item->d_name});
    }
    ::closedir(listing);
    return found;
}

} // namespace

SpoolWatcher::SpoolWatcher(PrintEngine& engine, LogSink log,
                           std::function<std::optional<std::string>()> findRoot)
    : m_engine(engine), m_log(std::move(log)), m_findRoot(findRoot ? std::move(findRoot) : FindSpoolRoot)
{
}

SpoolWatcher::~SpoolWatcher()
{
    // The thread polls m_wake, so it is joined before the descriptor is closed.
    Stop();
    if (m_wake >= 0)
        ::close(m_wake);
}

bool SpoolWatcher::Start()
{
    if (m_thread.joinable())
        return true;
    // The eventfd has to exist before the thread does, because the thread's first wait may already
    // poll it.
    if (m_wake < 0)
        m_wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0)
        return false;
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
    return true;
}

void SpoolWatcher::Stop()
{
    if (!m_thread.joinable())
        return;
    // The flag is set before the write, so that the woken thread finds it true.
    m_stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wake, &one, sizeof one);
    m_thread.join();
}

// Sleeps until a stop, a folder event or the limit. Returns false only when stopping; a timeout
// and an event look the same to the caller. Without a folder to watch, watchFd is -1 and only the
// eventfd is polled.
bool SpoolWatcher::Wait(int watchFd, std::chrono::milliseconds limit)
{
    pollfd waits[2] = {{m_wake, POLLIN, 0}, {watchFd, POLLIN, 0}};
    const int count = watchFd >= 0 ? 2 : 1;
    // A negative timeout would make poll wait forever, so the limit is held at 0 or above.
    const int result = ::poll(waits, count, static_cast<int>(std::max<int64_t>(limit.count(), 0)));
    if (result > 0 && count == 2 && (waits[1].revents & POLLIN)) {
        // The events only wake the watcher; the folder is read afresh each time.
        alignas(inotify_event) char buffer[16 * 1024];
        // Reads until the non-blocking descriptor is empty; events left unread would make the next
        // poll return at once.
        while (::read(watchFd, buffer, sizeof buffer) > 0) {
        }
    }
    return !m_stopping;
}

void SpoolWatcher::Run()
{
    // Each flag keeps its message to one line per outage and is cleared when the condition ends,
    // so a new outage is reported again.
    bool queueReported = false;
    bool folderReported = false;
    while (!m_stopping) {
        const std::optional<std::string> root = m_findRoot();
        if (!root) {
            if (!queueReported)
                m_log("the printer's queue cannot be found, or the scheduler does not answer; looking again");
            queueReported = true;
            if (!Wait(-1, kQueueRetry))
                return;
            continue;
        }
        queueReported = false;
        const std::string folder = Platform::UserSpoolFolder(*root);
        if (!IsUsableFolder(folder)) {
            if (!folderReported)
                m_log("waiting for the spool folder \"" + folder + "\"");
            folderReported = true;
            if (!Wait(-1, kFolderRetry))
                return;
            continue;
        }
        folderReported = false;
        // True means the folder was lost or could not be watched: the loop starts over from the
        // root, which may have changed meanwhile.
        if (!Watch(folder))
            return;
    }
}

bool SpoolWatcher::Watch(const std::string& folder)
{
    const int watchFd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watchFd < 0) {
        m_log("the spool folder cannot be watched");
        return Wait(-1, kFolderRetry);
    }
    // The watch is placed before the first Scan, so a job that arrives during a scan leaves an
    // event behind and the next wait returns at once.
    const int watch =
        ::inotify_add_watch(watchFd, folder.c_str(),
                            IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CLOSE_WRITE | IN_MODIFY |
                                IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    bool running = watch >= 0;
    while (running && !m_stopping) {
        // Scan comes before the folder check: when the folder has been deleted, the listing is
        // empty and its unfinished jobs are still reported as vanished before the loop ends.
        Scan(folder);
        if (m_stopping || !IsUsableFolder(folder))
            break;
        // Wake in time to give up the oldest job being written.
        std::chrono::milliseconds limit = kQueueRetry;
        const auto now = std::chrono::system_clock::now();
        for (const auto& [id, name] : m_parts) {
            struct stat info
            {
            };
            if (::lstat(Platform::JoinPath(folder, name).c_str(), &info) == 0) {
                const auto changed =
                    std::chrono::system_clock::time_point(std::chrono::seconds(info.st_mtime));
                // The extra second matters because st_mtime is in whole seconds and Scan wants an
                // age above kStalePart, not equal to it. A part changed 10 seconds ago gives
                // kStalePart minus 9 seconds.
                limit = std::min(limit, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            changed + kStalePart - now + std::chrono::seconds(1)));
            }
        }
        // The floor of 100 ms keeps a part that is already overdue from turning the loop into a
        // spin.
        running = Wait(watchFd, std::max(limit, std::chrono::milliseconds(100)));
    }
    ::close(watchFd);
    m_parts.clear();
    // The folder can go between Run's check and the watch; waiting here keeps Run from retrying
    // without pause.
    if (!m_stopping && watch < 0)
        return Wait(-1, kFolderRetry);
    return !m_stopping;
}

void SpoolWatcher::Scan(const std::string& folder)
{
    std::vector<Found> found = ListFolder(folder);
    // Ordered by job id, so lower ids are announced and converted first.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.entry.id < b.entry.id; });

    std::map<uint64_t, std::string> parts;
    std::vector<Found> complete;
    const auto now = std::chrono::system_clock::now();
    for (const Found& item : found) {
        const std::string path = Platform::JoinPath(folder, item.name);
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        if (!S_ISREG(info.st_mode)) {
            m_log("\"" + path + "\" is no plain file and is left alone");
            continue;
        }
        if (item.entry.kind != SpoolEntryKind::Part) {
            complete.push_back(item);
            continue;
        }
        const auto changed = std::chrono::system_clock::time_point(std::chrono::seconds(info.st_mtime));
        // Age counts from the last write, so a slow job that still grows is not given up.
        if (now - changed > kStalePart) {
            ::unlink(path.c_str());
            // Forgotten here, so that the loop for missing jobs below does not report it a second
            // time.
            m_parts.erase(item.entry.id);
            // Told before it is counted: whoever sees the count sees the job's end signalled.
            m_engine.OnVanishedJob(item.name);
            ++m_vanished;
            continue;
        }
        parts.emplace(item.entry.id, item.name);
        // Announces a part only on its first sighting; later scans find the id in m_parts.
        if (!m_parts.contains(item.entry.id)) {
            m_parts.emplace(item.entry.id, item.name);
            m_engine.OnAddJob();
        }
    }
    // Jobs that were being written and are neither there nor complete went away.
    for (auto it = m_parts.begin(); it != m_parts.end();) {
        const uint64_t id = it->first;
        const bool done = std::any_of(complete.begin(), complete.end(),
                                      [id](const Found& item) { return item.entry.id == id; });
        // A finished job stays in m_parts for now. If part 12 has become "job-12.ps", the last
        // loop erases id 12 and sees that it was announced already.
        if (parts.contains(id) || done) {
            ++it;
            continue;
        }
        m_engine.OnVanishedJob(it->second);
        ++m_vanished;
        it = m_parts.erase(it);
    }
    for (const Found& item : complete) {
        // Checked between jobs, so Stop waits for the conversion in hand but not for the rest,
        // whose files stay in the folder.
        if (m_stopping)
            return;
        // A job renamed into place before the watcher saw it being written is announced now.
        if (m_parts.erase(item.entry.id) == 0)
            m_engine.OnAddJob();
        // Runs on the watcher's thread, so no scan happens until it returns. Nothing here
        // remembers a converted job: a file still in the folder at the next scan is announced and
        // converted again.
        m_engine.PsToPdf(Platform::JoinPath(folder, item.name));
        ++m_converted;
    }
}

} // namespace Zelk::PrintServer
