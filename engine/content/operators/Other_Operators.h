#pragma once

// The operators that paint a resource by name (sh a shading, Do an XObject) and the brackets of
// a compatibility section (BX, EX), inside which a reader ignores operators it does not know.
#include "engine/content/operators/Operator_Bases.h"

namespace Zelk {

// Paints the shading of the resource name over the current clip.
class CPOP_sh : public CPOP_Name_Base
{
public:
    explicit CPOP_sh(const CAString& name) : CPOP_Name_Base(EPOP_sh, "sh", name) {}
};

// Paints the XObject of the resource name.
class CPOP_Do : public CPOP_Name_Base
{
public:
    explicit CPOP_Do(const CAString& name) : CPOP_Name_Base(EPOP_Do, "Do", name) {}
};

ZELK_KEYWORD_OPERATOR(CPOP_BX, EPOP_BX, "BX");
ZELK_KEYWORD_OPERATOR(CPOP_EX, EPOP_EX, "EX");

} // namespace Zelk
