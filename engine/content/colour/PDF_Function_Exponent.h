#pragma once

// CPDF_Function_Exponent: the exponential interpolation function (type 2), one input raised to
// the exponent N, blending C0 into C1 per output.
#include <vector>

#include "engine/content/colour/PDF_Function.h"

namespace Zelk {

class CPDF_Function_Exponent : public CPDF_Function
{
public:
    CPDF_Function_Exponent() : CPDF_Function(kTypeExponent) {}

    // C0 + x^N (C1 - C0) per output, x being the first input clipped to the Domain; n zeros
    // when C0 and C1 differ in length or there is no Domain pair.
    void Evaluate(std::span<const float> inputs, std::vector<float>& outputs) const override;

    float GetExponent() const { return m_exponent; }

private:
    friend class CPDF_Function;

    // N (required: CObjects_Exception 21), then C0 and C1 and the output count they give.
    void Load(const PDFObjectDictionary& dictionary, LoadContext& context);

    std::vector<float> m_c0;
    std::vector<float> m_c1;
    float m_exponent = 1.0f;
};

} // namespace Zelk
