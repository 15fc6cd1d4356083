#pragma once

// Pictures too large to hold decoded (kBudgetImagePixels) are decoded reduced: rows of samples are
// read one after another from their decoder and every block of factor × factor samples becomes
// one, so that neither the whole picture nor its whole sample bytes are ever held. The readers
// made here own what they read from; the samples built from them own the readers.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/objects/filters/CCITT_Fax.h"
#include "engine/objects/filters/ImageSamples.h"
#include "engine/objects/filters/Predictor.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk {

// The budget of held pixels in force: kBudgetImagePixels unless a test lowered it (to check the
// reduction on small pictures); 0 restores it. Process-wide.
void SetImagePixelBudget(size_t pixels);

// The power of two by which a picture of width × height pixels is reduced in each direction to
// stay within the budget and within a bitmap's sides (Image::kMaxSide): 1 for pictures within
// both.
int32_t DecodeReductionFor(uint64_t width, uint64_t height);

// The device pixels that the sides of a picture span where it is drawn (its unit square's sides
// through the transform to the device); 0 for a side not known.
struct DrawnSize
{
    float width = 0.0f;
    float height = 0.0f;

    bool IsKnown() const { return width > 0.0f && height > 0.0f; }
};

// The size of a picture drawn through the transform (from its unit square to the device).
DrawnSize DrawnSizeThrough(const Matrix& transform);

// The power of two by which a picture of width × height pixels can be reduced in each direction
// and still give every device pixel of each side two samples: the reduced sides, rounded up as
// the reduction rounds them, stay at or above twice the drawn sides rounded up. 1 when the size
// is not known or the picture is drawn at half its size or larger.
int32_t DrawnReductionFor(uint64_t width, uint64_t height, DrawnSize drawn);

// The size at which the picture loaded next on this thread is drawn, for the scope's life: a
// page that knows the device it is drawn for (an export) names each picture's size as it loads
// it. The picture's own load takes it (TakeDrawnSize), so that the masks and pictures it loads
// in turn see none.
class DrawnSizeScope
{
public:
    explicit DrawnSizeScope(DrawnSize drawn);
    ~DrawnSizeScope();
    DrawnSizeScope(const DrawnSizeScope&) = delete;
    DrawnSizeScope& operator=(const DrawnSizeScope&) = delete;

private:
    DrawnSize m_previous;
};

// The size the scope in force names, which is then cleared; unknown outside a scope.
DrawnSize TakeDrawnSize();

// While it lives, the pictures this thread reads from the file for a page drawn once (an export)
// wait to be decoded until they are drawn, and let their pixels go once drawn, so that a page of
// many pictures holds one at a time rather than all of them from its loading to its end. A
// picture drawn a second time keeps its pixels from then on, and so does one that anything but
// such a drawing asks for.
class DecodeWhenDrawnScope
{
public:
    // With stencilsToo, stencil masks (ImageMask pictures) wait as well: for a reading of the
    // page's text, which draws nothing, they would be decoded for nothing; a drawing decodes them
    // when it comes.
    explicit DecodeWhenDrawnScope(bool stencilsToo = false);
    ~DecodeWhenDrawnScope();
    DecodeWhenDrawnScope(const DecodeWhenDrawnScope&) = delete;
    DecodeWhenDrawnScope& operator=(const DecodeWhenDrawnScope&) = delete;

    // Whether a scope lives on this thread.
    static bool IsActive();
    // Whether the innermost scope on this thread lets stencil masks wait too.
    static bool StencilsWait();

private:
    uint8_t m_previous;
};

// The rows of the source (width × height samples of components bytes each) reduced by the factor
// in each direction: ceil(width / factor) × ceil(height / factor) samples, each the average of its
// block component by component, or (without averaging, for palette indices that do not mix) the
// block's first sample. A row the source cannot give ends the rows as it ends the source's.
class ReducingRowReader final : public SampleRowReader
{
public:
    ReducingRowReader(std::unique_ptr<SampleRowReader> source, int32_t width, int32_t height,
                      int32_t components, int32_t factor, bool average);

