#include "engine/objects/filters/CCITT_Fax.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/objects/filters/CCITT_Fax_Tables.h"

namespace Zelk {

namespace {

enum Stage : int32_t
{
    kNormal = 0,
    kAfterMakeUp = 1,
    kRowComplete = 2,
    kFirstHorizontalRun = 3,
    kSecondHorizontalRun = 4,
};

enum CodingMode : int32_t
{
    kOneDimensional = 1,
    kTwoDimensional = 2,
};

constexpr uint32_t kEndOfLine = 1; // 000000000001 as the next 12 bits

// Sets the pixels [from, to) of a row of one bit per pixel.
void SetPixels(uint8_t* row, int32_t from, int32_t to)
{
    if (from >= to)
        return;
    const int32_t firstByte = from >> 3, lastByte = (to - 1) >> 3;
    const uint8_t head = static_cast<uint8_t>(0xFFu >> (from & 7));
    const uint8_t tail = static_cast<uint8_t>(0xFFu << (7 - ((to - 1) & 7)));
    if (firstByte == lastByte) {
        row[firstByte] |= head & tail;
        return;
    }
    row[firstByte] |= head;
    std::memset(row + firstByte + 1, 0xFF, static_cast<size_t>(lastByte - firstByte - 1));
    row[lastByte] |= tail;
}

// Inverts the bytes, a word at a time where it can: rows can be 2^28 bytes wide.
void Invert(uint8_t* bytes, size_t count)
{
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        word = ~word;
        std::memcpy(bytes + i, &word, 8);
    }
    for (; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(~bytes[i]);
}

// The first index from at on whose byte is not value; end when there is none.
int32_t SkipBytesOf(const uint8_t* row, int32_t at, int32_t end, uint8_t value)
{
    const uint64_t pattern = value ? ~uint64_t{0} : 0;
    while (at + 8 <= end) {
        uint64_t word;
        std::memcpy(&word, row + at, 8);
        if (word != pattern)
            break;
        at += 8;
    }
    while (at < end && row[at] == value)
        ++at;
    return at;
}

// The decoder's state for one pass over the data: the input window, the coding position in the
// row being decoded, and the reference row kept as the list of its changing elements (the pixels
// whose colour differs from the pixel before them, white assumed before the row). Without an
// output string the pass only measures what the decode makes.
class FaxDecoderState
{
public:
    // With a sink the rows go to it as they are made and, like a pass that only measures with
    // countOutput false, no output counts as held.
    FaxDecoderState(std::span<const uint8_t> data, const FaxParameters& parameters, std::string* out,
                    const FaxRowSink* sink = nullptr, bool countOutput = true)
        : m_parameters(parameters), m_data(data), m_out(out), m_sink(sink),
          m_countOutput(countOutput && !sink), m_rowBytes(((parameters.columns - 1) >> 3) + 1),
          m_codingMode(parameters.k < 0 ? kTwoDimensional : kOneDimensional),
          m_current(static_cast<size_t>(m_rowBytes), 0)
    {
    }

    // False on a coding error, or when what the pass holds (the output, the row being decoded
    // and the reference row's changing elements) would pass maxHeld bytes.
    bool Decode(size_t maxHeld);
    size_t OutputSize() const { return m_outputSize; }

private:
    void Refill()
    {
        while (m_bitsUsed >= 8 && m_position < m_data.size()) {
            m_window = m_window << 8 | m_data[m_position++];
            m_bitsUsed -= 8;
        }
    }
    // The next n bits (n <= 13); bits beyond the data read as 0.
    uint32_t Peek(int32_t n) const
    {
        if (m_bitsUsed >= 32)
            return 0;
        const uint32_t unused = m_window << m_bitsUsed;
        return unused >> (32 - n);
    }
    void Consume(int32_t n) { m_bitsUsed = std::min(m_bitsUsed + n, 32); }

    template <int Bits> int32_t ReadCode(const FaxCodeTable<Bits>& table)
    {
        const FaxCode& code = table.entries[Peek(Bits)];
        if (code.length == 0)
            return kInvalidCode;
        Consume(code.length);
        return code.value;
    }

    // Bytes held: the output (as reserved when it is being written), the row and the change list.
    size_t Held(size_t changeCapacity) const
    {
        const size_t output = !m_countOutput ? 0
                              : m_out        ? std::max(m_outputSize, m_out->capacity())
                                             : m_outputSize;
        return output + static_cast<size_t>(m_rowBytes) + changeCapacity * sizeof(int32_t);
    }
    bool AddChange(int32_t x, size_t maxHeld);
    bool EmitRow(size_t maxHeld);
    bool DecodeRun(bool horizontalMode);
    bool DecodeTwoDimensional();
    bool DecodeElement()
    {
        if (m_codingMode == kOneDimensional)
            return DecodeRun(false);
        if (m_stage == kFirstHorizontalRun || m_stage == kSecondHorizontalRun)
            return DecodeRun(true);
        return DecodeTwoDimensional();
    }

