#pragma once

// NamedEvent: a manual-reset event that processes of one user share by name (the print server's
// end-of-job event). The process that creates it first hosts it: it keeps the state and serves
// the socket "event-<name>" in the user's runtime folder; every other process that creates or
// opens the name forwards each operation to that host. When the host ends, the event ends with
// it: waiters elsewhere return Abandoned at once, and the name can be created anew.
//
// Protocol on the event socket (spoken only by this class): requests are PipeMessage records
// with expectsReply 1; command 1 waits, 2 sets, 3 resets, 4 queries. Each reply repeats the
// command and carries one little-endian i32: 1 when the event is set, 0 when not. A wait is
// answered when the event is (or becomes) set; its optional payload, one little-endian i32, is a
// limit in milliseconds at which the host answers 0 instead, so that the time a reply takes to
// travel never turns a set event into a timed-out wait. A waiter that gives up closes its
// connection.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <sys/types.h>

#include "platform/pipes/RecordSocket.h"

namespace Zelk::Events {

enum class EventCommand : int32_t
{
    Wait = 1,
    Set = 2,
    Reset = 3,
    Query = 4,
};

class NamedEvent
{
public:
    enum class WaitResult
    {
        Signalled,
        TimedOut,
        Abandoned, // the host ended or the connection to it broke
    };

    // Hosts the event under the name, initially set or not; when a live host of this user
    // already answers on the name, the event forwards to it (and initiallySet is ignored). Nothing
    // when the name is not plain, no runtime folder can be had, or a host of another user holds
    // the name.
    static std::unique_ptr<NamedEvent> Create(std::string_view name, bool initiallySet);
    // The event of a live host; nothing when no host answers: the event does not exist.
    static std::unique_ptr<NamedEvent> Open(std::string_view name);
    // Where the event of the name lives; empty when the name is not plain.
    static std::string SocketPath(std::string_view name);

    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    // Set and Reset: false when the host is gone.
    bool Set();
    bool Reset();
    // False also when the host is gone.
    bool IsSet();
    // While the event is set every waiter returns at once; otherwise waits until it is set, the
    // time is up or the host is gone.
    WaitResult Wait(std::chrono::milliseconds timeout);

    // Whether this process hosts the event.
    bool IsHost() const { return m_server != nullptr; }

private:
    NamedEvent() = default;
    std::optional<Pipes::PipeMessage> HostAnswer(const Pipes::PipeMessage& request,
                                                 const Pipes::RecordPeer& peer);
    // One exchange with the host; nothing when it cannot be reached or did not answer.
    bool Exchange(EventCommand command, std::span<const uint8_t> payload, std::chrono::milliseconds timeout,
                  bool& set, bool& abandoned);

    std::string m_path;
    // Host side.
    std::unique_ptr<Pipes::RecordSocketServer> m_server;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_set = false;
    bool m_closing = false;
    // Forwarding side: the host's socket as it was found (its inode and the time it was made, as
    // inodes are reused), so that a later host of the same name is not mistaken for the one this
    // event belongs to.
    std::optional<std::pair<ino_t, int64_t>> m_hostSocket;
};

} // namespace Zelk::Events
