#pragma once

// Runs script text in a test document's context: the completion value's text, "<nothing>" after
// a throw or a stop.
#include <string>

#include "tests/app/interactive/scripting/ScriptingFixture.h"
#include "tests/support/ScriptedDocument.h"

namespace ZelkTest {

inline std::string Eval(ScriptedDocument& document, const std::string& script)
{
    const std::optional<std::u16string> value =
        ScriptHostForTests().Evaluate(document.Core(), Zelk::CUString::FromUtf8(script).View());
    return value ? Zelk::CUString(*value).ToUtf8() : "<nothing>";
}

// A form event of the name targeting the field, with no further values.
inline Zelk::App::FormEvent MakeEvent(std::u16string name, Zelk::FormField* target)
{
    Zelk::App::FormEvent event;
    event.name = std::move(name);
    event.target = target;
    return event;
}

} // namespace ZelkTest
