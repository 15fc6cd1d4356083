#pragma once

// CPDF_Function_Sampled: the sampled function (type 0), a table of samples on an m-dimensional
// grid read multilinearly. The sample bytes are shared with every function holding equal ones
// (SharedSampleBytes).
#include <cstdint>
#include <span>
#include <vector>

#include "engine/content/colour/PDF_Function.h"
#include "engine/content/colour/SharedSampleBytes.h"

namespace Zelk {

class CPDF_Function_Sampled : public CPDF_Function
{
public:
    // The widths a sample may have.
    static constexpr int32_t kBitsPerSample[] = {1, 2, 4, 8, 12, 16, 24, 32};
    // The most inputs a sampled function may have, and the most sample reads one evaluation may
    // make (2 per input that lies between grid points, times n): beyond them a function would
    // cost too much per colour to be usable, and is refused.
    static constexpr int32_t kMaxInputs = 32;
    static constexpr uint64_t kMaxSampleReads = uint64_t{1} << 16;

    CPDF_Function_Sampled() : CPDF_Function(kTypeSampled) {}

    // Each input clipped to its Domain and mapped through its Encode pair onto the grid; each
    // output the multilinear interpolation of the samples around that point, mapped through its
    // Decode pair and clipped to the Range. Samples beyond the data read as 0. n zeros when
    // Encode or Decode are too short.
    void Evaluate(std::span<const float> inputs, std::vector<float>& outputs) const override;

    int32_t GetBitsPerSample() const { return m_bitsPerSample; }
    std::span<const int32_t> GetSize() const { return m_size; }
    // The sample bytes held (the grid's, no more), perhaps shared with other functions.
    std::span<const uint8_t> GetSampleBytes() const { return m_sampleBytes; }

private:
    friend class CPDF_Function;

    // The decoded stream data, Size, BitsPerSample, Order, Encode and Decode. Raises
    // CObjects_Exception 21 "Error while loading function" when Size or BitsPerSample is
    // missing, and when they cannot describe a grid: fewer Size values than inputs, a Size
    // below 1, a width not in kBitsPerSample, a grid larger than the bound on decoded stream
    // data, or one that would cost more than the limits above to evaluate.
    void Load(PDFObjectStream& stream, LoadContext& context);

    // Sample number index, high bit first; 0 when the data does not hold all of it.
    uint32_t Sample(uint64_t index) const;

    std::vector<int32_t> m_size;
    int32_t m_bitsPerSample = -1;
    int32_t m_order = 1;
    std::vector<float> m_encode;
    std::vector<float> m_decode;
    // The table held, and a view of it read by Sample.
    SharedSampleBytes::Bytes m_samples;
    std::span<const uint8_t> m_sampleBytes;
};

} // namespace Zelk
