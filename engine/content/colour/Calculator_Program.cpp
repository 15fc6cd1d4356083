/*
 * Parses the text of a calculator program into a tree of operands, operators and blocks, and runs
 * that tree on a bounded operand stack. Parser builds the nodes by recursive descent. RunNodes
 * walks them, picks the blocks of if and ifelse itself and hands the other operators to Execute,
 * which tries real arithmetic, the counted stack operators, comparisons and then the rest. A
 * failure travels up as false from whatever depth it happens at, and the stack then stays as the
 * failed step left it.
 */
#include "engine/content/colour/Calculator_Program.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <numbers>

#include "engine/objects/syntax/Keyword_Tables.h"

namespace Zelk {

namespace {

// The C locale's white space, whatever locale the process runs in.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A double as a float; beyond the float range it is an infinity of its sign.
float NarrowToFloat(double value)
{
    // The range is tested first because converting a double beyond the float range is undefined in
    // C++. NaN fails both tests and passes through as NaN.
    if (value > std::numeric_limits<float>::max())
        return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max())
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// A number token's value: an optional minus, digits, and a fraction when it is real. Read without
// the process locale; a value beyond a double is an infinity of its sign, one below its
// precision 0.
float TokenToReal(std::string_view token)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    (void)end;
    // from_chars reports too large and too small with this same error and leaves value untouched,
    // so the token's text has to be looked at.
    if (error == std::errc::result_out_of_range) {
        const size_t point = std::min(token.find('.'), token.size());
        const bool huge = token.substr(0, point).find_first_of("123456789") != std::string_view::npos;
        const bool negative = !token.empty() && token[0] == '-';
        if (!huge)
            return negative ? -0.0f : 0.0f;
        return negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    return error == std::errc() ? NarrowToFloat(value) : 0.0f;
}

class Parser
{
public:
    explicit Parser(std::string_view text) : m_text(text) {}

    // One node at the position; depth is the number of blocks around it.
    bool ParseNode(CalculatorNode& node, int32_t depth)
    {
        SkipSpaces();
        if (m_position >= m_text.size())
            return false;
        const char first = m_text[m_position];
        if (first == '{')
            return ParseBlock(node, depth);
        // A point counts as a number's start only with a digit after it; a lone "." goes on to the
        // operator reader.
        const bool pointThenDigit =
            first == '.' && m_position + 1 < m_text.size() && IsDigit(m_text[m_position + 1]);
        if (IsDigit(first) || first == '-' || first == '+' || pointThenDigit) {
            ParseNumber(node);
            return true;
        }
        // The position is not moved here after the call, so the reader has to leave it behind the
        // word.
        const std::optional<int32_t> code = ReadCalculatorOperator(m_text, m_position);
        if (!code)
            return false;
        // The two truth values become operands while parsing, so running them is a plain push.
        if (*code == kCalcTrue || *code == kCalcFalse) {
            node.kind = CalculatorNode::kOperand;
            node.operand = CalculatorOperand::Boolean(*code == kCalcTrue);
        } else {
            node.kind = CalculatorNode::kOperator;
            node.code = *code;
        }
        return true;
    }

private:
    bool ParseBlock(CalculatorNode& node, int32_t depth)
    {
        // The outermost block has depth 0, so at most kMaxNesting blocks nest. This bounds the
        // recursion here and in RunNodes, which descends the same tree.
        if (depth >= CalculatorProgram::kMaxNesting)
            return false;
        ++m_position; // the "{"
        node.kind = CalculatorNode::kBlock;
        for (;;) {
            SkipSpaces();
            // Text that ends before the closing brace fails the whole parse.
            if (m_position >= m_text.size())
                return false;
            if (m_text[m_position] == '}') {
                ++m_position;
                return true;
            }
            node.children.emplace_back();
            // The child's own parsing adds only to its own children, so the reference to the last
            // element stays valid during the call.
            if (!ParseNode(node.children.back(), depth + 1))
                return false;
        }
    }

