#include "engine/content/images/ReducedDecode.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "engine/content/canvas/DrawingBudgets.h"
#include "engine/content/images/Image.h"

namespace Zelk {

namespace {

std::atomic<size_t> g_imagePixels{kBudgetImagePixels};
// A picture reduced for its drawing keeps at least this many samples across each device pixel
// of a side: drawing then shrinks it by half or more, which averages every sample it has (a
// smaller shrink samples some and skips others).
constexpr float kSamplesPerDrawnPixel = 2.0f;
thread_local DrawnSize t_drawnSize;
// 0: no scope; 1: pictures wait; 2: stencil masks wait too.
thread_local uint8_t t_decodeWhenDrawn = 0;

// The 1 bits of each byte value.
constexpr std::array<uint8_t, 256> kOnes = [] {
    std::array<uint8_t, 256> ones{};
    for (unsigned value = 0; value < 256; ++value)
        ones[value] = static_cast<uint8_t>(std::popcount(value));
    return ones;
}();

} // namespace

void SetImagePixelBudget(size_t pixels)
{
    g_imagePixels = pixels == 0 ? kBudgetImagePixels : pixels;
}

int32_t DecodeReductionFor(uint64_t width, uint64_t height)
{
    const uint64_t budget = g_imagePixels.load(std::memory_order_relaxed);
    int32_t factor = 1;
    // Sides are at most 2^31, so the products stay within 64 bits; the factor stops growing once
    // a side is one pixel. A side longer than a bitmap's is reduced too, or the picture would
    // not be drawn at all.
    const uint64_t side = static_cast<uint64_t>(Image::kMaxSide);
    while (factor < (1 << 30)) {
        const uint64_t w = (width + factor - 1) / factor;
        const uint64_t h = (height + factor - 1) / factor;
        if ((w * h <= budget && w <= side && h <= side) || (w <= 1 && h <= 1))
            break;
        factor *= 2;
    }
    return factor;
}

DrawnSize DrawnSizeThrough(const Matrix& transform)
{
    float a, b, c, d, e, f;
    transform.GetValues(a, b, c, d, e, f);
    return {std::hypot(a, b), std::hypot(c, d)};
}

int32_t DrawnReductionFor(uint64_t width, uint64_t height, DrawnSize drawn)
{
    if (!drawn.IsKnown() || !std::isfinite(drawn.width) || !std::isfinite(drawn.height))
        return 1;
    // Sides of more pixels than any picture has ask for no reduction.
    const auto pixels = [](float side) {
        return static_cast<uint64_t>(std::ceil(std::min(side, static_cast<float>(INT32_MAX))));
    };
    const uint64_t drawnWidth = pixels(drawn.width * kSamplesPerDrawnPixel);
    const uint64_t drawnHeight = pixels(drawn.height * kSamplesPerDrawnPixel);
    int32_t factor = 1;
    while (factor < (1 << 30) && ((width + factor - 1) / factor > 1 || (height + factor - 1) / factor > 1)) {
        const uint64_t next = static_cast<uint64_t>(factor) * 2;
        if ((width + next - 1) / next < drawnWidth || (height + next - 1) / next < drawnHeight)
            break;
        factor *= 2;
    }
    return factor;
}

DrawnSizeScope::DrawnSizeScope(DrawnSize drawn) : m_previous(std::exchange(t_drawnSize, drawn)) {}

DrawnSizeScope::~DrawnSizeScope()
{
    t_drawnSize = m_previous;
}

DrawnSize TakeDrawnSize()
{
    return std::exchange(t_drawnSize, DrawnSize{});
}

DecodeWhenDrawnScope::DecodeWhenDrawnScope(bool stencilsToo)
    : m_previous(std::exchange(t_decodeWhenDrawn, stencilsToo ? 2 : 1))
{
}

DecodeWhenDrawnScope::~DecodeWhenDrawnScope()
{
    t_decodeWhenDrawn = m_previous;
}

bool DecodeWhenDrawnScope::IsActive()
{
    return t_decodeWhenDrawn != 0;
}

bool DecodeWhenDrawnScope::StencilsWait()
{
    return t_decodeWhenDrawn == 2;
}

ReducingRowReader::ReducingRowReader(std::unique_ptr<SampleRowReader> source, int32_t width, int32_t height,
                                     int32_t components, int32_t factor, bool average)
    : m_source(std::move(source)), m_width(width), m_height(height), m_components(components),
      m_factor(std::max(factor, 1)), m_reducedWidth((width + m_factor - 1) / m_factor),
      m_reducedHeight((height + m_factor - 1) / m_factor), m_average(average)
{
    const size_t bytes = static_cast<size_t>(m_reducedWidth) * static_cast<size_t>(m_components);
    m_sums.resize(bytes);
    m_row.resize(bytes);
}

std::span<const uint8_t> ReducingRowReader::NextRow()
{
    if (m_sourceRow >= m_height)
        return {};
    const int32_t rows = std::min(m_factor, m_height - m_sourceRow);
    const size_t n = static_cast<size_t>(m_components);
    const size_t rowBytes = static_cast<size_t>(m_width) * n;
    std::fill(m_sums.begin(), m_sums.end(), 0u);
    for (int32_t r = 0; r < rows; ++r, ++m_sourceRow) {
        const std::span<const uint8_t> row = m_source->NextRow();
        if (row.size() < rowBytes) {
            m_sourceRow = m_height; // the source failed: so do the reduced rows
            return {};
        }
        if (!m_average) {
            if (r == 0)
                for (int32_t x = 0; x < m_reducedWidth; ++x)
                    std::memcpy(&m_row[static_cast<size_t>(x) * n],
                                &row[static_cast<size_t>(x) * static_cast<size_t>(m_factor) * n], n);
            continue;
        }
        const uint8_t* sample = row.data();
        for (int32_t x = 0, column = 0; x < m_width; ++x, sample += n) {
            uint32_t* sum = &m_sums[static_cast<size_t>(column) * n];
            for (size_t k = 0; k < n; ++k)
                sum[k] += sample[k];
            if ((x + 1) % m_factor == 0)
                ++column;
        }
    }
    if (m_average) {
        for (int32_t x = 0; x < m_reducedWidth; ++x) {
            const uint32_t columns = static_cast<uint32_t>(std::min(m_factor, m_width - x * m_factor));
            const uint32_t count = columns * static_cast<uint32_t>(rows);
            for (size_t k = 0; k < n; ++k) {
                const size_t i = static_cast<size_t>(x) * n + k;
                m_row[i] = static_cast<uint8_t>((m_sums[i] + count / 2) / count);
            }
        }
    }
    return m_row;
}

ReducingBitRowReader::ReducingBitRowReader(std::unique_ptr<SampleRowReader> source, int32_t width,
                                           int32_t height, int32_t factor, bool average)
    : m_source(std::move(source)), m_width(width), m_height(height),
      m_factor(static_cast<int32_t>(std::bit_ceil(static_cast<uint32_t>(std::clamp(factor, 1, 1 << 30))))),
      m_reducedWidth((width + m_factor - 1) / m_factor), m_reducedHeight((height + m_factor - 1) / m_factor),
      m_average(average)
{
    m_sums.resize(static_cast<size_t>(m_reducedWidth));
    m_row.resize(static_cast<size_t>(m_reducedWidth));
}

std::span<const uint8_t> ReducingBitRowReader::NextRow()
{
    if (m_sourceRow >= m_height)
        return {};
    const int32_t rows = std::min(m_factor, m_height - m_sourceRow);
    const size_t rowBytes = (static_cast<size_t>(m_width) + 7) / 8;
    // The bits of the last byte past the width are padding.
    const auto tailMask = static_cast<uint8_t>(m_width % 8 == 0 ? 0xFF : 0xFF << (8 - m_width % 8));
    // The factor is a power of two: a block is whole bytes from 8 samples on, else 8 / factor
    // blocks share a byte.
    const bool wholeBytes = m_factor >= 8;
    const int32_t perByte = wholeBytes ? 1 : 8 / m_factor;
    const auto blockMask = static_cast<uint8_t>(wholeBytes ? 0xFF : (1u << m_factor) - 1);
    std::fill(m_sums.begin(), m_sums.end(), 0u);
    for (int32_t r = 0; r < rows; ++r, ++m_sourceRow) {
        const std::span<const uint8_t> row = m_source->NextRow();
        if (row.size() < rowBytes) {
            m_sourceRow = m_height; // the source failed: so do the reduced rows
            return {};
        }
        if (!m_average) {
            if (r == 0)
                for (int32_t x = 0; x < m_reducedWidth; ++x) {
                    const size_t bit = static_cast<size_t>(x) * static_cast<size_t>(m_factor);
                    m_row[static_cast<size_t>(x)] = static_cast<uint8_t>((row[bit / 8] >> (7 - bit % 8)) & 1);
                }
            continue;
        }
        if (wholeBytes) {
            // Blocks of 2^shift bytes; runs of eight bytes without a 1 bit (most of a scanned
            // page's white) are passed over whole.
            const int shift = std::countr_zero(static_cast<uint32_t>(m_factor)) - 3;
            const size_t last = rowBytes - 1;
            size_t i = 0;
            for (; i + 8 <= last; i += 8) {
                uint64_t word;
                std::memcpy(&word, &row[i], sizeof word);
                if (word != 0)
                    for (size_t j = i; j < i + 8; ++j)
                        m_sums[j >> shift] += kOnes[row[j]];
            }
            for (; i < last; ++i)
                m_sums[i >> shift] += kOnes[row[i]];
            m_sums[last >> shift] += kOnes[row[last] & tailMask];
            continue;
        }
        for (size_t i = 0; i < rowBytes; ++i) {
            const auto byte = static_cast<uint8_t>(i + 1 == rowBytes ? row[i] & tailMask : row[i]);
            if (byte == 0)
                continue;
            for (int32_t k = 0; k < perByte; ++k) {
                const size_t column = i * static_cast<size_t>(perByte) + static_cast<size_t>(k);
                if (column >= m_sums.size())
                    break; // blocks of padding alone
                const auto bits = static_cast<uint8_t>((byte >> (8 - (k + 1) * m_factor)) & blockMask);
                m_sums[column] += kOnes[bits];
            }
        }
    }
    if (m_average) {
        for (int32_t x = 0; x < m_reducedWidth; ++x) {
            const uint32_t columns = static_cast<uint32_t>(std::min(m_factor, m_width - x * m_factor));
            const uint32_t count = columns * static_cast<uint32_t>(rows);
            const uint64_t level = uint64_t{m_sums[static_cast<size_t>(x)]} * 255u;
            m_row[static_cast<size_t>(x)] = static_cast<uint8_t>((level + count / 2) / count);
        }
    }
    return m_row;
}

namespace {

// A source of bytes read in order: the data themselves, or what a stage inflates from the stage
// before it.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Up to size bytes into out; fewer only at the end of the data.
    virtual size_t Read(uint8_t* out, size_t size) = 0;
};

class MemorySource final : public ByteSource
{
public:
    explicit MemorySource(std::string data) : m_data(std::move(data)) {}
    size_t Read(uint8_t* out, size_t size) override
    {
        const size_t count = std::min(size, m_data.size() - m_position);
        std::memcpy(out, m_data.data() + m_position, count);
        m_position += count;
        return count;
    }

private:
    std::string m_data;
    size_t m_position = 0;
};

class InflateSource final : public ByteSource
{
public:
    explicit InflateSource(std::unique_ptr<ByteSource> input) : m_input(std::move(input))
    {
        m_open = inflateInit(&m_zlib) == Z_OK;
    }
    ~InflateSource() override
    {
        if (m_open)
            inflateEnd(&m_zlib);
    }
    InflateSource(const InflateSource&) = delete;
    InflateSource& operator=(const InflateSource&) = delete;

