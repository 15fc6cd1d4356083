// Pictures over the budget of held pixels are decoded reduced: Flate samples inflated a row at a
// time and averaged block by block (palette indices picked, never mixed), JPEG data through the
// library's scaled decoding and averaged beyond an eighth, 1-bit pictures from their packed bits
// into levels of the share of 1 bits. The reductions are checked sample by sample against what
// the blocks hold, and 1-bit pictures drawn small beside mutool.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "engine/content/canvas/DrawingBudgets.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/JpegDecoder.h"
#include "engine/content/images/ReducedDecode.h"
#include "engine/content/images/edit/ImageEditParams.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/objects/filters/Flate.h"
#include "tests/engine/content/images/CodecFixtures.h"
#include "tests/engine/content/images/ImageElementSupport.h"
#include "tests/engine/objects/filters/FilterTestSupport.h"
#include "tests/support/ContentPictures.h"

namespace Zelk {
namespace {

using namespace ZelkTest;

// Rows handed over one by one from a whole picture, counting the rows asked for.
class ListedRows final : public SampleRowReader
{
public:
    ListedRows(std::vector<uint8_t> bytes, size_t rowBytes, int rows)
        : m_bytes(std::move(bytes)), m_rowBytes(rowBytes), m_rows(rows)
    {
    }
    std::span<const uint8_t> NextRow() override
    {
        if (m_given >= m_rows)
            return {};
        return std::span<const uint8_t>(m_bytes).subspan(static_cast<size_t>(m_given++) * m_rowBytes,
                                                         m_rowBytes);
    }
    int Given() const { return m_given; }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_rowBytes;
    int m_rows;
    int m_given = 0;
};

TEST(ReducedDecode, TheFactorIsThePowerOfTwoThatBringsThePictureWithinTheBudget)
{
    const uint64_t side = 1u << 13; // 8192² pixels: 64 M, just over the budget
    static_assert(kBudgetImagePixels == size_t{6144} * 6144);
    const struct
    {
        uint64_t width, height;
        int32_t factor;
    } cases[] = {
        {1000, 1000, 1},
        {6144, 6144, 1},
        {6144, 6145, 2},
        {side, side, 2},
        {65535, 65535, 16},
        // Sides longer than a bitmap's, within the budget of pixels or not.
        {32767, 1000, 1},
        {32768, 1000, 2},
        {1000, 65536, 4},
        {kBudgetImagePixels, 1, 2048},
        {uint64_t{1} << 31, 1, 1 << 17},
        {1, uint64_t{1} << 31, 1 << 17},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeReductionFor(c.width, c.height), c.factor) << c.width << " x " << c.height;
}

// Averages of blocks with partial blocks at the right and bottom edges, and the first sample of
// each block where values must not mix; a source that ends early ends the reduced rows.
TEST(ReducedDecode, RowsAreAveragedOrPickedBlockByBlock)
{
    const int width = 5, height = 5, components = 2;
    std::vector<uint8_t> bytes;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bytes.push_back(static_cast<uint8_t>(10 * x + y));
            bytes.push_back(static_cast<uint8_t>(y == 4 ? 255 : 0));
        }
    const size_t rowBytes = width * components;
    ReducingRowReader averaged(std::make_unique<ListedRows>(bytes, rowBytes, height), width, height,
                               components, 2, true);
    ASSERT_EQ(averaged.GetWidth(), 3);
    ASSERT_EQ(averaged.GetHeight(), 3);
    std::vector<std::vector<uint8_t>> got;
    for (int y = 0; y < 3; ++y) {
        const auto row = averaged.NextRow();
        got.emplace_back(row.begin(), row.end());
    }
    // Block (0, 0) holds 0, 1, 10 and 11: 5.5, rounded up; the last column's blocks are one
    // sample wide.
    EXPECT_EQ(got[0], (std::vector<uint8_t>{6, 0, 26, 0, 41, 0}));
    EXPECT_EQ(got[1], (std::vector<uint8_t>{8, 0, 28, 0, 43, 0}));
    // The last row holds source row 4 alone: its second component is 255 throughout.
    EXPECT_EQ(got[2], (std::vector<uint8_t>{9, 255, 29, 255, 44, 255}));
    EXPECT_TRUE(averaged.NextRow().empty());

