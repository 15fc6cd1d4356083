#pragma once

// The building blocks of the colour spaces' row converters (within the colour folder): a
// converter over a pixel function, and the operands of any colour-setting operator.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/content/colour/ColorRowConverter.h"
#include "engine/content/operators/PDFOperator.h"

namespace Zelk {

// Converts each pixel with a function of its first component (const float*) to ARGB.
template <class PixelFunction> class PixelRowConverter final : public ColorRowConverter
{
public:
    PixelRowConverter(int32_t componentCount, PixelFunction function)
        : ColorRowConverter(componentCount), m_function(std::move(function))
    {
    }

protected:
    void ConvertPixels(const float* components, uint32_t* argb, size_t count) const override
    {
        const size_t n = static_cast<size_t>(GetComponentCount());
        for (size_t i = 0; i < count; ++i)
            argb[i] = m_function(components + i * n);
    }

private:
    PixelFunction m_function;
};

template <class PixelFunction>
std::unique_ptr<ColorRowConverter> MakePixelRowConverter(int32_t componentCount, PixelFunction function)
{
    return std::make_unique<PixelRowConverter<PixelFunction>>(componentCount, std::move(function));
}

// The numeric operands of a colour-setting operator (sc, SC, scn, SCN, g, G, rg, RG, k, K);
// none for any other operator.
std::span<const float> ColorOperands(const PDFOperator& op);

// Operand i of the operands, 0 where there is none.
inline float OperandAt(std::span<const float> operands, size_t i)
{
    return i < operands.size() ? operands[i] : 0.0f;
}

} // namespace Zelk