    size_t Read(uint8_t* out, size_t size) override
    {
        size_t produced = 0;
        while (m_open && !m_ended && produced < size) {
            if (m_zlib.avail_in == 0) {
                const size_t got = m_input->Read(m_buffer, sizeof m_buffer);
                if (got == 0)
                    break; // the data end before the zlib stream does
                m_zlib.next_in = m_buffer;
                m_zlib.avail_in = static_cast<uInt>(got);
            }
            m_zlib.next_out = out + produced;
            m_zlib.avail_out = static_cast<uInt>(std::min<size_t>(size - produced, UINT_MAX));
            const uInt outBefore = m_zlib.avail_out;
            const uInt inBefore = m_zlib.avail_in;
            const int rc = inflate(&m_zlib, Z_NO_FLUSH);
            produced += outBefore - m_zlib.avail_out;
            // A damaged stream keeps what it gave before the damage; one that cannot move on
            // ends too.
            if (rc == Z_STREAM_END || (rc != Z_OK && rc != Z_BUF_ERROR) ||
                (m_zlib.avail_out == outBefore && m_zlib.avail_in == inBefore))
                m_ended = true;
        }
        return produced;
    }

private:
    std::unique_ptr<ByteSource> m_input;
    z_stream m_zlib{};
    bool m_open = false;
    bool m_ended = false;
    uint8_t m_buffer[65536];
};

// Rows of rowBytes each from the source; past its end they read as zeros.
class SourceRowReader final : public SampleRowReader
{
public:
    SourceRowReader(std::unique_ptr<ByteSource> source, size_t rowBytes)
        : m_source(std::move(source)), m_row(rowBytes)
    {
    }
    std::span<const uint8_t> NextRow() override
    {
        const size_t got = m_ended ? 0 : m_source->Read(m_row.data(), m_row.size());
        if (got < m_row.size()) {
            m_ended = true;
            std::fill(m_row.begin() + static_cast<std::ptrdiff_t>(got), m_row.end(), 0);
        }
        return m_row;
    }

private:
    std::unique_ptr<ByteSource> m_source;
    std::vector<uint8_t> m_row;
    bool m_ended = false;
};

// Rows of predicted data from the source, undone one at a time as they are read; past the end
// of the data they read as zeros. A PNG row is undone together with the row before it, given
// again as an unpredicted row, so that the predictor sees the row above as it does over whole
// data (a row cut short keeps that row's bytes in its tail).
class PredictedRowReader final : public SampleRowReader
{
public:
    PredictedRowReader(std::unique_ptr<ByteSource> source, const PredictorParameters& parameters)
        : m_source(std::move(source)), m_predictor(parameters), m_png(parameters.predictor >= 10),
          m_rowBytes(static_cast<size_t>(m_predictor.GetRowBytes() - m_predictor.GetPixelBytes())),
          m_row(m_rowBytes, 0), m_data(m_rowBytes)
    {
    }
    std::span<const uint8_t> NextRow() override
    {
        size_t got = 0;
        uint8_t tag = 0;
        if (!m_ended && (!m_png || m_source->Read(&tag, 1) == 1))
            got = m_source->Read(m_data.data(), m_data.size());
        if (got == 0) {
            m_ended = true;
            std::fill(m_row.begin(), m_row.end(), 0);
            return m_row;
        }
        m_ended = got < m_data.size();
        m_input.clear();
        if (m_png) {
            m_input.push_back(0);
            m_input.insert(m_input.end(), m_row.begin(), m_row.end());
            m_input.push_back(tag);
        }
        m_input.insert(m_input.end(), m_data.begin(), m_data.begin() + static_cast<std::ptrdiff_t>(got));
        const size_t skipped = m_png ? m_rowBytes : 0;
        if (!m_predictor.Apply(m_input, m_output) || m_output.size() < skipped + m_rowBytes) {
            m_ended = true;
            std::fill(m_row.begin(), m_row.end(), 0);
            return m_row;
        }
        std::memcpy(m_row.data(), m_output.data() + skipped, m_rowBytes);
        return m_row;
    }

private:
    std::unique_ptr<ByteSource> m_source;
    PredictorState m_predictor;
    bool m_png;
    size_t m_rowBytes;
    std::vector<uint8_t> m_row, m_data, m_input;
    std::string m_output;
    bool m_ended = false;
};

// Bytes handed in as a decoder makes them, read back as rows of rowBytes each; once the input
// is finished, what it lacks reads as zeros.
class PushedRows final : public SampleRowReader
{
public:
    explicit PushedRows(size_t rowBytes) : m_rowBytes(rowBytes), m_row(rowBytes) {}
    void Push(std::span<const uint8_t> bytes)
    {
        m_pending.insert(m_pending.end(), bytes.begin(), bytes.end());
    }
    size_t RowsHeld() const { return (m_pending.size() - m_read) / m_rowBytes; }
    void Finish() { m_finished = true; }
    std::span<const uint8_t> NextRow() override
    {
        const size_t count = std::min(m_rowBytes, m_pending.size() - m_read);
        if (count < m_rowBytes && !m_finished)
            return {};
        std::copy_n(m_pending.begin() + static_cast<std::ptrdiff_t>(m_read), count, m_row.begin());
        std::fill(m_row.begin() + static_cast<std::ptrdiff_t>(count), m_row.end(), 0);
        m_read += count;
        if (m_read == m_pending.size()) {
            m_pending.clear();
            m_read = 0;
        }
        return m_row;
    }

private:
    size_t m_rowBytes;
    std::vector<uint8_t> m_row;
    std::vector<uint8_t> m_pending;
    size_t m_read = 0;
    bool m_finished = false;
};

} // namespace