    ReducingRowReader picked(std::make_unique<ListedRows>(bytes, rowBytes, height), width, height, components,
                             2, false);
    const auto first = picked.NextRow();
    EXPECT_EQ(std::vector<uint8_t>(first.begin(), first.end()), (std::vector<uint8_t>{0, 0, 20, 0, 40, 0}));

    auto shortSource = std::make_unique<ListedRows>(bytes, rowBytes, 3);
    ReducingRowReader cut(std::move(shortSource), width, height, components, 2, true);
    EXPECT_EQ(cut.NextRow().size(), 6u);
    EXPECT_TRUE(cut.NextRow().empty());
    EXPECT_TRUE(cut.NextRow().empty());
}

// The budget of held pixels lowered for a test, so that small pictures are reduced.
struct LoweredBudget
{
    explicit LoweredBudget(size_t pixels) { SetImagePixelBudget(pixels); }
    ~LoweredBudget() { SetImagePixelBudget(0); }
    LoweredBudget(const LoweredBudget&) = delete;
    LoweredBudget& operator=(const LoweredBudget&) = delete;
};

// A picture held reduced (object 5 of the document) is never written from its reduced samples:
// an optimised save (a plain save for a stencil mask, which is not optimised) keeps the file's
// picture, and no crop or resolution change is made from them, to be saved in its place.
void ExpectTheFilesPictureKept(XObjectImage& image, ImageDocument& document)
{
    const std::unique_ptr<PDFObject> saved =
        image.IsImageMask() ? image.Save(document.Repository()) : image.SaveOptimized(document.Repository());
    const auto* reference = ObjectCast<PDFObjectReference>(saved.get());
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->GetObjectNumber(), 5u);
    CropParams crop;
    image.Crop(Rectangle::ConstructFromValues(0.25f, 0.25f, 0.75f, 0.75f), crop);
    EXPECT_FALSE(crop.newBitmap);
    ResolutionParams resampled;
    image.Resample(150, 150, resampled);
    EXPECT_FALSE(resampled.newBitmap);
    EXPECT_FALSE(image.IsChanged());
}

// A page of 100 x 100 units filled by a 1-bit picture (object 5) of the size, entries and data.
PdfBuilder BilevelImagePage(int width, int height, const std::string& entries, const std::string& data)
{
    PdfBuilder pdf = ImagePage(100, 100);
    pdf.SetStream(5,
                  "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                      std::to_string(height) + " /BitsPerComponent 1 " + entries,
                  data);
    return pdf;
}

// Bit x of a packed row, most significant first.
int BitAt(std::span<const uint8_t> row, int x)
{
    return (row[static_cast<size_t>(x) / 8] >> (7 - x % 8)) & 1;
}

// Packed rows of 1-bit samples, blocks of every factor taken from a row width that is no whole
// number of bytes (13), with the padding bits set: the levels are the share of 1 bits in each
// block (partial blocks at the edges count their own samples), padding never counted; picking
// gives each block's first bit.
TEST(ReducedDecode, BitRowsBecomeTheShareOfOneBitsInEachBlock)
{
    const int width = 13, height = 7;
    const size_t rowBytes = 2;
    std::vector<uint8_t> bytes;
    for (int y = 0; y < height; ++y) {
        const uint32_t bits = (0x1F3Cu * static_cast<uint32_t>(y + 1) ^ 0x0A5Au) & 0x1FFFu;
        bytes.push_back(static_cast<uint8_t>(bits >> 5));
        bytes.push_back(static_cast<uint8_t>((bits << 3) | 0x07)); // padding bits set
    }
    const auto bit = [&](int x, int y) { return BitAt(std::span(bytes).subspan(y * rowBytes, rowBytes), x); };
    for (const int factor : {2, 4, 8, 16}) {
        SCOPED_TRACE(factor);
        ReducingBitRowReader averaged(std::make_unique<ListedRows>(bytes, rowBytes, height), width, height,
                                      factor, true);
        ReducingBitRowReader picked(std::make_unique<ListedRows>(bytes, rowBytes, height), width, height,
                                    factor, false);
        ASSERT_EQ(averaged.GetWidth(), (width + factor - 1) / factor);
        ASSERT_EQ(averaged.GetHeight(), (height + factor - 1) / factor);
        for (int by = 0; by < averaged.GetHeight(); ++by) {
            const auto levels = averaged.NextRow();
            const std::vector<uint8_t> level(levels.begin(), levels.end());
            const auto firsts = picked.NextRow();
            ASSERT_EQ(level.size(), static_cast<size_t>(averaged.GetWidth()));
            ASSERT_EQ(firsts.size(), level.size());
            for (int bx = 0; bx < averaged.GetWidth(); ++bx) {
                int ones = 0, count = 0;
                for (int y = by * factor; y < std::min(height, (by + 1) * factor); ++y)
                    for (int x = bx * factor; x < std::min(width, (bx + 1) * factor); ++x, ++count)
                        ones += bit(x, y);
                EXPECT_EQ(level[bx], (ones * 255 + count / 2) / count) << bx << ", " << by;
                EXPECT_EQ(firsts[bx], bit(bx * factor, by * factor)) << bx << ", " << by;
            }
        }
        EXPECT_TRUE(averaged.NextRow().empty());
    }
    // A source that ends early ends the levels.
    ReducingBitRowReader cut(std::make_unique<ListedRows>(bytes, rowBytes, 3), width, height, 2, true);
    EXPECT_EQ(cut.NextRow().size(), 7u);
    EXPECT_TRUE(cut.NextRow().empty());
}

