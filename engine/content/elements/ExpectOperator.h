#pragma once

// The check of the element constructors that copy an operator: the operator as its class when
// its type is the one expected, else COperation_Exception 58 with the text given, decorated as
// raised in the element's source file.
#include <source_location>

#include "engine/content/operators/PDFOperator.h"
#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk {

template <class Operator>
const Operator& ExpectOperator(const PDFOperator& op, EPOP type, const char* sourceFile, const char* text,
                               std::source_location where = std::source_location::current())
{
    if (op.GetType() != type)
        ThrowDecoratedIn<COperation_Exception>(sourceFile, kErrorOperationKind, text, where);
    return static_cast<const Operator&>(op);
}

} // namespace Zelk