    int32_t GetWidth() const { return m_reducedWidth; }
    int32_t GetHeight() const { return m_reducedHeight; }
    std::span<const uint8_t> NextRow() override;

private:
    std::unique_ptr<SampleRowReader> m_source;
    int32_t m_width, m_height, m_components, m_factor;
    int32_t m_reducedWidth, m_reducedHeight;
    bool m_average;
    int32_t m_sourceRow = 0;
    std::vector<uint32_t> m_sums;
    std::vector<uint8_t> m_row;
};

// The packed rows of a 1-bit source (width samples, each row padded to whole bytes, the first
// sample in the most significant bit) reduced by the factor in each direction into one byte a
// sample: the share of 1 bits in each block as a level from 0 to 255 (what averaging the samples
// as 8-bit codes 0 and 255 gives), or, without averaging (palette indices), the block's first
// sample as 0 or 1. Padding bits are not counted; a row the source cannot give ends the rows. The
// factor is a power of two (another is taken as the next one up).
class ReducingBitRowReader final : public SampleRowReader
{
public:
    ReducingBitRowReader(std::unique_ptr<SampleRowReader> source, int32_t width, int32_t height,
                         int32_t factor, bool average);

    int32_t GetWidth() const { return m_reducedWidth; }
    int32_t GetHeight() const { return m_reducedHeight; }
    std::span<const uint8_t> NextRow() override;

private:
    std::unique_ptr<SampleRowReader> m_source;
    int32_t m_width, m_height, m_factor;
    int32_t m_reducedWidth, m_reducedHeight;
    bool m_average;
    int32_t m_sourceRow = 0;
    std::vector<uint32_t> m_sums;
    std::vector<uint8_t> m_row;
};

// Whether rows of width samples of components bytes each can be read a row at a time through
// the predictor: none (Predictor 1), or TIFF or PNG prediction of those very rows (8 bits, Colors
// the components, Columns the width). Other parameters take the whole-data path.
bool CanReduceWithPredictor(const PredictorParameters& parameters, int32_t width, int32_t components);

// The samples of Flate data inflated stages times over (a Filter of FlateDecode alone, or an
// array of only FlateDecode), the last stage's prediction undone row by row, width × height
// samples of components bytes each, reduced by the factor as ReducingRowReader reduces them.
// Data that end early read as zeros, as a picture whose bytes end early does. Null when a size
// is not positive or the predictor is not one CanReduceWithPredictor accepts.
std::unique_ptr<ImageSamples> OpenReducedFlateRows(std::string data, int32_t stages, int32_t width,
                                                   int32_t height, int32_t components, int32_t factor,
                                                   bool average, const PredictorParameters& predictor = {});

// The samples of a 1-bit picture of width × height samples reduced by the factor as
// ReducingBitRowReader reduces them, one byte a sample, from its packed rows: the data inflated
// stages times over (only FlateDecode, no prediction), or with stages 0 the data themselves (rows
// another filter decoded whole, which are then held only until the bitmap is built). Rows the
// data lack read as zeros. Null when a size or the factor is not positive or stages is negative.
std::unique_ptr<ImageSamples> OpenReducedBitRows(std::string data, int32_t stages, int32_t width,
                                                 int32_t height, int32_t factor, bool average);

// The samples of a 1-bit picture of width × height samples coded as CCITT fax data, reduced by
// the factor as ReducingBitRowReader reduces them: the rows are reduced block by block as the
// decoder makes them (DecodeCCITTFaxRows), never held together. Rows the data lack read as
// zeros. Null when the data cannot be decoded or a size or the factor is not positive.
std::unique_ptr<ImageSamples> DecodeReducedFaxRows(std::span<const uint8_t> data,
                                                   const FaxParameters& parameters, int32_t width,
                                                   int32_t height, int32_t factor, bool average);

} // namespace Zelk
