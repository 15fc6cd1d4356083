/*
 * Undoes the prediction applied to rows of samples before compression. The PredictorState
 * constructor checks the parameters and works out the row sizes; Apply then rebuilds the rows in
 * order, each from its input bytes, the bytes to its left and the row above. For predictor 2 the
 * row is copied first and UndoHorizontalDifferencing then adds up its samples in place.
 */
#include "engine/objects/filters/Predictor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/objects/base/Bytes.h"

namespace Zelk {

namespace {

constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Gathers the bits most significant first, across byte borders: 4 bits at offset 4 of 0xA7 give 7.
uint32_t ReadSample(const uint8_t* data, int64_t bitOffset, int32_t bits)
{
    uint32_t value = 0;
    for (int32_t i = 0; i < bits; ++i, ++bitOffset)
        value = value << 1 | ((data[bitOffset >> 3] >> (7 - (bitOffset & 7))) & 1u);
    return value;
}

// Clears bits as well as setting them, because the row still holds the old difference there;
// neighbouring samples in the same byte are untouched.
void WriteSample(uint8_t* data, int64_t bitOffset, int32_t bits, uint32_t value)
{
    for (int32_t i = bits - 1; i >= 0; --i, ++bitOffset) {
        const uint8_t mask = static_cast<uint8_t>(0x80u >> (bitOffset & 7));
        if ((value >> i) & 1u)
            data[bitOffset >> 3] |= mask;
        else
            data[bitOffset >> 3] &= static_cast<uint8_t>(~mask);
    }
}

} // namespace

// An early return leaves m_active false, and Apply then copies its input unchanged.
PredictorState::PredictorState(const PredictorParameters& parameters)
    : m_predictor(parameters.predictor), m_colors(parameters.colors), m_bits(parameters.bitsPerComponent)
{
    const int64_t columns = parameters.columns;
    if (m_predictor == 1 || columns <= 0 || m_colors <= 0 || m_bits <= 0)
        return;
    const int64_t bitsPerRow = columns * m_colors * m_bits;
    const int64_t pixelBytes = (int64_t{m_colors} * m_bits + 7) / 8;
    // A row buffer is one pixel of zeros plus the data: 10 columns of one 1-bit colour take 1 + 2
    // = 3 bytes, 100 columns of three 8-bit colours 3 + 300 = 303.
    const int64_t rowBytes = pixelBytes + (bitsPerRow + 7) / 8;
    if (bitsPerRow + 7 > kInt32Max || rowBytes > kInt32Max)
        return;
    // Samples that are not whole bytes pass through a uint32_t, so they cannot be wider than 32
    // bits.
    if (m_predictor == 2 && m_bits > 32 && m_bits % 8 != 0)
        return;
    m_valuesPerRow = static_cast<int32_t>(columns * m_colors);
    m_pixelBytes = static_cast<int32_t>(pixelBytes);
    m_rowBytes = static_cast<int32_t>(rowBytes);
    m_active = true;
}

// The row pointer is at the data, past the zero pixel. The first pixel is stored as it is; the
// rest go left to right, because each sample needs its left neighbour already restored.
void PredictorState::UndoHorizontalDifferencing(uint8_t* row) const
{
    if (m_bits % 8 == 0) {
        // Whole-byte samples: add each sample to the one Colors samples before, with the carry
        // running from the last (least significant) byte of the sample.
        const int64_t sampleBytes = m_bits / 8;
        const int64_t distance = sampleBytes * m_colors;
        for (int64_t sample = m_colors; sample < m_valuesPerRow; ++sample) {
            uint8_t* target = row + sample * sampleBytes;
            unsigned carry = 0;
            for (int64_t i = sampleBytes - 1; i >= 0; --i) {
                // For 16 bits, 0x01FF + 0x0001: the low bytes give 0x100, so 00 is kept and 1
                // carried, and the high byte becomes 02. The carry out of the first byte is
                // dropped.
                const unsigned sum = target[i] + target[i - distance] + carry;
                target[i] = static_cast<uint8_t>(sum);
                carry = sum >> 8;
            }
        }
        return;
    }
    const uint32_t mask = m_bits == 32 ? 0xFFFFFFFFu : (1u << m_bits) - 1;
    for (int64_t sample = m_colors; sample < m_valuesPerRow; ++sample) {
        const uint32_t left = ReadSample(row, (sample - m_colors) * m_bits, m_bits);
        const uint32_t value = ReadSample(row, sample * m_bits, m_bits);
        // Sums wrap within the sample: for 4 bits, 14 + 3 = 17 becomes 1.
        WriteSample(row, sample * m_bits, m_bits, (value + left) & mask);
    }
}

bool PredictorState::Apply(std::span<const uint8_t> in, std::string& out, size_t maxOutput) const
{
    out.clear();
    if (!m_active) {
        if (in.size() > maxOutput)
            return false;
        out.assign(AsChars(in));
        return true;
    }
    const size_t pb = static_cast<size_t>(m_pixelBytes);
    const size_t rowBytes = static_cast<size_t>(m_rowBytes);
    const size_t dataBytes = rowBytes - pb;
    if (in.empty())
        return true;
    // Not even one row would fit, so this fails before the row buffers are allocated.
    if (dataBytes > maxOutput)
        return false;
    out.reserve(std::min(in.size(), maxOutput));

    // Each row starts with a pixel of zeros, so that "left" and "above left" of the first
    // pixel read 0 without a test in the loops.
    std::vector<uint8_t> previous(rowBytes, 0);
    std::vector<uint8_t> current(rowBytes, 0);
    size_t pos = 0;
    for (;;) {
        int32_t algorithm = m_predictor;
        if (m_predictor >= 10) {
            if (pos >= in.size())
                break;
            // From 10 on, each row's leading tag byte picks the algorithm, whichever predictor was
            // declared: tag 2 gives 12, the row above. Tags over 4 reach the default case and copy
            // the row.
            algorithm = in[pos++] + 10;
        }
        const size_t available = std::min(dataBytes, in.size() - pos);
        // A tag with no data after it adds no row.
        if (available == 0)
            break;
        const size_t end = pb + available;
        const uint8_t* source = in.data() + pos;
        pos += available;
        uint8_t* row = current.data();
        const uint8_t* up = previous.data();
        switch (algorithm) {
        // The left byte is one whole pixel back and already decoded, so these loops must run
        // forwards.
        case 11:
            for (size_t i = pb; i < end; ++i)
                row[i] = static_cast<uint8_t>(row[i - pb] + source[i - pb]);
            break;
        case 12:
            for (size_t i = pb; i < end; ++i)
                row[i] = static_cast<uint8_t>(up[i] + source[i - pb]);
            break;
        case 13:
            for (size_t i = pb; i < end; ++i)
                row[i] = static_cast<uint8_t>(((row[i - pb] + up[i]) >> 1) + source[i - pb]);
            break;
        case 14:
            for (size_t i = pb; i < end; ++i) {
                const int left = row[i - pb], above = up[i], aboveLeft = up[i - pb];
                const int p = left + above - aboveLeft;
                const int pa = std::abs(p - left), pbDistance = std::abs(p - above),
                          pc = std::abs(p - aboveLeft);
                // The neighbour nearest to p wins, ties going to left, then above. Left 50, above
                // 60 and above left 55 give p = 55 and distances 5, 5 and 0, so 55 is predicted.
                const int predicted = pa <= pbDistance && pa <= pc ? left
                                      : pbDistance <= pc           ? above
                                                                   : aboveLeft;
                row[i] = static_cast<uint8_t>(predicted + source[i - pb]);
            }
            break;
        default:
            std::memcpy(row + pb, source, available);
            break;
        }
        // A row cut short keeps the previous row's bytes in its tail.
        std::memcpy(row + end, up + end, rowBytes - end);
        if (m_predictor == 2)
            UndoHorizontalDifferencing(row + pb);
        // On failure the rows already appended stay in out.
        if (out.size() + dataBytes > maxOutput)
            return false;
        ReserveWithin(out, out.size() + dataBytes, maxOutput);
        out.append(reinterpret_cast<const char*>(row + pb), dataBytes);
        // The finished row becomes the row above. The old one is overwritten from pb on, so the
        // zero pixel in front survives in both buffers.
        std::swap(previous, current);
        // A short row is the last, though it was written at full length.
        if (available < dataBytes)
            break;
    }
    return true;
}

} // namespace Zelk
