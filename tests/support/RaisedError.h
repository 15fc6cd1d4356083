#pragma once

// Runs a call and gives the code and text of the engine exception it raised, so that tests can
// check both in one place (code -1 and no text when nothing was raised).
#include <functional>
#include <string>

#include "engine/objects/base/Exceptions.h"

namespace ZelkTest {

struct RaisedError
{
    int32_t code = -1;
    std::string text;

    bool HasLine(const std::string& line) const { return text.find(line + "\n") != std::string::npos; }
};

inline RaisedError CatchEngineError(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Zelk::CZelk_Exception& e) {
        return {e.GetCode(), e.GetText().Str()};
    }
    return {};
}

} // namespace ZelkTest