std::unique_ptr<ImageSamples> DecodeReducedFaxRows(std::span<const uint8_t> data,
                                                   const FaxParameters& parameters, int32_t width,
                                                   int32_t height, int32_t factor, bool average)
{
    if (width <= 0 || height <= 0 || factor <= 0)
        return nullptr;
    auto pushed = std::make_unique<PushedRows>((static_cast<size_t>(width) + 7) / 8);
    PushedRows& rows = *pushed;
    ReducingBitRowReader reducer(std::move(pushed), width, height, factor, average);
    const auto blockRows = static_cast<size_t>(std::bit_ceil(static_cast<uint32_t>(factor)));
    const auto reducedWidth = static_cast<size_t>(reducer.GetWidth());
    const int32_t reducedHeight = reducer.GetHeight();
    // Room for the rows as an 8-bit bitmap pads them, which then takes the levels over in place.
    std::string levels;
    levels.reserve((reducedWidth + 3) / 4 * 4 * static_cast<size_t>(reducedHeight));
    int32_t done = 0;
    const auto reduceRow = [&] {
        const std::span<const uint8_t> row = reducer.NextRow();
        levels.insert(levels.end(), row.begin(), row.end());
        ++done;
    };
    const FaxRowSink sink = [&](std::span<const uint8_t> row) {
        if (done >= reducedHeight)
            return true; // rows past the picture's end are not drawn
        rows.Push(row);
        while (done < reducedHeight && rows.RowsHeld() >= blockRows)
            reduceRow();
        return true;
    };
    if (!DecodeCCITTFaxRows(data, parameters, sink))
        return nullptr;
    rows.Finish();
    while (done < reducedHeight)
        reduceRow();
    return ImageSamples::FromInterleavedData(reducer.GetWidth(), reducedHeight, 1, std::move(levels));
}

