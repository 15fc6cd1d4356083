#pragma once

// The program of a PostScript calculator function: its operands and nodes, the parser that
// builds a program from its text, and the run of a program over an operand stack. A program is a
// tree of nodes that owns its children; running one changes nothing in it, so one program may
// run on several threads at once, each with its own stack.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace Zelk {

// An operand: an integer, a real or a boolean, with the conversions the operators apply.
struct CalculatorOperand
{
    enum Type : int32_t
    {
        kInteger = 0,
        kReal = 1,
        kBoolean = 2,
    };

    static CalculatorOperand Integer(int32_t value) { return {kInteger, value, 0.0f}; }
    static CalculatorOperand Real(float value) { return {kReal, 0, value}; }
    static CalculatorOperand Boolean(bool value) { return {kBoolean, value ? 1 : 0, 0.0f}; }

    float ToReal() const;
    // A real is truncated toward zero, saturated at the 32-bit range (NaN gives 0).
    int32_t ToInteger() const;
    bool ToBoolean() const;

    Type type = kInteger;
    int32_t integer = 0; // the integer, or the boolean as 0 or 1
    float real = 0.0f;
};

// One node of a program: an operand to push, an operator (its code in the calculator operator
// table) or a block of nodes written between braces.
struct CalculatorNode
{
    enum Kind : int32_t
    {
        kOperand,
        kOperator,
        kBlock,
    };

    Kind kind = kBlock;
    CalculatorOperand operand;
    int32_t code = 0;
    std::vector<CalculatorNode> children;
};

// The operator codes: each operator's index in the calculator operator table.
enum CalculatorCode : int32_t
{
    kCalcAbs = 0,
    kCalcAdd = 1,
    kCalcAtan = 2,
    kCalcCeiling = 3,
    kCalcCos = 4,
    kCalcCvi = 5,
    kCalcCvr = 6,
    kCalcDiv = 7,
    kCalcExp = 8,
    kCalcFloor = 9,
    kCalcIdiv = 10,
    kCalcLn = 11,
    kCalcLog = 12,
    kCalcMod = 13,
    kCalcMul = 14,
    kCalcNeg = 15,
    kCalcRound = 16,
    kCalcSin = 17,
    kCalcSqrt = 18,
    kCalcSub = 19,
    kCalcTruncate = 20,
    kCalcAnd = 21,
    kCalcBitShift = 22,
    kCalcEq = 23,
    kCalcFalse = 24,
    kCalcGe = 25,
    kCalcGt = 26,
    kCalcLe = 27,
    kCalcLt = 28,
    kCalcNe = 29,
    kCalcNot = 30,
    kCalcOr = 31,
    kCalcTrue = 32,
    kCalcXor = 33,
    kCalcIfElse = 34,
    kCalcIf = 35,
    kCalcCopy = 36,
    kCalcDup = 37,
    kCalcExch = 38,
    kCalcIndex = 39,
    kCalcPop = 40,
    kCalcRoll = 41,
};

class CalculatorProgram
{
public:
    // The operand stack holds at most this many values, and blocks nest at most this deep (the
    // outermost braces count as one).
    static constexpr size_t kMaxStack = 100;
    static constexpr int32_t kMaxNesting = 100;

    // The operand stack of one run, on the caller's stack.
    struct Stack
    {
        std::array<CalculatorOperand, kMaxStack> values;
        size_t size = 0;
    };

    // The program of the text: one node read from its start (a block, normally), after white
    // space. Null when a token is neither a number, a brace nor an operator of the table, when a
    // block is not closed, or when blocks nest deeper than kMaxNesting.
    static std::unique_ptr<CalculatorProgram> Parse(std::string_view text);

    // Runs the program over the stack; false when it fails (too few operands, a full stack, a
    // division by zero in idiv or mod, a bad index, copy or roll count).
    bool Run(Stack& stack) const;

    const CalculatorNode& GetRoot() const { return m_root; }

private:
    CalculatorNode m_root;
};

} // namespace Zelk