// A 512 x 512 bilevel picture of 32-sample cells: solid 0, solid 1, a checker of single samples
// and stripes of one sample in four, so that blocks of any factor up to 32 hold known shares.
std::string BilevelCells()
{
    const int side = 512;
    std::string rows(static_cast<size_t>(side) * side / 8, '\0');
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int cell = (x / 32 + 3 * (y / 32)) % 4;
            const bool one = cell == 1 || (cell == 2 && (x + y) % 2 == 0) || (cell == 3 && x % 4 == 0);
            if (one)
                rows[static_cast<size_t>(y) * side / 8 + x / 8] |= static_cast<char>(0x80 >> (x % 8));
        }
    return rows;
}

// 1-bit pictures over a budget lowered for the test, by every way their bits arrive: inflated
// a row at a time (Flate) and decoded whole by their filter (Group 4 fax, JBIG2 with globals,
// predicted Flate). Each is held as one level a block, the share of its 1 bits (a palette's
// first index of the block); a crop, a resolution change or an optimised save made from those
// samples is refused, so that the reduced picture never replaces the file's.
TEST(ReducedDecode, A1BitPictureOverTheBudgetIsHeldAsTheShareOfOneBitsInItsBlocks)
{
    const std::string cells = BilevelCells();
    const auto cellBytes = std::span(reinterpret_cast<const uint8_t*>(cells.data()), cells.size());
    const std::string cellsDeflated = FlateEncode(cellBytes, 6);
    // The cells PNG-predicted (Up on every row), decoded whole by the filter before reduction.
    std::string up;
    for (size_t y = 0; y < 512; ++y) {
        up += '\2';
        for (size_t i = 0; i < 64; ++i)
            up += static_cast<char>(cells[y * 64 + i] - (y > 0 ? cells[(y - 1) * 64 + i] : 0));
    }
    const std::string upDeflated =
        FlateEncode(std::span(reinterpret_cast<const uint8_t*>(up.data()), up.size()), 6);
    // The fax and JBIG2 pictures: PBM files (1 black) and their codings.
    const auto pbmRows = [](const std::string& pbm, int lines) {
        size_t at = 0;
        for (int i = 0; i < lines; ++i)
            at = pbm.find('\n', at) + 1;
        return pbm.substr(at);
    };
    const std::string faxRows = pbmRows(FilterTest::ReadFixture("fax/fax-bitmap.pbm"), 2);
    std::string jbig2Rows = pbmRows(FilterTest::ReadFixture("jbig2/jbig2-page.pbm"), 2);
    for (char& c : jbig2Rows)
        c = static_cast<char>(~c); // the filter gives 0 for black
    const std::string red = SampleBytes({255, 0, 0, 0, 0, 255});

    const struct
    {
        const char* name;
        std::string entries;
        std::string data;
        const std::string& bits; // the decoded rows
        int width, height;
        size_t budget;
        int factor;
    } cases[] = {
        {"Flate", "/ColorSpace /DeviceGray /Filter /FlateDecode", cellsDeflated, cells, 512, 512, 20'000, 4},
        {"Flate, stencil mask", "/ImageMask true /Filter /FlateDecode", cellsDeflated, cells, 512, 512, 5'000,
         8},
        {"Flate, palette", "/ColorSpace [/Indexed /DeviceRGB 1 6 0 R] /Filter /FlateDecode", cellsDeflated,
         cells, 512, 512, 20'000, 4},
        {"Flate, predicted",
         "/ColorSpace /DeviceGray /Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 512 "
         "/BitsPerComponent 1 >>",
         upDeflated, cells, 512, 512, 20'000, 4},
        {"Group 4 fax",
         "/ColorSpace /DeviceGray /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 2620 /Rows 48 "
         "/BlackIs1 true >>",
         FilterTest::ReadFixture("fax/g4.fax"), faxRows, 2620, 48, 20'000, 4},
        {"JBIG2", "/ColorSpace /DeviceGray /Filter /JBIG2Decode /DecodeParms << /JBIG2Globals 6 0 R >>",
         FilterTest::ReadFixture("jbig2/page.jb2"), jbig2Rows, 24, 22, 100, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool palette = std::string_view(c.name).ends_with("palette");
        LoweredBudget lowered(c.budget);
        ASSERT_EQ(DecodeReductionFor(c.width, c.height), c.factor);
        ScratchFolder folder("reduced-bilevel");
        PdfBuilder pdf = BilevelImagePage(c.width, c.height, c.entries, c.data);
        pdf.SetStream(
            6, "", std::string_view(c.name) == "JBIG2" ? FilterTest::ReadFixture("jbig2/globals.jb2") : red);
        ImageDocument document(folder, pdf);
        const auto image = document.Image();
        ASSERT_TRUE(image && image->GetSamples() && image->GetSamples()->GetImage());
        Image& bitmap = *image->GetSamples()->GetImage();
        const int reducedWidth = (c.width + c.factor - 1) / c.factor;
        const int reducedHeight = (c.height + c.factor - 1) / c.factor;
        ASSERT_EQ(bitmap.GetWidth(), static_cast<uint32_t>(reducedWidth));
        ASSERT_EQ(bitmap.GetHeight(), static_cast<uint32_t>(reducedHeight));
        EXPECT_EQ(bitmap.GetPixelFormat(), PixelFormat::Indexed8); // a byte a pixel, as the levels
        const size_t rowBytes = (static_cast<size_t>(c.width) + 7) / 8;
        const auto bits = std::span(reinterpret_cast<const uint8_t*>(c.bits.data()), c.bits.size());
        const Pixels pixels = PixelsOf(bitmap);
        int wrong = 0;
        for (int by = 0; by < reducedHeight; ++by)
            for (int bx = 0; bx < reducedWidth; ++bx) {
                int ones = 0, count = 0;
                for (int y = by * c.factor; y < std::min(c.height, (by + 1) * c.factor); ++y)
                    for (int x = bx * c.factor; x < std::min(c.width, (bx + 1) * c.factor); ++x, ++count)
                        ones += BitAt(bits.subspan(y * rowBytes, rowBytes), x);
                const uint32_t pixel = pixels.At(bx, by);
                if (palette) {
                    const bool first = BitAt(bits.subspan(by * c.factor * rowBytes, rowBytes), bx * c.factor);
                    wrong += pixel != (first ? 0xFF0000FFu : 0xFFFF0000u);
                    continue;
                }
                const int level = (ones * 255 + count / 2) / count;
                wrong += std::abs(static_cast<int>(pixel & 0xFF) - level) > 1;
            }
        EXPECT_EQ(wrong, 0);

        ExpectTheFilesPictureKept(*image, document);
    }
}

// Pictures with a side longer than a bitmap's, though within the budget of pixels: a JBIG2
// generic region of 40,000 rows (jbig2dec decodes its few coded bytes for every pixel) and a
// Flate grey column as tall. They are held reduced to fit, and drawn, instead of making no
// bitmap and leaving the page blank.
TEST(ReducedDecode, APictureTallerThanABitmapIsHeldReduced)
{
    const int height = 40'000;
    const auto big = [](uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    const auto segment = [&](uint32_t number, char type, const std::string& data) {
        return big(number) + type + std::string{'\0', '\1'} + big(static_cast<uint32_t>(data.size())) + data;
    };
    // Page information (8 x height), then an immediate generic region over all of it: template 0
    // with its four adaptive pixels, arithmetic coded.
    const std::string jbig2 =
        segment(0, 48, big(8) + big(height) + big(0) + big(0) + std::string(3, '\0')) +
        segment(1, 38,
                big(8) + big(height) + big(0) + big(0) + std::string(2, '\0') +
                    SampleBytes({3, 0xFF, 0xFD, 0xFF, 2, 0xFE, 0xFE, 0xFE, 0x5A, 0x13, 0xC4, 0x77}));
    const std::string column(height, '\x80');
    const struct
    {
        const char* name;
        std::string entries;
        std::string data;
        int width;
    } cases[] = {
        {"JBIG2", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode", jbig2, 8},
        {"Flate", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode",
         FlateEncode(std::span(reinterpret_cast<const uint8_t*>(column.data()), column.size()), 6), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("reduced-tall");
        PdfBuilder pdf = ImagePage(10, 100);
        pdf.SetStream(5,
                      "/Type /XObject /Subtype /Image /Width " + std::to_string(c.width) + " /Height " +
                          std::to_string(height) + " " + c.entries,
                      c.data);
        ImageDocument document(folder, pdf);
        const auto image = document.Image();
        ASSERT_TRUE(image && image->GetSamples() && image->GetSamples()->GetImage());
        EXPECT_EQ(image->GetSamples()->GetImage()->GetHeight(), static_cast<uint32_t>(height / 2));
        EXPECT_EQ(image->GetSamples()->GetImage()->GetWidth(), static_cast<uint32_t>((c.width + 1) / 2));
        RasterImage element(CAString("Im0"), image, document.State(Matrix(10, 0, 0, 100, 0, 0)));
        const Pixels drawn = DrawPage(10, 100, [&](const DrawContext& context) { element.Draw(context); });
        EXPECT_NE(drawn.At(5, 50), 0xFFFFFFFFu); // not the white of a page without the picture
    }
}

// The cells drawn small, reduced as they are read, beside mutool's drawing of the same page:
// grey levels through Decode either way, and a stencil mask painting its share of each block
// in the fill colour (a solid colour, and a pattern).
TEST(ReducedDecode, A1BitPictureHeldReducedIsDrawnAsMutoolDrawsIt)
{
    const std::string cells = BilevelCells();
    const std::string data =
        FlateEncode(std::span(reinterpret_cast<const uint8_t*>(cells.data()), cells.size()), 6);
    const struct
    {
        const char* name;
        std::string entries;
        std::string paint;
    } cases[] = {
        {"grey", "/ColorSpace /DeviceGray", ""},
        {"grey, Decode reversed", "/ColorSpace /DeviceGray /Decode [1 0]", ""},
        {"stencil", "/ImageMask true", "0.9 0.2 0.1 rg"},
        {"stencil, reversed", "/ImageMask true /Decode [1 0]", "0 0 1 rg"},
        {"stencil, pattern", "/ImageMask true", "/Pattern cs /P0 scn"},
    };
    LoweredBudget lowered(20'000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("reduced-bilevel-peer");
        ContentPageLayout layout;
        layout.width = layout.height = 128;
        layout.content = c.paint + " q 128 0 0 128 0 0 cm /Im0 Do Q";
        layout.resources = "<< /XObject << /Im0 5 0 R >> /Pattern << /P0 6 0 R >> >>";
        layout.objects[5] = "<< /Type /XObject /Subtype /Image /Width 512 /Height 512 /BitsPerComponent 1 " +
                            c.entries + " /Filter /FlateDecode /Length " + std::to_string(data.size()) +
                            " >>\nstream\n" + data + "\nendstream";
        layout.objects[6] =
            "<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 128 0] "
            "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0.6 0] /N 1 >> >> >>";
        const auto pdf = folder / "page.pdf";
        WriteFile(pdf, ContentPagePdf(layout));
        const Picture ours = ContentPicture(pdf, 128, 128, 72);
        const Picture theirs = MutoolPicture(pdf, 72);
        std::string where;
        const int unmatched =
            UnmatchedPixels(ours, theirs, std::string("reduced-bilevel-") + c.name, where, 40);
        EXPECT_LE(unmatched, 128 * 128 / 100) << "see " << where;
    }
}

// A Flate grey picture over a budget lowered for the test, its left half dotted (200 at odd x
// and odd y, else 0: 50 on average over each 2 x 2 block) and its right half white, loaded as an
// image XObject: the bitmap is half the size each way and holds the blocks' averages; with an
// Indexed space the blocks give their first sample's palette colour; twice deflated data, and
// data predicted by rows, read the same.
TEST(ReducedDecode, AFlatePictureOverTheBudgetIsAveragedAsItIsInflated)
{
    struct Lowered
    {
        Lowered() { SetImagePixelBudget(100'000); }
        ~Lowered() { SetImagePixelBudget(0); }
    } lowered;
    const int side = 400;
    EXPECT_EQ(DecodeReductionFor(side, side), 2);
    std::string samples(static_cast<size_t>(side) * side, '\0');
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            samples[static_cast<size_t>(y) * side + x] =
                static_cast<char>(x >= side / 2 ? 255 : (x % 2 == 1 && y % 2 == 1 ? 200 : 0));
    const std::string once =
        FlateEncode(std::span(reinterpret_cast<const uint8_t*>(samples.data()), samples.size()), 1);
    const std::string twice =
        FlateEncode(std::span(reinterpret_cast<const uint8_t*>(once.data()), once.size()), 9);
    // The same samples predicted: PNG with every row's tag in turn (None, Sub, Up, Average,
    // Paeth), and TIFF's horizontal differencing.
    std::string png, tiff;
    for (int y = 0; y < side; ++y) {
        const auto at = [&](int x, int row) -> int {
            return x < 0 || row < 0 ? 0 : static_cast<uint8_t>(samples[static_cast<size_t>(row) * side + x]);
        };
        const int tag = y % 5;
        png += static_cast<char>(tag);
        for (int x = 0; x < side; ++x) {
            const int left = at(x - 1, y), up = at(x, y - 1), upLeft = at(x - 1, y - 1);
            const int p = left + up - upLeft;
            const int paeth =
                std::abs(p - left) <= std::abs(p - up) && std::abs(p - left) <= std::abs(p - upLeft) ? left
                : std::abs(p - up) <= std::abs(p - upLeft)                                           ? up
                                                                                                     : upLeft;
            const int predicted[] = {0, left, up, (left + up) / 2, paeth};
            png += static_cast<char>(at(x, y) - predicted[tag]);
            tiff += static_cast<char>(at(x, y) - left);
        }
    }
    const auto deflate = [](const std::string& bytes) {
        return FlateEncode(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 6);
    };
    const std::string pngData = deflate(png), tiffTwice = deflate(deflate(tiff));

    std::string palette;
    for (int i = 0; i < 256; ++i)
        palette += std::string{static_cast<char>(i), 0, static_cast<char>(255 - i)};
    const struct
    {
        const char* name;
        std::string space;
        std::string filter;
        const std::string& data;
        uint32_t left, right;
    } cases[] = {
        {"grey", "/DeviceGray", "/FlateDecode", once, 0xFF323232u, 0xFFFFFFFFu},
        {"twice deflated", "/DeviceGray", "[/FlateDecode /FlateDecode]", twice, 0xFF323232u, 0xFFFFFFFFu},
        {"indexed", "[/Indexed /DeviceRGB 255 6 0 R]", "/FlateDecode", once, 0xFF0000FFu, 0xFFFF0000u},
        {"PNG predicted", "/DeviceGray",
         "/FlateDecode /DecodeParms << /Predictor 15 /Columns 400 /Colors 1 /BitsPerComponent 8 >>", pngData,
         0xFF323232u, 0xFFFFFFFFu},
        {"TIFF predicted, after a plain stage", "/DeviceGray",
         "[/FlateDecode /FlateDecode] /DecodeParms [null << /Predictor 2 /Columns 400 >>]", tiffTwice,
         0xFF323232u, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder("reduced-flate");
        PdfBuilder pdf = ImagePage(100, 100);
        pdf.SetStream(
            5,
            "/Type /XObject /Subtype /Image /Width 400 /Height 400 /BitsPerComponent 8 /ColorSpace " +
                c.space + " /Filter " + c.filter,
            c.data);
        pdf.SetStream(6, "", palette);
        ImageDocument document(folder, pdf);
        const auto image = document.Image();
        ASSERT_TRUE(image && image->GetSamples() && image->GetSamples()->GetImage());
        EXPECT_EQ(image->GetWidth(), side);
        Image& bitmap = *image->GetSamples()->GetImage();
        ASSERT_EQ(bitmap.GetWidth(), 200u);
        ASSERT_EQ(bitmap.GetHeight(), 200u);
        std::vector<uint32_t> row(bitmap.GetWidth());
        for (int y : {0, 99, 199}) {
            bitmap.CopyRow(y, row);
            EXPECT_EQ(row[0], c.left) << y;
            EXPECT_EQ(row[99], c.left) << y;
            EXPECT_EQ(row[100], c.right) << y;
            EXPECT_EQ(row[199], c.right) << y;
        }
        ExpectTheFilesPictureKept(*image, document);
    }
}

// The frame header of a small JPEG made to claim a picture over the budget: the library decodes
// it at a half or an eighth of its size, and past an eighth the rows are averaged further.
TEST(ReducedDecode, AJpegOverTheBudgetIsDecodedScaled)
{
    ScratchFolder folder("reduced-jpeg");
    const auto source = folder / "source.pnm";
    WriteFile(source, PnmText(TestPicture(64, 64, 1)));
    RunPeer({"cjpeg", "-grayscale", "-outfile", (folder / "out.jpg").string(), source.string()});
    const std::vector<uint8_t> jpeg = FileBytes(folder / "out.jpg");
    size_t frame = 2;
    while (frame + 4 < jpeg.size() &&
           !(jpeg[frame] == 0xFF && jpeg[frame + 1] >= 0xC0 && jpeg[frame + 1] <= 0xC2))
        frame += 2 + ((jpeg[frame + 2] << 8) | jpeg[frame + 3]);
    ASSERT_LT(frame + 9, jpeg.size());

    const struct
    {
        int width, height, reducedWidth, reducedHeight;
    } cases[] = {
        {64, 64, 64, 64},
        {8192, 6000, 4096, 3000},
        {50000, 40000, 6250, 5000},
        {65000, 65000, 4063, 4063},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> data = jpeg;
        data[frame + 5] = static_cast<uint8_t>(c.height >> 8);
        data[frame + 6] = static_cast<uint8_t>(c.height);
        data[frame + 7] = static_cast<uint8_t>(c.width >> 8);
        data[frame + 8] = static_cast<uint8_t>(c.width);
        std::unique_ptr<ImageSamples> samples = OpenJpegRows(std::string(data.begin(), data.end()));
        ASSERT_TRUE(samples) << c.width;
        EXPECT_EQ(GetWidth(*samples), c.reducedWidth) << c.width;
        EXPECT_EQ(GetHeight(*samples), c.reducedHeight) << c.width;
    }
}

// The reduction a drawing allows: the largest power of two that leaves each side at least twice
// the pixels it is drawn over (rounded up), 1 for a size not known or not finite, and no further
// once both sides are one pixel.
TEST(ReducedDecode, TheDrawnFactorLeavesTwoSamplesForEveryDrawnPixel)
{
    const float infinite = std::numeric_limits<float>::infinity();
    const struct
    {
        uint64_t width, height;
        DrawnSize drawn;
        int32_t factor;
    } cases[] = {
        {9258, 12259, {}, 1},
        {9258, 12259, {636.0f, 833.0f}, 4},
        {8992, 10384, {472.0f, 545.0f}, 8},
        {1000, 1000, {600.0f, 600.0f}, 1},
        {1000, 1000, {250.0f, 250.0f}, 2},
        {1000, 1000, {250.5f, 10.0f}, 1},
        {1000, 10, {10.0f, 0.2f}, 32},
        {5, 5, {0.01f, 0.01f}, 8},
        {1000, 1000, {std::nanf(""), 10.0f}, 1},
        {1000, 1000, {10.0f, infinite}, 1},
        {1000, 1000, {-10.0f, 10.0f}, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DrawnReductionFor(c.width, c.height, c.drawn), c.factor)
            << c.width << " x " << c.height << " drawn " << c.drawn.width << " x " << c.drawn.height;
}

// The pixels of two drawings that differ by more than the tolerance in any channel.
int DifferingPixels(const Pixels& a, const Pixels& b, int tolerance)
{
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            for (int shift = 0; shift < 32; shift += 8)
                if (std::abs(static_cast<int>((a.At(x, y) >> shift) & 0xFF) -
                             static_cast<int>((b.At(x, y) >> shift) & 0xFF)) > tolerance) {
                    ++differing;
                    break;
                }
    return differing;
}

// 1-bit pictures over a budget lowered for the test, read for a drawing much smaller than the
// budget's reduction (as a page drawn for export reads them): held at twice the drawn size, drawn
// there as a picture held at the budget's size is (within 8 levels at the edges of the
// cells), and read again at the budget's size once drawn larger, then drawn exactly as that
// picture is; a smaller drawing after it reads nothing again. A damaged fax picture read for a
// drawing fails as it fails without one: no picture, nothing drawn.
TEST(ReducedDecode, A1BitPictureReadForASmallDrawingIsHeldAtTwiceThatSize)
{
    const std::string cells = BilevelCells();
    const std::string fax = FilterTest::ReadFixture("fax/g4.fax");
    std::string damaged = fax;
    for (size_t i = damaged.size() / 3; i < damaged.size() / 3 + 16; ++i)
        damaged[i] = '\0';
    {
        std::string out;
        FaxParameters parameters;
        parameters.k = -1;
        parameters.columns = 2620;
        parameters.rows = 48;
        parameters.blackIs1 = true;
        ASSERT_TRUE(DecodeCCITTFax(std::span(reinterpret_cast<const uint8_t*>(fax.data()), fax.size()),
                                   parameters, out));
        ASSERT_FALSE(DecodeCCITTFax(
            std::span(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size()), parameters, out));
    }
    // The fax's 48 rows head a square picture whose other rows the data lack (they read as 0).
    const std::string faxEntries = "/ImageMask true /Filter /CCITTFaxDecode /DecodeParms << /K -1 "
                                   "/Columns 2620 /Rows 48 /BlackIs1 true >>";
    const struct
    {
        const char* name;
        std::string entries;
        std::string data;
        int side;
        int small, large; // the device pixels of the two drawings' sides
        int heldSmall, heldLarge;
    } cases[] = {
        {"Flate grey", "/ColorSpace /DeviceGray /Filter /FlateDecode",
         FlateEncode(std::span(reinterpret_cast<const uint8_t*>(cells.data()), cells.size()), 6), 512, 16,
         100, 32, 128},
        {"Group 4 fax stencil", faxEntries, fax, 2620, 20, 100, 41, 82},
        {"damaged Group 4 fax stencil", faxEntries, damaged, 2620, 20, 100, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoweredBudget lowered(20'000);
        ScratchFolder folder("reduced-drawn");
        const PdfBuilder pdf = BilevelImagePage(c.side, c.side, c.entries, c.data);
        ImageDocument sized(folder, pdf, "sized.pdf");
        ImageDocument unsized(folder, pdf, "unsized.pdf");
        std::shared_ptr<XObjectImage> image;
        {
            const DrawnSizeScope drawn({static_cast<float>(c.small), static_cast<float>(c.small)});
            image = sized.Image();
        }
        const std::shared_ptr<XObjectImage> reference = unsized.Image();
        ASSERT_TRUE(image && reference);
        const auto drawAt = [](ImageDocument& document, const std::shared_ptr<XObjectImage>& picture,
                               int side) {
            RasterImage element(
                CAString("Im0"), picture,
                document.State(Matrix(static_cast<float>(side), 0, 0, static_cast<float>(side), 0, 0)));
            return DrawPage(side, side, [&](const DrawContext& context) { element.Draw(context); });
        };
        const auto heldSide = [](const XObjectImage& picture) {
            const ImageSamples* samples = picture.GetSamples();
            return samples && samples->GetImage() ? static_cast<int>(samples->GetImage()->GetWidth()) : 0;
        };
        EXPECT_EQ(heldSide(*image), c.heldSmall);
        EXPECT_EQ(heldSide(*reference), c.heldLarge);

        const Pixels small = drawAt(sized, image, c.small);
        EXPECT_EQ(DifferingPixels(small, drawAt(unsized, reference, c.small), 8), 0);
        const int64_t decodes = XObjectImage::GetDecodeCount();
        const Pixels large = drawAt(sized, image, c.large);
        EXPECT_EQ(XObjectImage::GetDecodeCount() - decodes, c.heldSmall != 0 ? 1 : 0);
        EXPECT_EQ(heldSide(*image), c.heldLarge);
        EXPECT_EQ(DifferingPixels(large, drawAt(unsized, reference, c.large), 0), 0);
        drawAt(sized, image, c.small);
        EXPECT_EQ(XObjectImage::GetDecodeCount() - decodes, c.heldSmall != 0 ? 1 : 0);
    }
}

} // namespace
} // namespace Zelk
