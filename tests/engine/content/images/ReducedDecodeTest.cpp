// Pictures over the budget of held pixels are decoded reduced: Flate samples inflated a row at a
// time and averaged block by block (palette indices picked, never mixed), JPEG data through the
// library's scaled decoding and averaged beyond an eighth. The reductions are checked sample by
// sample against what the blocks hold.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/content/canvas/DrawingBudgets.h"
#include "engine/content/images/ImageSamples_Bitmap.h"
#include "engine/content/images/JpegDecoder.h"
#include "engine/content/images/ReducedDecode.h"
#include "engine/content/images/edit/ImageEditParams.h"
#include "engine/objects/filters/Flate.h"
#include "tests/engine/content/images/CodecFixtures.h"
#include "tests/engine/content/images/ImageElementSupport.h"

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
    static_assert(kBudgetImagePixels >= (size_t{1} << 24) && kBudgetImagePixels < (size_t{1} << 26));
    const struct
    {
        uint64_t width, height;
        int32_t factor;
    } cases[] = {
        {1000, 1000, 1},    {kBudgetImagePixels, 1, 1}, {kBudgetImagePixels + 1, 1, 2}, {side, side, 2},
        {65535, 65535, 16}, {uint64_t{1} << 31, 1, 64}, {1, uint64_t{1} << 31, 64},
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
        // An optimised save keeps the file's picture rather than writing the reduced one.
        const std::unique_ptr<PDFObject> saved = image->SaveOptimized(document.Repository());
        const auto* reference = ObjectCast<PDFObjectReference>(saved.get());
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference->GetObjectNumber(), 5u);
        // Nor can a crop or a resolution change be made from the reduced samples, to be saved
        // in place of the full picture.
        CropParams crop;
        image->Crop(Rectangle::ConstructFromValues(0.25f, 0.25f, 0.75f, 0.75f), crop);
        EXPECT_FALSE(crop.newBitmap);
        ResolutionParams resampled;
        image->Resample(150, 150, resampled);
        EXPECT_FALSE(resampled.newBitmap);
        EXPECT_FALSE(image->IsChanged());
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

} // namespace
} // namespace Zelk