bool CanReduceWithPredictor(const PredictorParameters& parameters, int32_t width, int32_t components)
{
    if (parameters.predictor == 1)
        return true;
    const PredictorState state(parameters);
    return (parameters.predictor == 2 || parameters.predictor >= 10) && state.IsActive() &&
           parameters.bitsPerComponent == 8 && parameters.colors == components && parameters.columns == width;
}

std::unique_ptr<ImageSamples> OpenReducedBitRows(std::string data, int32_t stages, int32_t width,
                                                 int32_t height, int32_t factor, bool average)
{
    if (width <= 0 || height <= 0 || stages < 0 || factor <= 0)
        return nullptr;
    std::unique_ptr<ByteSource> source = std::make_unique<MemorySource>(std::move(data));
    for (int32_t i = 0; i < stages; ++i)
        source = std::make_unique<InflateSource>(std::move(source));
    auto rows = std::make_unique<SourceRowReader>(std::move(source), (static_cast<size_t>(width) + 7) / 8);
    auto reader = std::make_unique<ReducingBitRowReader>(std::move(rows), width, height, factor, average);
    const int32_t reducedWidth = reader->GetWidth();
    const int32_t reducedHeight = reader->GetHeight();
    return ImageSamples::FromRowReader(reducedWidth, reducedHeight, 1, std::move(reader));
}

std::unique_ptr<ImageSamples> OpenReducedFlateRows(std::string data, int32_t stages, int32_t width,
                                                   int32_t height, int32_t components, int32_t factor,
                                                   bool average, const PredictorParameters& predictor)
{
    if (width <= 0 || height <= 0 || components <= 0 || stages <= 0 || factor <= 0 ||
        !CanReduceWithPredictor(predictor, width, components))
        return nullptr;
    std::unique_ptr<ByteSource> source = std::make_unique<MemorySource>(std::move(data));
    for (int32_t i = 0; i < stages; ++i)
        source = std::make_unique<InflateSource>(std::move(source));
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(components);
    std::unique_ptr<SampleRowReader> rows;
    if (predictor.predictor == 1)
        rows = std::make_unique<SourceRowReader>(std::move(source), rowBytes);
    else
        rows = std::make_unique<PredictedRowReader>(std::move(source), predictor);
    auto reader =
        std::make_unique<ReducingRowReader>(std::move(rows), width, height, components, factor, average);
    const int32_t reducedWidth = reader->GetWidth();
    const int32_t reducedHeight = reader->GetHeight();
    return ImageSamples::FromRowReader(reducedWidth, reducedHeight, components, std::move(reader));
}

} // namespace Zelk
