/*
 * Verifies that row prediction is undone correctly for both families: PNG filters, where a tag
 * byte leads each row, and TIFF differencing, where each sample is stored as its difference from
 * the one a pixel earlier. Expected bytes come from hand-worked vectors, from a small PNG encoder
 * written here, and from strips with known raw contents. Most checks go through one helper that
 * builds a new PredictorState per call, so no row history passes from one case to the next. The
 * last tests cover refused parameters and the output bound.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "engine/objects/filters/Flate.h"
#include "engine/objects/filters/Predictor.h"
#include "tests/engine/objects/filters/FilterTestSupport.h"

using namespace Zelk;
using FilterTest::Hex;
using FilterTest::ReadFixture;

namespace {

// A false result from Apply is recorded as a test failure, yet the output is still returned so
// that the caller's comparison shows what was produced.
std::string Undo(const PredictorParameters& parameters, const std::string& data)
{
    std::string out;
    EXPECT_TRUE(PredictorState(parameters).Apply(AsBytes(data), out));
    return out;
}

// The PNG filters as an encoder applies them, from the raw bytes of this row and the row above.
std::string PngFilterRow(int tag, const std::string& row, const std::string& above, size_t pixelBytes)
{
    // The tag goes first, so an encoded row is one byte longer than the raw row. The row above
    // must be at least as long as this one, since it is indexed by the same i.
    std::string out(1, static_cast<char>(tag));
    for (size_t i = 0; i < row.size(); ++i) {
        const int raw = static_cast<uint8_t>(row[i]);
        // Left means the same byte of the previous pixel, not the previous byte: with 3 bytes per
        // pixel, byte 4 is predicted from byte 1. The first pixel has no left neighbour and uses
        // 0.
        const int left = i >= pixelBytes ? static_cast<uint8_t>(row[i - pixelBytes]) : 0;
        const int up = static_cast<uint8_t>(above[i]);
        const int upLeft = i >= pixelBytes ? static_cast<uint8_t>(above[i - pixelBytes]) : 0;
        int predicted = 0;
        if (tag == 1)
            predicted = left;
        else if (tag == 2)
            predicted = up;
        else if (tag == 3)
            predicted = (left + up) / 2;
        else if (tag == 4) {
            // Picks the neighbour nearest to left + up - upLeft, with ties going to left, then up;
            // the decoder must break ties in the same order. For left 0, up 3 and upLeft 1, p is 2
            // and the distances are 2, 1 and 1, so up is chosen.
            const int p = left + up - upLeft;
            const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upLeft);
            predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
        }
        // The difference is kept modulo 256: raw 3 with prediction 5 is stored as 0xFE, and adding
        // 5 again wraps back to 3.
        out.push_back(static_cast<char>(raw - predicted));
    }
    return out;
}

} // namespace

TEST(Predictor, PngTagsSelectTheFilterOfEachRow)
{
    // Predictor 15, three 8-bit colours, two columns: a tag byte and six bytes per row.
    const std::string data = Hex("00 10 20 30 40 50 60"
                                 "01 01 02 03 04 05 06"
                                 "02 01 01 01 01 01 01"
                                 "03 00 00 00 00 00 00"
                                 "04 FF 00 00 01 00 00"
                                 "07 09 08 07 06 05 04" // tags beyond 4 copy
                                 "02 01 01");           // cut short: the tail keeps the row above
    // In the average row, the fourth byte has left 1 and up 6, so (1 + 6) / 2 = 3 is added to 0.
    // In the last row only two bytes arrive: 09 and 08 become 0A and 09, and the other four repeat
    // the row above.
    EXPECT_EQ(Undo({15, 3, 8, 2}, data), Hex("10 20 30 40 50 60"
                                             "01 02 03 05 07 09"
                                             "02 03 04 06 08 0A"
                                             "01 01 02 03 04 06"
                                             "00 01 02 04 04 06"
                                             "09 08 07 06 05 04"
                                             "0A 09 07 06 05 04"));
    // Predictors 10 to 14 all read the tag from the data, whatever they announce.
    for (int32_t predictor : {10, 11, 12, 13, 14})
        EXPECT_EQ(Undo({predictor, 1, 8, 2}, Hex("01 05 03 02 01 01")), Hex("05 08 06 09"));
    // A row that has its tag but no data byte ends the output.
    EXPECT_EQ(Undo({12, 1, 8, 2}, Hex("00 05 03 02")), Hex("05 03"));
}

TEST(Predictor, PngRoundTripOverPixelSizes)
{
    // Pixel sizes from one bit to 70 bytes (more than any fixed history would hold).
    struct Case
    {
        int32_t colors, bits, columns;
    } cases[] = {{1, 8, 17}, {3, 8, 9}, {4, 8, 5}, {1, 16, 7}, {3, 16, 4},
                 {1, 1, 21}, {1, 4, 9}, {2, 2, 6}, {70, 8, 3}, {5, 16, 3}};
    // A fixed seed gives the same rows on every run, so a failure can be repeated.
    std::mt19937 random(11);
    for (const auto& c : cases) {
        // Rounded up, so pixels narrower than a byte still look back one whole byte: 2 colours of
        // 2 bits give 4 bits and a distance of 1.
        const size_t pixelBytes = (static_cast<size_t>(c.colors) * c.bits + 7) / 8;
        const size_t rowBytes = (static_cast<size_t>(c.colors) * c.bits * c.columns + 7) / 8;
        std::string raw, encoded, above(rowBytes, '\0');
        for (int row = 0; row < 12; ++row) {
            std::string line(rowBytes, '\0');
            for (char& b : line)
                b = static_cast<char>(random() % 4 == 0 ? random() : row * 9);
            // Twelve rows cycle through tags 0 to 4, so each filter is used at least twice.
            // Prediction works from the raw row above, which starts as zeros because the first row
            // has none.
            encoded += PngFilterRow(row % 5, line, above, pixelBytes);
            raw += line;
            above = line;
        }
        EXPECT_EQ(Undo({15, c.colors, c.bits, c.columns}, encoded), raw) << c.colors << " x " << c.bits;
    }
}

TEST(Predictor, TiffDifferencingOfEverySampleWidth)
{
    // Sums wrap at the sample width and run separately for each colour. D6 C0 holds the 2-bit
    // samples 3 1 1 2 3; adding each to the sum so far gives 3 0 1 3 2, which packs to C7 80.
    struct Case
    {
        PredictorParameters parameters;
        std::string data, expected;
    } cases[] = {
        {{2, 1, 1, 10}, Hex("80 00"), Hex("FF C0")}, // the bits after the row stay
        {{2, 1, 2, 5}, Hex("D6 C0"), Hex("C7 80")},
        {{2, 2, 4, 3}, Hex("1F 11 12"), Hex("1F 20 32")},
        {{2, 2, 4, 3}, Hex("1F 11 12 1F 11 12"), Hex("1F 20 32 1F 20 32")}, // rows are independent
        {{2, 3, 8, 2}, Hex("01 02 03 FF 01 01"), Hex("01 02 03 00 03 04")},
        {{2, 1, 16, 3}, Hex("00 FF 00 01 FF FF"), Hex("00 FF 01 00 00 FF")}, // carries between bytes
        {{2, 1, 64, 2},
         Hex("00 00 00 00 00 00 00 FF 00 00 00 00 00 00 00 01"),
         Hex("00 00 00 00 00 00 00 FF 00 00 00 00 00 00 01 00")},
        {{2, 70, 4, 2},
         std::string(35, '\x11') + std::string(35, '\x22'),
         std::string(35, '\x11') + std::string(35, '\x33')},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Undo(c.parameters, c.data), c.expected);
}

TEST(Predictor, DecodesLibtiffDeflateStripsWithThePredictor)
{
    struct Case
    {
        const char* strip;
        const char* raw;
        PredictorParameters parameters;
    } cases[] = {
        {"predicted/rgb-zip-predictor.strip", "predicted/rgb.raw", {2, 3, 8, 48}},
        {"predicted/gray16-zip-predictor.strip", "predicted/gray16.raw", {2, 1, 16, 40}},
    };
    for (const auto& c : cases) {
        std::string inflated;
        // Deflate is the outer layer, so the strip has to be inflated before the differences can
        // be summed.
        ASSERT_EQ(FlateDecode(AsBytes(ReadFixture(c.strip)), inflated, 1 << 20), FlateStatus::Ok) << c.strip;
        EXPECT_EQ(Undo(c.parameters, inflated), ReadFixture(c.raw)) << c.strip;
    }
}

TEST(Predictor, ParametersThatAreNotAcceptedPassTheDataUnchanged)
{
    // Refused here are predictor 1, zero or negative dimensions, row sizes too large to accept,
    // and 36-bit samples for TIFF differencing.
    const PredictorParameters refused[] = {
        {1, 1, 8, 1},   {12, 1, 8, 0},         {12, 0, 8, 1},          {12, 1, 0, 1},
        {12, 1, 8, -4}, {12, 65536, 65536, 1}, {12, 1, 8, 0x7FFFFFFF}, {2, 1, 36, 3},
    };
    const std::string data = Hex("02 01 02 03 04");
    for (const auto& p : refused) {
        PredictorState state(p);
        EXPECT_FALSE(state.IsActive()) << p.predictor << " " << p.colors << " " << p.bitsPerComponent;
        // Refusal is no error: Apply still succeeds and the bytes, tag included, come out as they
        // went in.
        EXPECT_EQ(Undo(p, data), data);
    }
    // 0x0FFFFFFF columns of 8 bits make 0x7FFFFFF8 bits, which still fits a signed 32-bit integer.
    EXPECT_TRUE(PredictorState({12, 1, 8, 0x0FFFFFFF}).IsActive());
    EXPECT_TRUE(PredictorState({3, 1, 8, 1}).IsActive()); // rows copied as they are
    // The second row has only its first byte, 03; its missing byte is filled with 02 from the row
    // above.
    EXPECT_EQ(Undo({3, 1, 8, 2}, Hex("01 02 03")), Hex("01 02 03 02"));
}

TEST(Predictor, OutputIsBounded)
{
    // A row of 2^27 bytes from two input bytes would be delivered whole: the bound refuses it.
    std::string out;
    EXPECT_FALSE(PredictorState({12, 1, 8, 1 << 27}).Apply(AsBytes(Hex("00 01")), out, 1 << 20));
    const std::string data = Hex("00 01 02 00 03 04");
    // Two rows of two data bytes give 4 bytes, since tags do not count; a bound equal to the
    // output size is accepted.
    EXPECT_TRUE(PredictorState({12, 1, 8, 2}).Apply(AsBytes(data), out, 4));
    EXPECT_FALSE(PredictorState({12, 1, 8, 2}).Apply(AsBytes(data), out, 3));
}
