/*
 * Computes a power curve of one input that blends each output between two end values. Load settles
 * the exponent, the end values and the output count, and Evaluate checks that they agree before
 * using them.
 */
#include "engine/content/colour/PDF_Function_Exponent.h"

#include <cmath>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

void CPDF_Function_Exponent::Load(const PDFObjectDictionary& dictionary, LoadContext& context)
{
    CPDF_File& file = context.file;
    if (!ReadNumber(dictionary, "N", file, m_exponent))
        ThrowDecorated<CObjects_Exception>(kErrorObjectCannotLoad, "Error while loading function");
    // The later source wins: Range gives the first count, C0 replaces it and C1 replaces that. An
    // absent array is then filled to the final count.
    m_outputCount = m_hasRange ? m_outputCount : 1;
    const bool hasC0 = ReadNumbers(dictionary, "C0", file, m_c0);
    if (hasC0)
        m_outputCount = static_cast<int32_t>(m_c0.size());
    const bool hasC1 = ReadNumbers(dictionary, "C1", file, m_c1);
    if (hasC1)
        m_outputCount = static_cast<int32_t>(m_c1.size());
    if (!hasC0)
        m_c0.assign(static_cast<size_t>(m_outputCount), 0.0f);
    if (!hasC1)
        m_c1.assign(static_cast<size_t>(m_outputCount), 1.0f);
}

void CPDF_Function_Exponent::Evaluate(std::span<const float> inputs, std::vector<float>& outputs) const
{
    CheckInputCount(inputs);
    if (m_c0.size() != m_c1.size() || m_c0.size() != static_cast<size_t>(m_outputCount) ||
        m_domain.size() < 2 || inputs.empty()) {
        Fail(outputs);
        return;
    }
    const float x = ClipValue(inputs[0], m_domain[0], m_domain[1]);
    // With x = 0.5 and N = 2 the power is 0.25, so an output running from 0.2 to 1.0 gives 0.4. An
    // infinite power, as from 0 with a negative N, is made finite by ClipToRange.
    const float power = std::pow(x, m_exponent);
    outputs.resize(m_c0.size());
    for (size_t j = 0; j < m_c0.size(); ++j)
        outputs[j] = ClipToRange(m_c0[j] + power * (m_c1[j] - m_c0[j]), j);
}

} // namespace Zelk
