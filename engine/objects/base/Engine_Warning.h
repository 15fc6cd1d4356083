#pragma once

// Where the engine's warnings go: a message id handed to the application's warning callback,
// which the engine receives at start-up. Without a handler a warning is dropped.
#include <cstdint>
#include <functional>

namespace Zelk {

using EngineWarningHandler = std::function<void(int32_t messageId)>;

// Sets (or, with an empty handler, clears) the receiver of the engine's warnings.
void SetEngineWarningHandler(EngineWarningHandler handler);

// Hands the message id to the handler, if there is one.
void ReportEngineWarning(int32_t messageId);

} // namespace Zelk
