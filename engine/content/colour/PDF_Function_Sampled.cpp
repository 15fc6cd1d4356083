/*
 * Looks outputs up in a grid of packed samples and blends linearly between neighbouring grid
 * points. Load checks the grid against fixed bounds, fills in absent Encode and Decode arrays and
 * keeps the sample bytes. Evaluate turns the inputs into grid positions, sums the weighted corners
 * read through Sample and maps the sums through Decode. It relies on Load's checks for the size of
 * its fixed arrays and for the number of corners it visits.
 */
#include "engine/content/colour/PDF_Function_Sampled.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Exceptions.h"
#include "engine/objects/filters/DecodeLimit.h"
#include "engine/objects/syntax/PDFObjectStream.h"

namespace Zelk {

void CPDF_Function_Sampled::Load(PDFObjectStream& stream, LoadContext& context)
{
    CPDF_File& file = context.file;
    const PDFObjectDictionary& dictionary = stream.GetDictionary();
    std::vector<float> size;
    int64_t bitsPerSample = 0;
    const bool hasSize = ReadNumbers(dictionary, "Size", file, size);
    const bool hasBits = ReadInteger(dictionary, "BitsPerSample", file, bitsPerSample);
    int64_t order = 1;
    if (ReadInteger(dictionary, "Order", file, order) && (order == 1 || order == 3))
        m_order = static_cast<int32_t>(order);
    if (!hasSize || !hasBits)
        ThrowDecorated<CObjects_Exception>(kErrorObjectCannotLoad, "Error while loading function");

    // The grid is checked before anything is sized by it: the bits it holds must fit the bound
    // on one stream's decoded data, whatever the data really holds.
    const auto m = static_cast<size_t>(m_inputCount);
    bool usable = std::find(std::begin(kBitsPerSample), std::end(kBitsPerSample), bitsPerSample) !=
                      std::end(kBitsPerSample) &&
                  m_inputCount <= kMaxInputs && size.size() >= m;
    const uint64_t maxBits = uint64_t{GetMaxDecodedSize()} * 8;
    // Starts as the bits of one grid point and is multiplied by each size: 8 bits with 3 outputs
    // on a 17 by 17 grid go from 24 to 408 to 6936 bits, or 867 bytes.
    uint64_t bits = usable ? static_cast<uint64_t>(bitsPerSample) * static_cast<uint64_t>(m_outputCount) : 0;
    // The most samples one evaluation can read: n, doubled for each input with more than one grid
    // point. Four such inputs and 3 outputs make 48.
    uint64_t reads = static_cast<uint64_t>(m_outputCount);
    usable = usable && bits <= maxBits && reads <= kMaxSampleReads;
    for (size_t i = 0; usable && i < m; ++i) {
        // Sizes arrive as floats, and from 2^31 on they would not fit an int32_t. A fraction is
        // cut off, so 2.7 counts as 2.
        const float count = size[i];
        // Each factor is checked against what is left of the bound, so the product never
        // overflows.
        if (!(count >= 1.0f) || count >= 2147483648.0f ||
            (bits != 0 && static_cast<uint64_t>(count) > maxBits / bits)) {
            usable = false;
            break;
        }
        m_size.push_back(static_cast<int32_t>(count));
        bits *= static_cast<uint64_t>(m_size.back());
        if (m_size.back() > 1)
            reads *= 2;
        usable = reads <= kMaxSampleReads;
    }
    if (!usable)
        ThrowDecorated<CObjects_Exception>(kErrorObjectCannotLoad, "Error while loading function");
    m_bitsPerSample = static_cast<int32_t>(bitsPerSample);

    // By default the Domain covers the whole grid: a size of 5 gives the pair 0, 4.
    if (!ReadNumbers(dictionary, "Encode", file, m_encode)) {
        for (int32_t count : m_size) {
            m_encode.push_back(0.0f);
            m_encode.push_back(static_cast<float>(count - 1));
        }
    }
    if (!ReadNumbers(dictionary, "Decode", file, m_decode))
        m_decode = m_range;

    // Bytes beyond the grid are never read: they are not kept.
    m_samples = SharedSampleBytes::Share(CopyDecodedData(stream, file, static_cast<size_t>((bits + 7) / 8)));
    m_sampleBytes = *m_samples;
}

// Samples are packed without padding, so sample i starts at bit i times the width. One that does
// not lie wholly within the data reads as 0, which also keeps the byte reads below in bounds.
uint32_t CPDF_Function_Sampled::Sample(uint64_t index) const
{
    const auto width = static_cast<uint64_t>(m_bitsPerSample);
    const uint64_t first = index * width;
    const std::span<const uint8_t> samples = m_sampleBytes;
    if ((first + width + 7) / 8 > samples.size())
        return 0;
    const uint64_t byte = first / 8;
    // The common widths by whole bytes.
    if (width == 8)
        return samples[byte];
    if (width == 16)
        return static_cast<uint32_t>(samples[byte]) << 8 | samples[byte + 1];
    const auto shift = static_cast<uint32_t>(first % 8);
    // At most 32 bits starting inside a byte: five bytes hold them all.
    uint64_t window = 0;
    // Places past the end count as zero bytes, so the window is always 40 bits wide and the shift
    // below holds at the end of the data too.
    const uint64_t end = std::min<uint64_t>(byte + 5, samples.size());
    for (uint64_t at = byte; at < byte + 5; ++at)
        window = (window << 8) | (at < end ? samples[at] : 0);
    // For width 12 and index 1 the sample starts at bit 12, that is byte 1 with shift 4; moving
    // the window right by 24 leaves its 12 bits lowest, and the mask drops the 4 before them.
    const uint64_t value = window >> (40 - shift - width);
    return static_cast<uint32_t>(value & ((uint64_t{1} << width) - 1));
}

void CPDF_Function_Sampled::Evaluate(std::span<const float> inputs, std::vector<float>& outputs) const
{
    CheckInputCount(inputs);
    const auto m = static_cast<size_t>(m_inputCount);
    const auto n = static_cast<size_t>(m_outputCount);
    if (m_encode.size() < 2 * m || m_decode.size() < 2 * n) {
        Fail(outputs);
        return;
    }

    // The grid cell: its lowest corner's index, and the inputs that lie between two grid points
    // with their strides and fractions.
    uint64_t base = 0;
    // The first input varies fastest, and each stride is the product of the sizes before it. On a
    // 4 by 3 grid position (2, 1) has index 2 + 1 * 4 = 6.
    uint64_t stride = 1;
    std::array<uint64_t, kMaxInputs> strides{};
    std::array<float, kMaxInputs> fractions{};
    size_t between = 0;
    for (size_t i = 0; i < m; ++i) {
        const float x = ClipValue(inputs[i], m_domain[2 * i], m_domain[2 * i + 1]);
        const float last = static_cast<float>(m_size[i] - 1);
        const float e = ClipValue(
            Interpolate(x, m_domain[2 * i], m_domain[2 * i + 1], m_encode[2 * i], m_encode[2 * i + 1]), 0.0f,
            last);
        const float low = std::floor(e);
        base += static_cast<uint64_t>(low) * stride;
        // An input exactly on a grid point needs no neighbour, which halves the corners to read
        // and keeps the index inside the grid at the last point.
        if (e > low && low < last) {
            strides[between] = stride;
            fractions[between] = e - low;
            ++between;
        }
        stride *= static_cast<uint64_t>(m_size[i]);
    }

    outputs.assign(n, 0.0f);
    // Bit d of the corner number chooses the upper or lower neighbour along the d-th input in
    // between. Fractions 0.25 and 0.5 give corner 0 the weight 0.375 and corner 1 the weight
    // 0.125. With nothing in between, one corner of weight 1 remains.
    for (uint64_t corner = 0; corner < (uint64_t{1} << between); ++corner) {
        float weight = 1.0f;
        uint64_t index = base;
        for (size_t d = 0; d < between; ++d) {
            if (corner & (uint64_t{1} << d)) {
                weight *= fractions[d];
                index += strides[d];
            } else {
                weight *= 1.0f - fractions[d];
            }
        }
        // The n samples of a grid point lie side by side, hence index * n + j.
        for (size_t j = 0; j < n; ++j)
            outputs[j] += weight * static_cast<float>(Sample(index * n + j));
    }

    // The shift is done in 64 bits so that a width of 32 works too. For 8 bits the maximum is 255,
    // and a blended sample of 51 with Decode 0, 1 becomes 0.2.
    const float maxSample = static_cast<float>((uint64_t{1} << m_bitsPerSample) - 1);
    for (size_t j = 0; j < n; ++j) {
        const float decoded = Interpolate(outputs[j], 0.0f, maxSample, m_decode[2 * j], m_decode[2 * j + 1]);
        outputs[j] = ClipToRange(decoded, j);
    }
}

} // namespace Zelk
