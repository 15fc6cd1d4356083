#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/filters/CCITT_Fax.h"
#include "tests/engine/objects/filters/FilterTestSupport.h"

using namespace Zelk;
using FilterTest::ReadFixture;

namespace {

constexpr int32_t kWidth = 2620, kHeight = 48;
constexpr size_t kRowBytes = (kWidth + 7) / 8;

// The rows of the known bitmap (1 is black), from its PBM file.
std::string BitmapRows()
{
    const std::string pbm = ReadFixture("fax/fax-bitmap.pbm");
    const std::string header = "P4\n2620 48\n";
    EXPECT_EQ(pbm.substr(0, header.size()), header);
    return pbm.substr(header.size());
}

std::string Inverted(std::string rows)
{
    for (char& c : rows)
        c = static_cast<char>(~c);
    return rows;
}

// Packs bit strings ("0011 1") into bytes, most significant bit first, padded with zeros.
std::string Bits(std::string_view text)
{
    std::string out;
    int count = 0;
    for (char c : text) {
        if (c != '0' && c != '1')
            continue;
        if (count % 8 == 0)
            out.push_back(0);
        if (c == '1')
            out.back() = static_cast<char>(out.back() | (0x80 >> (count % 8)));
        ++count;
    }
    return out;
}

} // namespace

TEST(CCITTFax, DecodesLibtiffCodingsOfAKnownBitmap)
{
    // Every run-length code of both colours, every two-dimensional mode, with and without
    // byte-aligned EOLs, as libtiff codes them.
    struct Case
    {
        const char* file;
        FaxParameters parameters;
    } cases[] = {
        {"fax/g3-1d.fax", {0, true, false, kWidth, kHeight, true, true}},
        {"fax/g3-1d-aligned.fax", {0, true, true, kWidth, kHeight, true, true}},
        {"fax/g3-2d.fax", {4, true, false, kWidth, kHeight, true, true}},
        {"fax/g3-2d-aligned.fax", {4, true, true, kWidth, kHeight, true, true}},
        {"fax/g4.fax", {-1, false, false, kWidth, kHeight, true, true}},
    };
    const std::string expected = BitmapRows();
    ASSERT_EQ(expected.size(), kRowBytes * kHeight);
    for (const auto& c : cases) {
        const std::string data = ReadFixture(c.file);
        ASSERT_FALSE(data.empty()) << c.file;
        std::string out;
        ASSERT_TRUE(DecodeCCITTFax(AsBytes(data), c.parameters, out)) << c.file;
        EXPECT_EQ(out, expected) << c.file;

        // BlackIs1 false (the default) gives white pixels as 1; Rows only limits without EndOfBlock.
        FaxParameters inverted = c.parameters;
        inverted.blackIs1 = false;
        inverted.rows = 0;
        ASSERT_TRUE(DecodeCCITTFax(AsBytes(data), inverted, out)) << c.file;
        EXPECT_EQ(out, Inverted(expected)) << c.file;

        FaxParameters limited = c.parameters;
        limited.endOfBlock = false;
        limited.rows = 5;
        ASSERT_TRUE(DecodeCCITTFax(AsBytes(data), limited, out)) << c.file;
        EXPECT_EQ(out, expected.substr(0, 5 * kRowBytes)) << c.file;

        // Data cut in the middle of a row still yields the rows so far and the started one.
        ASSERT_TRUE(DecodeCCITTFax(AsBytes(data).first(data.size() / 2), c.parameters, out)) << c.file;
        ASSERT_EQ(out.size() % kRowBytes, 0u);
        ASSERT_GT(out.size(), 0u);
        const size_t fullRows = out.size() / kRowBytes - 1;
        EXPECT_EQ(out.substr(0, fullRows * kRowBytes), expected.substr(0, fullRows * kRowBytes)) << c.file;
    }
}

TEST(CCITTFax, StopsAtTheEndOfBlock)
{
    // Columns 8. Group 4: V0 rows over an all-white reference (a whole white row each), then the
    // EOFB; bits after it are never read.
    std::string out;
    ASSERT_TRUE(DecodeCCITTFax(AsBytes(Bits("1 1 000000000001 000000000001 1111")),
                               {-1, false, false, 8, 0, true, true}, out));
    EXPECT_EQ(out, std::string(2, '\0'));
    // Group 3 1-D: each row "white 3, black 2, white 3", then RTC (six EOLs).
    const std::string row = "1000 11 1000";
    std::string rtc;
    for (int i = 0; i < 6; ++i)
        rtc += "000000000001";
    ASSERT_TRUE(DecodeCCITTFax(AsBytes(Bits("000000000001" + row + "000000000001" + row + rtc + row)),
                               {0, true, false, 8, 0, true, true}, out));
    EXPECT_EQ(out, std::string(2, '\x18'));
}