    // Every form a number takes in a program: a sign of either kind, digits before or after the
    // point or both (".5", "-.5", "5.", "+3"), and an exponent.
    void ParseNumber(CalculatorNode& node)
    {
        size_t start = m_position;
        if (m_text[m_position] == '+' || m_text[m_position] == '-')
            ++m_position;
        // The reader of numbers below takes a minus but no plus.
        if (m_text[start] == '+')
            start = m_position;
        SkipDigits();
        bool real = false;
        if (m_position < m_text.size() && m_text[m_position] == '.') {
            real = true;
            ++m_position;
            SkipDigits();
        }
        // An exponent is taken only when a digit follows it, perhaps after a sign. In "2exch" the
        // "e" is therefore left alone: the number is 2 and exch is read next as an operator.
        if (m_position < m_text.size() && (m_text[m_position] == 'e' || m_text[m_position] == 'E')) {
            size_t after = m_position + 1;
            if (after < m_text.size() && (m_text[after] == '+' || m_text[after] == '-'))
                ++after;
            if (after < m_text.size() && IsDigit(m_text[after])) {
                real = true;
                m_position = after;
                SkipDigits();
            }
        }
        const std::string_view token = m_text.substr(start, m_position - start);
        node.kind = CalculatorNode::kOperand;
        if (real) {
            node.operand = CalculatorOperand::Real(TokenToReal(token));
            return;
        }
        // A sign with no digits reads as 0: "+" leaves an empty token because its plus was
        // skipped, "-" leaves the minus alone.
        if (token.empty() || token == "-") {
            node.operand = CalculatorOperand::Integer(0);
            return;
        }
        // An integer too large for 32 bits is kept as the real it is closest to.
        int64_t value = 0;
        // Reading into 64 bits lets 3000000000 arrive whole and fail the 32-bit test, which makes
        // it a real. Longer digit strings that overflow even 64 bits set the error and take the
        // same way.
        const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
        (void)end;
        if (error == std::errc() && value >= std::numeric_limits<int32_t>::min() &&
            value <= std::numeric_limits<int32_t>::max())
            node.operand = CalculatorOperand::Integer(static_cast<int32_t>(value));
        else
            node.operand = CalculatorOperand::Real(TokenToReal(token));
    }

    void SkipDigits()
    {
        while (m_position < m_text.size() && IsDigit(m_text[m_position]))
            ++m_position;
    }

    void SkipSpaces()
    {
        while (m_position < m_text.size() && IsSpace(m_text[m_position]))
            ++m_position;
    }

