/*
 * Maps inputs to outputs by running a calculator program that Load parses once from the stream's
 * text. Evaluate runs it on a local stack, so evaluations share no operands.
 */
#include "engine/content/colour/PDF_Function_PostScript.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace Zelk {

void CPDF_Function_PostScript::Load(PDFObjectStream& stream, LoadContext& context)
{
    const std::vector<uint8_t> text = CopyDecodedData(stream, context.file, SIZE_MAX);
    m_program =
        CalculatorProgram::Parse(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

void CPDF_Function_PostScript::Evaluate(std::span<const float> inputs, std::vector<float>& outputs) const
{
    CheckInputCount(inputs);
    const auto m = static_cast<size_t>(m_inputCount);
    const auto n = static_cast<size_t>(m_outputCount);
    CalculatorProgram::Stack stack;
    // The input count is held to kMaxStack before any input is written to the stack.
    if (!m_program || m > CalculatorProgram::kMaxStack) {
        Fail(outputs);
        return;
    }
    for (size_t i = 0; i < m; ++i)
        stack.values[i] = CalculatorOperand::Real(ClipValue(inputs[i], m_domain[2 * i], m_domain[2 * i + 1]));
    stack.size = m;
    if (!m_program->Run(stack) || stack.size < n) {
        Fail(outputs);
        return;
    }
    outputs.resize(n);
    // Values are taken from the bottom of the stack: if four are left and n is 3, the topmost is
    // ignored.
    for (size_t j = 0; j < n; ++j)
        outputs[j] = ClipToRange(stack.values[j].ToReal(), j);
}

} // namespace Zelk
