/*
 * Queues log records in memory and writes them as lines of text from a worker thread. Log and
 * Enqueue add to the queue under m_mutex and wake the worker, which writes the oldest record to
 * each sink under m_sinksMutex and pops it only afterwards. The two locks keep callers off the
 * file: adding a record does not wait for a write in progress. Stop gives the worker a limited
 * time to empty the queue before joining it.
 */
#include "office/logger/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/com/Errors.h"
#include "platform/paths/Paths.h"
#include "platform/paths/WindowsForms.h"

namespace logger {
namespace {

std::tm LocalNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

// Cuts a UTF-8 text to at most `limit` bytes without splitting a character.
void CutOnCharacter(std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return;
    // text[end] is the first byte to go; while it is a continuation byte (10xxxxxx) the cut would
    // split a character, so it moves back. With a limit of 511 and a three-byte character at 510
    // to 512, byte 511 is a continuation and the cut ends at 510.
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
}

} // namespace

FileLogObject::FileLogObject(std::optional<std::string_view> fileName, Clock now)
{
    if (!fileName) {
        const std::string folder = Zelk::Platform::LogFolder();
        if (!folder.empty())
            m_fileName = Zelk::Platform::JoinPath(folder, "Log.txt");
    } else if (fileName->find('/') == std::string_view::npos) {
        const std::string folder = Zelk::Platform::LogFolder();
        if (!folder.empty())
            m_fileName = Zelk::Platform::JoinPath(folder, *fileName);
        m_moduleName = std::string(*fileName);
    } else {
        m_fileName = std::string(*fileName);
        // For "/tmp/x/a.log" the module is "a.log" and the folder "/tmp/x"; for "/a.log" the slash
        // is at 0 and there is no folder to make.
        const size_t slash = m_fileName.rfind('/');
        m_moduleName = m_fileName.substr(slash + 1);
        // One level of folder is made when missing.
        if (slash > 0)
            ::mkdir(m_fileName.substr(0, slash).c_str(), 0700);
    }
    if (m_fileName.empty())
        return;
    // O_APPEND puts each write at the file's current end, even when other processes write to the
    // same file.
    m_fd = ::open(m_fileName.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0)
        return;
    const std::tm start = now ? now() : LocalNow();
    char header[512];
    std::snprintf(header, sizeof header, "Session start time: <%d.%d.%d %d:%d:%d>\nmodule name: %s\n%s",
                  start.tm_year + 1900, start.tm_mon + 1, start.tm_mday, start.tm_hour, start.tm_min,
                  start.tm_sec, m_moduleName.c_str(), std::string(47, '=').c_str());
    std::lock_guard lock(m_mutex);
    WriteLine(header);
}

FileLogObject::~FileLogObject()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void FileLogObject::Write(const LogPackage& package)
{
    std::string message = package.message;
    if (message.empty() && package.code != 0)
        message = Zelk::Com::ErrorText(static_cast<Zelk::Com::HRESULT>(package.code));
    std::string line = package.source + ": \"" + message + "\"";
    // The cut covers the source and the quotes as well, so a long message loses its closing quote;
    // the line feed comes on top of the limit.
    CutOnCharacter(line, kMaxLineLength);
    std::lock_guard lock(m_mutex);
    WriteLine(std::move(line));
}

// One write of the whole line, so that lines of several processes never interleave.
void FileLogObject::WriteLine(std::string line)
{
    if (m_fd < 0)
        return;
    line.push_back('\n');
    size_t at = 0;
    // A write may take only part of the line: the rest follows from `at`, an interruption by a
    // signal is retried, and another failure gives up what is left.
    while (at < line.size()) {
        const ssize_t written = ::write(m_fd, line.data() + at, line.size() - at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        at += static_cast<size_t>(written);
    }
}

LogManager& LogManager::GetInstance(std::optional<std::string_view> fileName, bool disabled)
{
    static LogManager instance(fileName, disabled);
    return instance;
}

LogManager::LogManager(std::optional<std::string_view> fileName, bool disabled, FileLogObject::Clock now)
    : m_disabled(disabled)
{
    if (m_disabled)
        return;
    m_sinks.push_back(std::make_unique<FileLogObject>(fileName, std::move(now)));
    StartWorker();
}

LogManager::~LogManager()
{
    Stop();
}

void LogManager::Stop()
{
    if (m_disabled || !m_worker.joinable())
        return;
    // The worker pops after writing, so an empty queue means the last record has reached the
    // sinks. What is left at the deadline stays queued, and a later StartWorker goes on with it.
    const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    while (QueueSize() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    {
        std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_wake.notify_all();
    // The worker blocks only in a write to a local file.
    m_worker.join();
}

void LogManager::Log(std::string_view source, std::string_view message, int32_t code, int32_t extra)
{
    if (m_disabled)
        return;
    auto package = std::make_unique<LogPackage>();
    package->source = source;
    package->message = message;
    package->code = code;
    package->extra = extra;
    Enqueue(std::move(package));
}

void LogManager::Enqueue(std::unique_ptr<LogPackage> package)
{
    if (m_disabled || !package)
        return;
    {
        std::lock_guard lock(m_mutex);
        // With 1024 records pending the next one is freed here and only counted, so memory stays
        // bounded when the sinks are slow.
        if (m_queue.size() >= kMaxPending) {
            ++m_dropped;
            return;
        }
        m_queue.push_back(std::move(package));
    }
    m_wake.notify_one();
}

size_t LogManager::QueueSize()
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

const LogPackage* LogManager::Front()
{
    std::lock_guard lock(m_mutex);
    return m_queue.empty() ? nullptr : m_queue.front().get();
}

void LogManager::PopFront()
{
    std::lock_guard lock(m_mutex);
    if (!m_queue.empty())
        m_queue.pop_front();
    // Once there is room again, the count of what was dropped is the next record.
    if (m_queue.empty() && m_dropped > 0) {
        // The worker needs no wake for this notice: it pops the queue itself and finds the notice
        // at its next wait.
        auto notice = std::make_unique<LogPackage>();
        notice->source = "logger";
        notice->message = std::to_string(m_dropped) + " records dropped";
        m_dropped = 0;
        m_queue.push_back(std::move(notice));
    }
}

int LogManager::StartWorker()
{
    if (m_disabled)
        return 0;
    if (m_worker.joinable()) {
        if (!m_stopped)
            return 0;
        m_worker.join();
    }
    // Must be cleared before the thread starts, or Work would see the stop and return at once.
    m_stopped = false;
    try {
        m_worker = std::thread([this] { Work(); });
    } catch (const std::system_error& error) {
        m_stopped = true;
        return error.code().value();
    }
    return 0;
}

void LogManager::Work()
{
    for (;;) {
        const LogPackage* package = nullptr;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopped || !m_queue.empty(); });
            // A stop wins over queued records; the waiting for them is done in Stop beforehand.
            if (m_stopped)
                return;
            package = m_queue.front().get();
        }
        // Only this thread pops, so the package stays while the sinks write it.
        {
            // Held for the whole round, so a removed sink is not destroyed in the middle of its
            // Write. A sink must not add or remove sinks from Write: that would lock this mutex
            // twice.
            std::lock_guard lock(m_sinksMutex);
            for (const auto& sink : m_sinks)
                sink->Write(*package);
        }
        PopFront();
    }
}

void LogManager::AddLogObject(std::unique_ptr<LogObject> sink)
{
    if (m_disabled || !sink)
        return;
    std::lock_guard lock(m_sinksMutex);
    m_sinks.push_back(std::move(sink));
}

void LogManager::RemoveLogObject(size_t place)
{
    std::lock_guard lock(m_sinksMutex);
    if (place >= 1 && place <= m_sinks.size())
        m_sinks.erase(m_sinks.begin() + static_cast<std::ptrdiff_t>(place - 1));
}

void LogManager::RemoveLogObject(const LogObject* sink)
{
    std::lock_guard lock(m_sinksMutex);
    const auto found = std::find_if(m_sinks.begin(), m_sinks.end(),
                                    [sink](const auto& owned) { return owned.get() == sink; });
    if (found != m_sinks.end())
        m_sinks.erase(found);
}

std::string GetLogFilePath(std::string_view moduleFileName)
{
    // Without a "/" rfind gives npos, and npos + 1 wraps to 0, so the whole text is the name.
    // "/opt/a.b.so" gives "a.b.so" here and "a.b.log" in the end.
    const std::string_view name = moduleFileName.substr(moduleFileName.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return std::string(name) + ".log";
    return std::string(name.substr(0, dot + 1)) + "log";
}

} // namespace logger