    std::string_view m_text;
    size_t m_position = 0;
};

using Stack = CalculatorProgram::Stack;

bool Push(Stack& stack, const CalculatorOperand& value)
{
    if (stack.size >= CalculatorProgram::kMaxStack)
        return false;
    stack.values[stack.size++] = value;
    return true;
}

// Does not check for an empty stack, where the size would wrap round: callers make sure of an
// operand first.
CalculatorOperand Pop(Stack& stack)
{
    return stack.values[--stack.size];
}

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// The operators of one and of two operands whose result is a real.
bool UnaryReal(int32_t code, float x, float& result)
{
    // An unknown code returns false with result untouched, which tells Execute to try the next
    // family of operators. Operands outside a function's domain do not fail: the square root of -1
    // is NaN and ln of 0 is minus infinity.
    switch (code) {
    case kCalcAbs:
        result = std::fabs(x);
        return true;
    case kCalcCeiling:
        result = std::ceil(x);
        return true;
    case kCalcCos:
        result = NarrowToFloat(std::cos(x * kRadiansPerDegree));
        return true;
    case kCalcFloor:
        result = std::floor(x);
        return true;
    case kCalcLn:
        result = std::log(x);
        return true;
    case kCalcLog:
        result = std::log10(x);
        return true;
    case kCalcNeg:
        result = -x;
        return true;
    case kCalcRound:
        // Halves go up, not away from zero: 2.5 gives 3 and -2.5 gives -2, where std::round would
        // give -3.
        result = std::floor(x + 0.5f);
        return true;
    case kCalcSin:
        result = NarrowToFloat(std::sin(x * kRadiansPerDegree));
        return true;
    case kCalcSqrt:
        result = std::sqrt(x);
        return true;
    case kCalcTruncate:
        result = std::trunc(x);
        return true;
    default:
        return false;
    }
}

bool BinaryReal(int32_t code, float a, float b, float& result)
{
    switch (code) {
    case kCalcAdd:
        result = a + b;
        return true;
    case kCalcDiv:
        // A zero divisor gives an infinity or NaN and the program runs on, unlike idiv and mod,
        // which fail.
        result = a / b;
        return true;
    case kCalcExp:
        result = std::pow(a, b);
        return true;
    case kCalcMul:
        result = a * b;
        return true;
    case kCalcSub:
        result = a - b;
        return true;
    case kCalcAtan: {
        // The result is in degrees from 0 up to but not including 360: operands -1 and 0 give -90,
        // moved to 270.
        double angle = std::atan2(static_cast<double>(a), static_cast<double>(b)) / kRadiansPerDegree;
        if (angle < 0.0)
            angle += 360.0;
        result = static_cast<float>(angle);
        // A tiny negative angle plus 360 can round to 360 exactly as a float, so it is folded back
        // to 0.
        if (result >= 360.0f)
            result = 0.0f;
        return true;
    }
    default:
        return false;
    }
}

bool Compare(int32_t code, float a, float b, bool& result)
{
    // With a NaN operand each comparison is false except ne, which is true.
    switch (code) {
    case kCalcEq:
        result = a == b;
        return true;
    case kCalcGe:
        result = a >= b;
        return true;
    case kCalcGt:
        result = a > b;
        return true;
    case kCalcLe:
        result = a <= b;
        return true;
    case kCalcLt:
        result = a < b;
        return true;
    case kCalcNe:
        result = a != b;
        return true;
    default:
        return false;
    }
}

int32_t SaturateToInteger(int64_t value)
{
    // Needed for -2147483648 idiv -1: the quotient 2147483648 fits 64 bits but not 32 and becomes
    // 2147483647.
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The operators on integers and booleans and the stack operators.
bool ExecuteOther(int32_t code, Stack& stack)
{
    // These operators need one operand, which Execute has checked before calling.
    switch (code) {
    case kCalcCvi:
        stack.values[stack.size - 1] = CalculatorOperand::Integer(stack.values[stack.size - 1].ToInteger());
        return true;
    case kCalcCvr:
        stack.values[stack.size - 1] = CalculatorOperand::Real(stack.values[stack.size - 1].ToReal());
        return true;
    case kCalcNot:
        stack.values[stack.size - 1] = CalculatorOperand::Boolean(!stack.values[stack.size - 1].ToBoolean());
        return true;
    case kCalcDup:
        return Push(stack, stack.values[stack.size - 1]);
    case kCalcPop:
        --stack.size;
        return true;
    default:
        break;
    }
    // Two-operand arithmetic and comparisons also end up here when the stack holds a single value,
    // and fail.
    if (stack.size < 2)
        return false;
    // The reference is to the slot that becomes the top once the size drops by one, so writing to
    // it leaves the result in place; b is a copy.
    CalculatorOperand& a = stack.values[stack.size - 2];
    const CalculatorOperand b = stack.values[stack.size - 1];
    switch (code) {
    case kCalcIdiv:
    case kCalcMod: {
        const int64_t x = a.ToInteger();
        const int64_t y = b.ToInteger();
        // Tested before the size changes, so both operands are still on the stack after the
        // failure.
        if (y == 0)
            return false;
        --stack.size;
        // Division truncates towards zero and the remainder takes the dividend's sign: -7 and 2
        // give -3 for idiv and -1 for mod.
        a = CalculatorOperand::Integer(SaturateToInteger(code == kCalcIdiv ? x / y : x % y));
        return true;
    }
    case kCalcAnd:
    case kCalcOr:
    case kCalcXor: {
        int32_t x = 0;
        int32_t y = 0;
        // The top operand's type decides. An integer there makes the operation bitwise, so 6 and 3
        // give 2; otherwise both operands count as truth values, 1 or 0.
        if (b.type == CalculatorOperand::kInteger) {
            x = a.ToInteger();
            y = b.integer;
        } else {
            x = a.ToBoolean() ? 1 : 0;
            y = b.ToBoolean() ? 1 : 0;
        }
        --stack.size;
        a = CalculatorOperand::Integer(code == kCalcAnd ? (x & y) : code == kCalcOr ? (x | y) : (x ^ y));
        return true;
    }
    case kCalcBitShift: {
        // Shifting left as unsigned keeps negative values and lost high bits well defined.
        const auto value = static_cast<uint32_t>(a.ToInteger());
        const int64_t shift = b.ToInteger();
        --stack.size;
        // The count is taken modulo 32 because C++ does not define a shift by the full width.
        // Right shifts keep the sign: -8 shifted by -1 gives -4. The count has 64 bits, so
        // negating the smallest integer cannot overflow.
        if (shift > 0)
            a = CalculatorOperand::Integer(static_cast<int32_t>(value << (shift % 32)));
        else
            a = CalculatorOperand::Integer(static_cast<int32_t>(value) >> (-shift % 32));
        return true;
    }
    case kCalcExch:
        std::swap(a, stack.values[stack.size - 1]);
        return true;
    default:
        break;
    }
    return false;
}

// copy, index and roll: counts taken from the stack.
bool ExecuteCounted(int32_t code, Stack& stack)
{
    if (code == kCalcCopy) {
        const int64_t count = Pop(stack).ToInteger();
        // A count of zero or less copies nothing and still succeeds, with the count itself
        // consumed.
        if (count <= 0)
            return true;
        if (count > static_cast<int64_t>(stack.size) ||
            stack.size + static_cast<size_t>(count) > CalculatorProgram::kMaxStack)
            return false;
        // With 7 8 9 on the stack and a count of 2, first is 1 and the stack becomes 7 8 9 8 9.
        const size_t first = stack.size - static_cast<size_t>(count);
        for (size_t i = 0; i < static_cast<size_t>(count); ++i)
            stack.values[stack.size + i] = stack.values[first + i];
        stack.size += static_cast<size_t>(count);
        return true;
    }
    if (code == kCalcIndex) {
        const int64_t depth = Pop(stack).ToInteger();
        // Depth 0 is the top once the depth operand is gone, so 0 index acts like dup. The push
        // always has room, as the pop has just freed a slot.
        if (depth < 0 || depth >= static_cast<int64_t>(stack.size))
            return false;
        return Push(stack, stack.values[stack.size - 1 - static_cast<size_t>(depth)]);
    }
    // roll: the count, then the shift
    if (stack.size < 2)
        return false;
    const int64_t shift = Pop(stack).ToInteger();
    const int64_t count = Pop(stack).ToInteger();
    if (count < 0 || count > static_cast<int64_t>(stack.size))
        return false;
    if (count == 0 || shift == 0)
        return true;
    // Brings any shift into 0 to count - 1, negative ones included: a count of 3 and a shift of -1
    // give 2 steps.
    const int64_t steps = ((shift % count) + count) % count;
    auto* end = stack.values.data() + stack.size;
    // The topmost steps values move below the others: 1 2 3 rolled by one step becomes 3 1 2, by
    // two steps 2 3 1.
    std::rotate(end - count, end - steps, end);
    return true;
}

bool Execute(int32_t code, Stack& stack)
{
    // As operators these four do nothing: the runner reads if and ifelse with their blocks.
    if (code == kCalcTrue || code == kCalcFalse || code == kCalcIf || code == kCalcIfElse)
        return true;
    // Each operator from here on takes at least one operand; this check covers the unchecked reads
    // of the top below.
    if (stack.size < 1)
        return false;
    float result = 0.0f;
    if (UnaryReal(code, stack.values[stack.size - 1].ToReal(), result)) {
        stack.values[stack.size - 1] = CalculatorOperand::Real(result);
        return true;
    }
    if (code == kCalcCopy || code == kCalcIndex || code == kCalcRoll)
        return ExecuteCounted(code, stack);
    // Integers are read as floats here, so 2 3 add leaves the real 5. Operators that need whole
    // numbers fall through to ExecuteOther, which reads the operands afresh.
    if (stack.size >= 2) {
        const float a = stack.values[stack.size - 2].ToReal();
        const float b = stack.values[stack.size - 1].ToReal();
        bool truth = false;
        if (BinaryReal(code, a, b, result)) {
            --stack.size;
            stack.values[stack.size - 1] = CalculatorOperand::Real(result);
            return true;
        }
        if (Compare(code, a, b, truth)) {
            --stack.size;
            stack.values[stack.size - 1] = CalculatorOperand::Boolean(truth);
            return true;
        }
    }
    return ExecuteOther(code, stack);
}

bool IsOperator(const CalculatorNode& node, int32_t code)
{
    return node.kind == CalculatorNode::kOperator && node.code == code;
}

// Runs the nodes in order. A block comes before its if or ifelse, so the loop looks ahead from the
// block to learn what it is for; the condition is already on the stack by then.
bool RunNodes(const std::vector<CalculatorNode>& nodes, Stack& stack)
{
    for (size_t i = 0; i < nodes.size(); ++i) {
        const CalculatorNode& node = nodes[i];
        switch (node.kind) {
        case CalculatorNode::kOperand:
            if (!Push(stack, node.operand))
                return false;
            break;
        case CalculatorNode::kOperator:
            if (!Execute(node.code, stack))
                return false;
            break;
        case CalculatorNode::kBlock:
            if (i + 1 < nodes.size() && IsOperator(nodes[i + 1], kCalcIf)) {
                if (stack.size < 1)
                    return false;
                // The condition is popped before the block runs, so the block sees only what lay
                // beneath it.
                if (Pop(stack).ToBoolean() && !RunNodes(node.children, stack))
                    return false;
                i += 1;
            } else if (i + 2 < nodes.size() && nodes[i + 1].kind == CalculatorNode::kBlock &&
                       IsOperator(nodes[i + 2], kCalcIfElse)) {
                if (stack.size < 1)
                    return false;
                const bool condition = Pop(stack).ToBoolean();
                if (!RunNodes(condition ? node.children : nodes[i + 1].children, stack))
                    return false;
                // Skips the second block and the operator; the loop's own step passes the first
                // block.
                i += 2;
            } else if (!RunNodes(node.children, stack)) {
                // A block that no operator claims runs in place. In "{A} {B} if" A runs this way,
                // then B depends on the condition.
                return false;
            }
            break;
        }
    }
    return true;
}

} // namespace

float CalculatorOperand::ToReal() const
{
    // Integers and booleans are both read from the integer field.
    return type == kReal ? real : static_cast<float>(integer);
}

int32_t CalculatorOperand::ToInteger() const
{
    if (type != kReal)
        return integer;
    // Only NaN differs from itself. It would slip past both range tests below and reach a cast
    // that is undefined for it.
    if (real != real)
        return 0;
    // As a float this constant is 2147483648, so the test catches just the values too large to
    // cast; the next float below, 2147483520, still converts.
    if (real >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (real <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(real);
}

bool CalculatorOperand::ToBoolean() const
{
    // NaN differs from 0 and so counts as true; negative zero counts as false.
    return type == kReal ? real != 0.0f : integer != 0;
}

std::unique_ptr<CalculatorProgram> CalculatorProgram::Parse(std::string_view text)
{
    CalculatorNode node;
    Parser parser(text);
    // Reads a single node: once it is complete, text after it is not looked at.
    if (!parser.ParseNode(node, 0))
        return nullptr;
    auto program = std::make_unique<CalculatorProgram>();
    if (node.kind == CalculatorNode::kBlock) {
        program->m_root = std::move(node);
    } else {
        // A lone operand or operator without braces is wrapped in a block, so Run can start from
        // the root's children in either case.
        program->m_root.kind = CalculatorNode::kBlock;
        program->m_root.children.push_back(std::move(node));
    }
    return program;
}

bool CalculatorProgram::Run(Stack& stack) const
{
    // Works on whatever the caller has put on the stack and leaves the results there. After false
    // the stack may be partly changed.
    return RunNodes(m_root.children, stack);
}

} // namespace Zelk
