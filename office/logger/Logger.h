#pragma once

// The asynchronous file logger of the print server and the add-ins: callers hand records to the
// process's one LogManager, and its worker thread writes them to the sinks, so that no caller ever
// waits on a file. Texts are UTF-8; each line ends in one line feed.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace logger {

// One record: what went wrong, where, and the system's error code (0 for none). `extra` is carried
// and never written.
struct LogPackage
{
    virtual ~LogPackage() = default;
    std::string message;
    std::string source;
    int32_t code = 0;
    int32_t extra = 0;
};

// A place records are written to. Each sink serialises its own writes.
class LogObject
{
public:
    virtual ~LogObject() = default;
    virtual void Write(const LogPackage& package) = 0;
    // Whether the sink has anything pending of its own; the file sink never has (0).
    virtual int Pending() = 0;

protected:
    std::mutex m_mutex;
};

// The longest line written; a longer one is cut on a character boundary.
inline constexpr size_t kMaxLineLength = 511;

// The file sink. A name without "/" is a file in the user's log folder ($XDG_STATE_HOME/zelk-pdf/);
// no name is "Log.txt" there. The file is opened for appending, mode 0600, never through a
// symbolic link; when it cannot be opened every write does nothing. Opening writes the session's
// header: its start time (from `now`, the local time by default) and the module name (the text
// after the path's last "/"; empty for no name).
class FileLogObject : public LogObject
{
public:
    using Clock = std::function<std::tm()>;
    explicit FileLogObject(std::optional<std::string_view> fileName, Clock now = {});
    ~FileLogObject() override;
    FileLogObject(const FileLogObject&) = delete;
    FileLogObject& operator=(const FileLogObject&) = delete;

    void Write(const LogPackage& package) override;
    int Pending() override { return 0; }

    const std::string& FileName() const { return m_fileName; }
    bool IsOpen() const { return m_fd >= 0; }

private:
    void WriteLine(std::string line);

    int m_fd = -1;
    std::string m_fileName;
    std::string m_moduleName;
};

// The process's manager: a queue of at most kMaxPending records, written by one worker thread to
// every sink in the order they were added.
class LogManager
{
public:
    static constexpr size_t kMaxPending = 1024;
    // The longest wait for the queue to empty at shut-down.
    static constexpr std::chrono::milliseconds kDrainLimit{2000};

    // The one manager, built by the first call from its arguments; later calls ignore them.
    static LogManager& GetInstance(std::optional<std::string_view> fileName, bool disabled = false);

    // A manager of its own (tests; the process's is GetInstance's): its first sink is the file
    // sink of the name unless disabled, when every operation does nothing.
    LogManager(std::optional<std::string_view> fileName, bool disabled, FileLogObject::Clock now = {});
    virtual ~LogManager();
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

    // Queues a record. A record beyond kMaxPending pending is dropped and counted; the count is
    // written as its own line once the queue has room again.
    void Log(std::string_view source, std::string_view message, int32_t code = 0, int32_t extra = 0);
    void Enqueue(std::unique_ptr<LogPackage> package);
    size_t QueueSize();
    // The oldest queued record; null when there is none.
    const LogPackage* Front();
    void PopFront();

    bool IsStopped() const { return m_stopped; }
    // Starts a worker after a stop: 0, or the system's error code.
    int StartWorker();
    // Stops the worker once the queue is written (at most kDrainLimit), as shut-down does.
    void Stop();

    void AddLogObject(std::unique_ptr<LogObject> sink);
    // By 1-based place, or the sink itself; nothing when there is no such sink.
    void RemoveLogObject(size_t place);
    void RemoveLogObject(const LogObject* sink);

private:
    void Work();

    const bool m_disabled;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::unique_ptr<LogPackage>> m_queue;
    std::mutex m_sinksMutex; // held while the worker writes
    std::vector<std::unique_ptr<LogObject>> m_sinks;
    size_t m_dropped = 0;
    bool m_stopped = true;
    std::thread m_worker;
};

// The log file's name of a module (an add-in's file name): the text after its last "." replaced by
// "log" (velmora.so: velmora.log), or ".log" added when it has no ".".
std::string GetLogFilePath(std::string_view moduleFileName);

} // namespace logger
