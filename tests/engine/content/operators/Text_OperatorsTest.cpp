/*
 * Checks text operators built directly in code, without parsing: each table row makes one
 * operator, and the loop compares its type and the exact text it writes into a memory buffer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/content/operators/Text_Operators.h"
#include "engine/objects/io/Output_Buffer.h"

using namespace Zelk;

namespace {

std::string Written(const PDFOperator& op)
{
    // A new buffer for each call, so the text of one operator never runs into the next.
    CMemory_Output_Buffer out;
    op.Write(out);
    return out.GetData();
}

struct OperatorCase
{
    // Called once in the loop, which owns the new operator and frees it at the end of the pass.
    std::function<std::unique_ptr<PDFOperator>()> make;
    EPOP type;
    // Compared whole, line feed after the keyword included; empty when the operator must write
    // nothing.
    std::string text;
};

TEST(TextOperators, WriteTheirOperandsAndKeyword)
{
    const OperatorCase cases[] = {
        {[] { return std::make_unique<CPOP_Tc>(0.5f); }, EPOP_Tc, "0.5 Tc\n"},
        {[] { return std::make_unique<CPOP_Tw>(-1.0f); }, EPOP_Tw, "-1 Tw\n"},
        // Scaling stays in percent.
        {[] { return std::make_unique<CPOP_Tz>(100.0f); }, EPOP_Tz, "100 Tz\n"},
        // 0.7f lies just below 0.7: fraction digits are cut, not rounded.
        {[] { return std::make_unique<CPOP_TL>(0.7f); }, EPOP_TL, "0.7 TL\n"},
        {[] { return std::make_unique<CPOP_Ts>(-2.0f); }, EPOP_Ts, "-2 Ts\n"},
        {[] { return std::make_unique<CPOP_Tr>(7); }, EPOP_Tr, "7 Tr\n"},
        {[] { return std::make_unique<CPOP_Tf>(CAString("F1"), 12.0f); }, EPOP_Tf, "/F1 12 Tf\n"},
        {[] { return std::make_unique<CPOP_Tf>(CAString("Arial Bold"), 9.25f); }, EPOP_Tf,
         "/Arial#20Bold 9.25 Tf\n"},
        // A Tf without a name would break the stream: it writes nothing at all.
        {[] { return std::make_unique<CPOP_Tf>(CAString(), 12.0f); }, EPOP_Tf, ""},
    };
    for (const OperatorCase& c : cases) {
        const std::unique_ptr<PDFOperator> op = c.make();
        EXPECT_EQ(op->GetType(), c.type) << c.text;
        EXPECT_EQ(Written(*op), c.text);
    }
}

} // namespace