    const FaxParameters& m_parameters;
    std::span<const uint8_t> m_data;
    std::string* m_out;
    const FaxRowSink* m_sink;
    bool m_countOutput;
    std::vector<uint8_t> m_emitted; // the row handed to the sink
    size_t m_outputSize = 0;
    size_t m_position = 0;
    int32_t m_rowBytes;
    int32_t m_rowsDone = 0;
    int32_t m_bitsUsed = 32;
    uint32_t m_window = 0;
    bool m_black = false;
    int32_t m_stage = kNormal;
    int32_t m_a0 = -1;
    int32_t m_codingMode;
    int32_t m_eolCount = 0;
    std::vector<uint8_t> m_current; // 1 is black
    std::vector<int32_t> m_changes; // changing elements of the reference row
    size_t m_nextChange = 0;        // first changing element after a0
};

// The list grows by doubling, and while it moves the old and the new list are both held.
bool FaxDecoderState::AddChange(int32_t x, size_t maxHeld)
{
    if (m_changes.size() == m_changes.capacity()) {
        const size_t grown = std::max<size_t>(64, m_changes.capacity() * 2);
        if (Held(m_changes.capacity() + grown) > maxHeld)
            return false;
        m_changes.reserve(grown);
    }
    m_changes.push_back(x);
    return true;
}

bool FaxDecoderState::EmitRow(size_t maxHeld)
{
    const auto rowBytes = static_cast<size_t>(m_rowBytes);
    m_outputSize += rowBytes;
    if (Held(m_changes.capacity()) > maxHeld)
        return false;
    if (m_out) {
        const size_t start = m_out->size();
        m_out->append(reinterpret_cast<const char*>(m_current.data()), rowBytes);
        if (!m_parameters.blackIs1)
            Invert(reinterpret_cast<uint8_t*>(m_out->data()) + start, rowBytes);
    }
    if (m_sink) {
        m_emitted.assign(m_current.begin(), m_current.begin() + static_cast<std::ptrdiff_t>(rowBytes));
        if (!m_parameters.blackIs1)
            Invert(m_emitted.data(), rowBytes);
        if (!(*m_sink)(m_emitted))
            return false;
    }

    // The reference row for the next row: where the colour changes, skipping whole bytes (and
    // whole words) of one colour.
    m_changes.clear();
    const int32_t columns = m_parameters.columns;
    const uint8_t* row = m_current.data();
    bool black = false;
    for (int32_t byteIndex = 0; byteIndex < m_rowBytes;) {
        byteIndex = SkipBytesOf(row, byteIndex, m_rowBytes, black ? 0xFF : 0x00);
        if (byteIndex >= m_rowBytes)
            break;
        const uint8_t byte = row[byteIndex];
        for (int32_t bit = 0; bit < 8; ++bit) {
            const int32_t x = byteIndex * 8 + bit;
            if (x >= columns)
                break;
            const bool pixel = (byte >> (7 - bit)) & 1;
            if (pixel != black) {
                if (!AddChange(x, maxHeld))
                    return false;
                black = pixel;
            }
        }
        ++byteIndex;
    }
    std::memset(m_current.data(), 0, m_current.size());
    ++m_rowsDone;
    m_stage = kNormal;
    m_black = false;
    m_a0 = -1;
    m_nextChange = 0;
    return true;
}

bool FaxDecoderState::DecodeRun(bool horizontalMode)
{
    if (m_a0 < 0)
        m_a0 = 0;
    const int32_t run = m_black ? ReadCode(BlackRunTable()) : ReadCode(WhiteRunTable());
    if (run < 0 || int64_t{m_a0} + run > m_parameters.columns)
        return false;
    if (m_black)
        SetPixels(m_current.data(), m_a0, m_a0 + run);
    m_a0 += run;
    if (run >= 64) {
        if (!horizontalMode)
            m_stage = kAfterMakeUp;
        return true;
    }
    m_black = !m_black;
    if (!horizontalMode)
        m_stage = kNormal;
    else
        m_stage = m_stage == kFirstHorizontalRun ? kSecondHorizontalRun : kNormal;
    return true;
}

bool FaxDecoderState::DecodeTwoDimensional()
{
    const int32_t mode = ReadCode(ModeTable());
    if (mode == kInvalidCode)
        return false;
    if (mode == kModeHorizontal) {
        m_stage = kFirstHorizontalRun;
        return true;
    }

    // b1: the first changing element after a0 of the colour opposite to the current one; the
    // elements alternate in colour, black first. b2: the changing element after b1.
    const int32_t columns = m_parameters.columns;
    while (m_nextChange < m_changes.size() && m_changes[m_nextChange] <= m_a0)
        ++m_nextChange;
    size_t b1Index = m_nextChange;
    const bool firstIsBlack = b1Index % 2 == 0;
    if (firstIsBlack == m_black)
        ++b1Index;
    const int32_t b1 = b1Index < m_changes.size() ? m_changes[b1Index] : columns;
    const int32_t b2 = b1Index + 1 < m_changes.size() ? m_changes[b1Index + 1] : columns;

    const int32_t from = std::max(m_a0, 0);
    if (mode == kModePass) {
        if (m_black)
            SetPixels(m_current.data(), from, b2);
        m_a0 = b2;
        return true;
    }
    // A vertical mode: a1 lies within three pixels of b1, and must stay inside the row and not
    // before the coding position, so that no pixel outside the row is ever written.
    // Counted in 64 bits: b1 may be the row's end, and Columns may be the largest 32-bit value.
    const int64_t target = int64_t{b1} + 3 - mode;
    if (target < 0 || target < m_a0 || target > columns)
        return false;
    const auto a1 = static_cast<int32_t>(target);
    if (m_black)
        SetPixels(m_current.data(), from, a1);
    m_a0 = a1;
    m_black = !m_black;
    return true;
}

bool FaxDecoderState::Decode(size_t maxHeld)
{
    const FaxParameters& p = m_parameters;
    const int32_t finishingEols = p.k < 0 ? 2 : 6;
    for (;;) {
        if (m_stage == kRowComplete) {
            if (!EmitRow(maxHeld))
                return false;
            if (!p.endOfBlock && p.rows > 0 && m_rowsDone >= p.rows)
                return true;
            if (p.k > 0 && m_eolCount == 0)
                m_codingMode = m_rowsDone % p.k == 0 ? kOneDimensional : kTwoDimensional;
            if (p.encodedByteAlign) {
                // With EndOfLine the next EOL, not the next row's data, ends on a byte boundary.
                const int32_t target = p.endOfLine ? 12 : 8;
                Consume(((target - m_bitsUsed) % 8 + 8) % 8);
            }
        }

        Refill();
        if (m_bitsUsed >= 32) {
            if (m_a0 > 0) {
                m_stage = kRowComplete;
                continue;
            }
            return true;
        }

        const uint32_t next = Peek(12);
        if (next == 0) {
            Consume(1); // fill
            continue;
        }
        bool endOfLine = false;
        if (next == kEndOfLine) {
            Consume(12);
            ++m_eolCount;
            endOfLine = true;
            if (p.k > 0) {
                m_codingMode = Peek(1) ? kOneDimensional : kTwoDimensional;
                Consume(1);
            }
        } else {
            m_eolCount = 0;
            if (!DecodeElement())
                return false;
        }

        if (m_stage == kAfterMakeUp || m_stage == kFirstHorizontalRun || m_stage == kSecondHorizontalRun)
            continue;
        if ((endOfLine || m_a0 >= p.columns) && m_a0 > 0)
            m_stage = kRowComplete;
        else if (m_eolCount == finishingEols)
            return true;
    }
}

} // namespace

bool DecodeCCITTFax(std::span<const uint8_t> data, const FaxParameters& parameters, std::string& out,
                    size_t maxOutput)
{
    out.clear();
    if (parameters.columns <= 0)
        return false;
    const size_t rowBytes = static_cast<size_t>(((parameters.columns - 1) >> 3) + 1);
    // The row being decoded is held beside the output and counts against the bound.
    if (rowBytes > maxOutput / 2)
        return false;
    // The first pass measures the output, so that the second writes it into one string of its
    // final size: a string grown row by row would hold its old and its new copy at once, close
    // to twice the bound. A decode that fails or passes the bound fails in the first pass,
    // before any output is made.
    size_t size = 0;
    {
        FaxDecoderState measure(data, parameters, nullptr);
        if (!measure.Decode(maxOutput))
            return false;
        size = measure.OutputSize();
    }
    // Room for rows padded to whole 32-bit words, as a 1-bit bitmap lays them out, so that one
    // can take the bytes over and widen the rows in place (when that stays within the bound).
    const size_t paddedRow = (rowBytes + 3) / 4 * 4;
    const size_t padded = size / rowBytes * paddedRow + size % rowBytes;
    std::string decoded;
    decoded.reserve(padded <= maxOutput ? padded : size);
    FaxDecoderState state(data, parameters, &decoded);
    if (!state.Decode(maxOutput))
        return false;
    out = std::move(decoded);
    return true;
}

bool DecodeCCITTFaxRows(std::span<const uint8_t> data, const FaxParameters& parameters,
                        const FaxRowSink& sink, size_t maxHeld)
{
    if (parameters.columns <= 0)
        return false;
    const size_t rowBytes = static_cast<size_t>(((parameters.columns - 1) >> 3) + 1);
    // The row being decoded and the one handed on.
    if (rowBytes > maxHeld / 2)
        return false;
    {
        FaxDecoderState measure(data, parameters, nullptr, nullptr, false);
        if (!measure.Decode(maxHeld))
            return false;
    }
    FaxDecoderState state(data, parameters, nullptr, &sink);
    return state.Decode(maxHeld);
}

} // namespace Zelk