TEST(CCITTFax, OutputHasRoomForWordAlignedRows)
{
    // Columns 40 (5 bytes a row, 8 when padded to 32-bit words). Group 4: twelve V0 rows over
    // an all-white reference, then the EOFB. The output's buffer can take the rows padded, so
    // that a bitmap may take it over without a second buffer.
    std::string bits;
    for (int i = 0; i < 12; ++i)
        bits += "1 ";
    bits += "000000000001 000000000001";
    std::string out;
    ASSERT_TRUE(DecodeCCITTFax(AsBytes(Bits(bits)), {-1, false, false, 40, 0, true, true}, out));
    EXPECT_EQ(out, std::string(60, '\0'));
    EXPECT_GE(out.capacity(), 96u);
}

TEST(CCITTFax, CodingErrorsFailWithNoOutput)
{
    struct Case
    {
        const char* what;
        std::string bits;
        FaxParameters parameters;
    } cases[] = {
        // Group 4 over an all-white reference row of 8: b1 = 8, so VR1 targets pixel 9.
        {"vertical target beyond the row", "011", {-1, false, false, 8, 0, true, true}},
        // Horizontal white 6, black 0 puts a0 at 6; VL3 from b1 = 8 targets 5.
        {"vertical target before a0", "001 1110 0000110111 0000010", {-1, false, false, 8, 0, true, true}},
        // A first row all black (horizontal white 0, black 8); on the next row b1 = 0 and VL1
        // targets -1.
        {"vertical target before the row", "001 00110101 000101 010", {-1, false, false, 8, 0, true, true}},
        {"run beyond the row", "10100", {0, false, false, 8, 0, true, true}}, // white 9
        {"invalid code", "000000001000 0000", {0, false, false, 8, 0, true, true}},
        {"uncompressed mode", "0000001111 000", {-1, false, false, 8, 0, true, true}},
        {"no columns", "1", {-1, false, false, 0, 0, true, true}},
        {"negative columns", "1", {-1, false, false, -8, 0, true, true}},
    };
    for (const auto& c : cases) {
        std::string out = "stale";
        EXPECT_FALSE(DecodeCCITTFax(AsBytes(Bits(c.bits)), c.parameters, out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST(CCITTFax, OutputIsBounded)
{
    // One bit per 4096-pixel row (V0 over a white reference): the bound stops the rows.
    std::string data(64, '\xFF');
    std::string out;
    ASSERT_TRUE(DecodeCCITTFax(AsBytes(data), {-1, false, false, 4096, 0, true, true}, out));
    EXPECT_EQ(out.size(), 512u * 512u);
    EXPECT_FALSE(DecodeCCITTFax(AsBytes(data), {-1, false, false, 4096, 0, true, true}, out, 512u * 511u));
    EXPECT_TRUE(out.empty());
    // A row wider than the bound is refused before anything is allocated for it.
    EXPECT_FALSE(DecodeCCITTFax(AsBytes(data), {-1, false, false, 0x7FFFFFFF, 0, true, true}, out, 1 << 20));

    // The reference row's changing elements are held too: a row of one-pixel runs (white 1,
    // black 1, one-dimensional codes) keeps one for each of its 64 pixels, far more than the
    // row's 8 bytes.
    std::string runs;
    for (int i = 0; i < 32; ++i)
        runs += "000111 010 ";
    FaxParameters oneDimensional;
    oneDimensional.columns = 64;
    oneDimensional.rows = 1;
    oneDimensional.endOfBlock = false;
    ASSERT_TRUE(DecodeCCITTFax(AsBytes(Bits(runs)), oneDimensional, out));
    EXPECT_EQ(out, std::string(8, '\xAA'));
    EXPECT_FALSE(DecodeCCITTFax(AsBytes(Bits(runs)), oneDimensional, out, 200));
    EXPECT_TRUE(out.empty());
}

TEST(CCITTFax, TheWidestRowIsCountedWithoutOverflow)
{
    // Group 4, one vertical-mode code V0 on a row of 2^31 - 1 pixels: a1 lies at the row's end,
    // where b1 + 3 no longer fits 32 bits.
    FaxParameters parameters;
    parameters.k = -1;
    parameters.columns = INT32_MAX;
    parameters.rows = 1;
    const uint8_t data[] = {0x80};
    std::string out;
    ASSERT_TRUE(DecodeCCITTFax(data, parameters, out));
    const size_t rowBytes = size_t{1} << 28;
    ASSERT_EQ(out.size(), rowBytes);
    EXPECT_EQ(static_cast<uint8_t>(out.front()), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(out.back()), 0xFF);
    // The row being decoded counts against the bound beside the output.
    EXPECT_FALSE(DecodeCCITTFax(data, parameters, out, 2 * rowBytes - 1));
}
