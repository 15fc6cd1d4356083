#include "platform/events/NamedEvent.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>

#include "platform/com/Errors.h"
#include "platform/pipes/PipeNames.h"

namespace Zelk::Events {
namespace {

using Pipes::PipeMessage;
using namespace std::chrono_literals;

// How long a forwarded operation may take to connect and to be answered (the host answers at
// once; only a wait waits).
constexpr auto kConnectLimit = 1000ms;
constexpr auto kAnswerLimit = 5000ms;
// Waits longer than this are waits without limit (and keep the clock's arithmetic in range).
constexpr std::chrono::milliseconds kForever = std::chrono::hours(24 * 365);
// How often a waiting host thread looks whether its client is still there.
constexpr auto kPeerCheck = 50ms;

// The socket file's identity: its inode and the time it was made, in nanoseconds.
std::optional<std::pair<ino_t, int64_t>> SocketIdentity(const std::string& path)
{
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0)
        return std::nullopt;
    return std::pair(info.st_ino,
                     static_cast<int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec);
}

} // namespace

std::string NamedEvent::SocketPath(std::string_view name)
{
    return Pipes::RuntimeSocketPath("event", name);
}

std::unique_ptr<NamedEvent> NamedEvent::Create(std::string_view name, bool initiallySet)
{
    const std::string path = SocketPath(name);
    if (path.empty())
        return nullptr;
    // Two processes may create the name at once: the one that loses the socket forwards to the
    // other.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (std::unique_ptr<NamedEvent> existing = Open(name))
            return existing;
        Pipes::RecordSocketClient probe;
        if (probe.Connect(path, kConnectLimit) == Com::ERROR_ACCESS_DENIED)
            return nullptr;
        std::unique_ptr<NamedEvent> event(new NamedEvent());
        event->m_path = path;
        event->m_set = initiallySet;
        event->m_server = std::make_unique<Pipes::RecordSocketServer>();
        NamedEvent* host = event.get();
        if (event->m_server->Listen(path, [host](const PipeMessage& request, const Pipes::RecordPeer& peer) {
                return host->HostAnswer(request, peer);
            }))
            return event;
    }
    return nullptr;
}

std::unique_ptr<NamedEvent> NamedEvent::Open(std::string_view name)
{
    const std::string path = SocketPath(name);
    if (path.empty())
        return nullptr;
    Pipes::RecordSocketClient client;
    if (client.Connect(path, kConnectLimit) != Com::ERROR_SUCCESS)
        return nullptr;
    std::unique_ptr<NamedEvent> event(new NamedEvent());
    event->m_path = path;
    event->m_hostSocket = SocketIdentity(path);
    return event->m_hostSocket ? std::move(event) : nullptr;
}

NamedEvent::~NamedEvent()
{
    if (m_server) {
        {
            std::lock_guard hold(m_lock);
            m_closing = true;
        }
        m_changed.notify_all();
        m_server->Stop();
    }
}

std::optional<PipeMessage> NamedEvent::HostAnswer(const PipeMessage& request, const Pipes::RecordPeer& peer)
{
    std::unique_lock hold(m_lock);
    switch (static_cast<EventCommand>(request.Command())) {
    case EventCommand::Wait: {
        const std::optional<int32_t> limit = request.ResultValue();
        const auto deadline = std::chrono::steady_clock::now() +
                              std::clamp(std::chrono::milliseconds(limit.value_or(-1)), 0ms, kForever);
        while (!m_set) {
            // The client that gave up, and the host that ends, both release this thread.
            if (m_closing || peer.IsGone())
                return std::nullopt;
            const auto now = std::chrono::steady_clock::now();
            if (limit && *limit >= 0 && now >= deadline)
                break;
            m_changed.wait_for(hold,
                               std::min<std::chrono::steady_clock::duration>(kPeerCheck, deadline - now));
        }
        break;
    }
    case EventCommand::Set:
        m_set = true;
        m_changed.notify_all();
        break;
    case EventCommand::Reset:
        m_set = false;
        break;
    case EventCommand::Query:
        break;
    default:
        return std::nullopt;
    }
    return PipeMessage::Result(request.Command(), m_set ? 1 : 0);
}

bool NamedEvent::Exchange(EventCommand command, std::span<const uint8_t> payload,
                          std::chrono::milliseconds timeout, bool& set, bool& abandoned)
{
    set = false;
    abandoned = true;
    // A socket in another's place means the host this event belonged to has ended.
    if (SocketIdentity(m_path) != m_hostSocket)
        return false;
    Pipes::RecordSocketClient client;
    if (client.Connect(m_path, kConnectLimit) != Com::ERROR_SUCCESS ||
        !client.Send(PipeMessage(1, static_cast<int32_t>(command), payload)))
        return false;
    const std::optional<PipeMessage> reply = client.Receive(timeout);
    if (!reply) {
        abandoned = client.IsClosed();
        return false;
    }
    const std::optional<int32_t> value = reply->ResultValue();
    if (!value || reply->Command() != static_cast<int32_t>(command))
        return false;
    abandoned = false;
    set = *value == 1;
    return true;
}

bool NamedEvent::Set()
{
    if (m_server) {
        {
            std::lock_guard hold(m_lock);
            m_set = true;
        }
        m_changed.notify_all();
        return true;
    }
    bool set = false;
    bool abandoned = false;
    return Exchange(EventCommand::Set, {}, kAnswerLimit, set, abandoned);
}

bool NamedEvent::Reset()
{
    if (m_server) {
        std::lock_guard hold(m_lock);
        m_set = false;
        return true;
    }
    bool set = false;
    bool abandoned = false;
    return Exchange(EventCommand::Reset, {}, kAnswerLimit, set, abandoned);
}

bool NamedEvent::IsSet()
{
    if (m_server) {
        std::lock_guard hold(m_lock);
        return m_set;
    }
    bool set = false;
    bool abandoned = false;
    return Exchange(EventCommand::Query, {}, kAnswerLimit, set, abandoned) && set;
}

NamedEvent::WaitResult NamedEvent::Wait(std::chrono::milliseconds timeout)
{
    timeout = std::clamp(timeout, std::chrono::milliseconds(0), kForever);
    if (m_server) {
        std::unique_lock hold(m_lock);
        return m_changed.wait_for(hold, timeout, [this] { return m_set; }) ? WaitResult::Signalled
                                                                           : WaitResult::TimedOut;
    }
    bool set = false;
    bool abandoned = false;
    // The host keeps the time; the reply gets a while longer to arrive.
    // A limit beyond what the request can say is no limit (-1).
    const int64_t limitMs = timeout.count() <= std::numeric_limits<int32_t>::max() ? timeout.count() : -1;
    const PipeMessage limit = PipeMessage::Result(0, static_cast<int32_t>(limitMs));
    if (Exchange(EventCommand::Wait, limit.Payload(), timeout + kAnswerLimit, set, abandoned))
        return set ? WaitResult::Signalled : WaitResult::TimedOut;
    return abandoned ? WaitResult::Abandoned : WaitResult::TimedOut;
}

} // namespace Zelk::Events
