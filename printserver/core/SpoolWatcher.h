#pragma once

// SpoolWatcher: the print server's watcher thread. It finds the user's spool folder, converts the
// complete jobs there one at a time in ascending id (those found at start first), tells the engine
// of each job being written, and gives up a job file that stopped growing a minute ago or that
// went away without becoming complete. inotify wakes it; Stop wakes it through an eventfd and
// joins it. Every job file is deleted once handled.
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "printserver/core/PipelineUi.h"

namespace Zelk::PrintServer {

class PrintEngine;

class SpoolWatcher
{
public:
    // findRoot gives the spool root (FindSpoolRoot when not given).
    SpoolWatcher(PrintEngine& engine, LogSink log = LogToStandardError,
                 std::function<std::optional<std::string>()> findRoot = {});
    ~SpoolWatcher();
    SpoolWatcher(const SpoolWatcher&) = delete;
    SpoolWatcher& operator=(const SpoolWatcher&) = delete;

    // Starts the watcher thread; false when its descriptors cannot be had.
    bool Start();
    // Wakes the thread and joins it; a conversion under way ends first.
    void Stop();

    // Jobs handed to the engine and jobs given up, so far.
    int Converted() const { return m_converted; }
    int Vanished() const { return m_vanished; }

    // How long a job being written may stay unchanged, and the waits for a folder and a queue.
    static constexpr std::chrono::seconds kStalePart{60};
    static constexpr std::chrono::seconds kFolderRetry{2};
    static constexpr std::chrono::seconds kQueueRetry{5};

private:
    void Run();
    // Waits until woken by the folder, Stop, or the time; false when stopped.
    bool Wait(int watchFd, std::chrono::milliseconds limit);
    // Watches the folder until it goes away or Stop; false when stopped.
    bool Watch(const std::string& folder);
    // Looks at the folder once: new parts, stale and vanished parts, complete jobs.
    void Scan(const std::string& folder);

    PrintEngine& m_engine;
    LogSink m_log;
    std::function<std::optional<std::string>()> m_findRoot;
    int m_wake = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    std::atomic<int> m_converted{0};
    std::atomic<int> m_vanished{0};
    // The jobs being written that the engine was told of.
    std::map<uint64_t, std::string> m_parts;
};

} // namespace Zelk::PrintServer
