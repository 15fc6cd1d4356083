/*
 * Serves the viewer pipe by passing requests to the main window's dispatcher and packing the
 * answer into a reply. Opening and showing wait for the window up to a limit, the window id is
 * answered from a stored value, and exit is posted without waiting.
 */
#include "app/shell/core/CommandsManager.h"

namespace Zelk::App {

using Pipes::PipeCommand;
using Pipes::PipeMessage;

namespace {

// The longest the pipe waits for the window: an open of a large file, a show. A window that takes
// longer (or never answers) gets E_FAIL and the pipe reads on.
constexpr std::chrono::milliseconds kOpenAnswerLimit{60000};
constexpr std::chrono::milliseconds kShowAnswerLimit{10000};

} // namespace

int32_t ToPipeResult(MessageResult answer)
{
    const auto result = static_cast<int32_t>(static_cast<uint32_t>(answer));
    if (result <= 0)
        return result;
    // An answer of 5 becomes 0x80070005, and 0x12345 becomes 0x80072345, as only the low 16 bits
    // fit.
    return static_cast<int32_t>((static_cast<uint32_t>(result) & 0xFFFFu) | 0x80070000u);
}

CommandsManager::CommandsManager(std::shared_ptr<FrameMessageDispatcher> frame, uint32_t mainWindowId)
    : m_frame(std::move(frame)), m_mainWindowId(mainWindowId)
{
}

std::optional<PipeMessage> CommandsManager::Dispatch(const PipeMessage& request)
{
    const auto failed = static_cast<int32_t>(static_cast<uint32_t>(kMessageFailed));
    int32_t result = 0;
    switch (static_cast<PipeCommand>(request.Command())) {
    case PipeCommand::OpenFile: {
        std::optional<std::u16string> path = Pipes::PayloadText(request.Payload());
        // Without a readable path nothing is sent, and the empty answer takes the same failure
        // route as a window that did not answer.
        const std::optional<MessageResult> answer =
            path ? m_frame->Send(kOpenFileMessage, std::move(*path), kOpenAnswerLimit) : std::nullopt;
        result = answer ? ToPipeResult(*answer) : failed;
        break;
    }
    case PipeCommand::ShowMaximized: {
        const std::optional<MessageResult> answer =
            m_frame->Send(kShowMaximizedMessage, {}, kShowAnswerLimit);
        result = answer ? ToPipeResult(*answer) : failed;
        break;
    }
    case PipeCommand::GetMainWindow:
        // The id bypasses ToPipeResult, which would turn a positive id into a failure code.
        result = static_cast<int32_t>(m_mainWindowId);
        break;
    case PipeCommand::Exit:
        m_frame->Post(kExitRequestMessage);
        break;
    default:
        return std::nullopt;
    }
    return PipeMessage::Result(request.Command(), result);
}

} // namespace Zelk::App
