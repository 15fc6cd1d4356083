#pragma once

// The errors of the content parser, all named as raised in Content_Stream: a wrong kind of
// operand (CObjects_Exception 15), a wrong operand count or sequence (COperator_Exception 52),
// and data that cannot be read as content (CObjects_Exception 21). The function named is the
// caller's.
#include <source_location>
#include <string_view>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk::ContentStreamErrors {

inline constexpr std::string_view kSourceFile = "Content_Stream";

[[noreturn]] inline void WrongObject(std::string_view text,
                                     std::source_location where = std::source_location::current())
{
    ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorWrongObjectType, text, where);
}

[[noreturn]] inline void WrongSequence(std::string_view text,
                                       std::source_location where = std::source_location::current())
{
    ThrowDecoratedIn<COperator_Exception>(kSourceFile, kErrorOperatorSequence, text, where);
}

[[noreturn]] inline void UnreadableContent(std::string_view text,
                                           std::source_location where = std::source_location::current())
{
    ThrowDecoratedIn<CObjects_Exception>(kSourceFile, kErrorObjectCannotLoad, text, where);
}

} // namespace Zelk::ContentStreamErrors
