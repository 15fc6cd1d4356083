#pragma once

// CommandsManager: turns each request of the viewer pipe into a call on the main window and builds
// the reply. The window is reached through its message dispatcher (open a file, show maximised,
// end the program); the window id it hands out is the one given at construction. Runs on the
// pipe's thread.
#include <cstdint>
#include <memory>
#include <optional>

#include "app/shell/core/FrameMessages.h"
#include "platform/pipes/PipeMessage.h"

namespace Zelk::App {

// A window's answer as the pipe's result: 0 and negative values as they are (read as signed
// 32-bit), a positive value r as the failure code (r AND 0xFFFF) OR 0x80070000.
int32_t ToPipeResult(MessageResult answer);

class CommandsManager
{
public:
    CommandsManager(std::shared_ptr<FrameMessageDispatcher> frame, uint32_t mainWindowId);
    virtual ~CommandsManager() = default;

    // The reply to the request: for 11 (open the UTF-16 path; E_FAIL, opening nothing, when the
    // payload has an odd length or no zero after the path), 13 (shown maximised), 14 (the window
    // id) and 17 (the exit request posted; 0), a 13-byte message with the request's command and a
    // 32-bit result. Nothing for any other command. A request that waits for the window fails
    // with E_FAIL once the window has gone.
    std::optional<Pipes::PipeMessage> Dispatch(const Pipes::PipeMessage& request);

private:
    std::shared_ptr<FrameMessageDispatcher> m_frame;
    uint32_t m_mainWindowId;
};

} // namespace Zelk::App
