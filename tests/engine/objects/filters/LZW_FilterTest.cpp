#include <gtest/gtest.h>

#include <vector>

#include "engine/objects/filters/LZW_Filter.h"
#include "engine/objects/filters/Predictor.h"
#include "tests/engine/objects/filters/FilterTestSupport.h"

using namespace Zelk;
using FilterTest::Hex;
using FilterTest::ReadFixture;

namespace {

// Packs codes of given widths most significant bit first.
class CodeWriter
{
public:
    void Put(uint32_t code, int width)
    {
        for (int i = width - 1; i >= 0; --i) {
            m_bits = m_bits << 1 | ((code >> i) & 1);
            if (++m_count == 8) {
                m_bytes.push_back(static_cast<char>(m_bits));
                m_bits = 0;
                m_count = 0;
            }
        }
    }
    std::string Finish()
    {
        if (m_count > 0)
            m_bytes.push_back(static_cast<char>(m_bits << (8 - m_count)));
        return m_bytes;
    }

private:
    std::string m_bytes;
    uint32_t m_bits = 0;
    int m_count = 0;
};

std::string DecodeLZW(std::string_view data, int32_t earlyChange, bool expectOk = true)
{
    std::string out;
    CLZW_Filter filter(earlyChange);
    EXPECT_EQ(filter.Decode(AsBytes(data), out), expectOk);
    return out;
}

} // namespace

TEST(LZW, DecodesTheClassicExample)
{
    // 256 45 258 258 65 259 66 257: codes that repeat the entry being defined.
    EXPECT_EQ(DecodeLZW(Hex("80 0B 60 50 22 0C 0C 85 01"), 1), Hex("2D 2D 2D 2D 2D 41 2D 2D 2D 42"));
}

TEST(LZW, CodeWidthSwitchPoints)
{
    // Single-byte codes after a clear: after n codes the next entry is 257 + n, and the width
    // grows when that plus EarlyChange reaches 512, 1024 and 2048. Written with the widths
    // worked out here by hand, each stream decodes only with its own EarlyChange.
    struct Case
    {
        int32_t earlyChange;
        int firstTen, firstEleven, firstTwelve; // 1-based index of the first code of each width
    } cases[] = {{1, 255, 767, 1791}, {0, 256, 768, 1792}};
    const int codes = 2000;
    for (const auto& c : cases) {
        CodeWriter writer;
        writer.Put(256, 9);
        std::string expected;
        int width = 9;
        for (int n = 1; n <= codes; ++n) {
            width = n >= c.firstTwelve ? 12 : n >= c.firstEleven ? 11 : n >= c.firstTen ? 10 : 9;
            writer.Put(static_cast<uint32_t>(n * 7 % 256), width);
            expected.push_back(static_cast<char>(n * 7 % 256));
        }
        writer.Put(257, width);
        const std::string data = writer.Finish();
        EXPECT_EQ(DecodeLZW(data, c.earlyChange), expected) << c.earlyChange;
        std::string other;
        CLZW_Filter(1 - c.earlyChange).Decode(AsBytes(data), other);
        EXPECT_NE(other, expected);
    }
}

TEST(LZW, FullTableClearsBeforeTheNextCode)
{
    // After 3840 codes the next entry would be 4097: the table is cleared, the code just read
    // (still 12 bits wide) starts afresh, and the codes after it are 9 bits wide again.
    CodeWriter writer;
    std::string expected;
    for (int n = 1; n <= 3841; ++n) {
        const int width = n >= 1791 ? 12 : n >= 767 ? 11 : n >= 255 ? 10 : 9;
        writer.Put(static_cast<uint32_t>(n % 200), width);
        expected.push_back(static_cast<char>(n % 200));
    }
    writer.Put('x', 9);
    writer.Put(258, 9); // the entry made from the two codes before
    writer.Put(257, 9);
    expected += "x" + std::string{static_cast<char>(3841 % 200)} + "x";
    EXPECT_EQ(DecodeLZW(writer.Finish(), 1), expected);
}

TEST(LZW, BadCodesAndEndings)
{
    CodeWriter writer;
    writer.Put(65, 9);
    writer.Put(300, 9); // beyond the next entry (258)
    std::string out;
    EXPECT_FALSE(CLZW_Filter(1).Decode(AsBytes(writer.Finish()), out));

    CodeWriter noEnd; // the data simply stops: what came is kept
    noEnd.Put(65, 9);
    noEnd.Put(66, 9);
    EXPECT_EQ(DecodeLZW(noEnd.Finish(), 1), "AB");
    EXPECT_EQ(DecodeLZW("", 1), "");

    CodeWriter afterClear; // the first code after a clear must be a byte
    afterClear.Put(256, 9);
    afterClear.Put(258, 9);
    EXPECT_FALSE(CLZW_Filter(1).Decode(AsBytes(afterClear.Finish()), out));
}

TEST(LZW, DecodedSizeIsBounded)
{
    // Each code repeats the longest entry so far: output grows quadratically with the input.
    CodeWriter writer;
    writer.Put(0, 9);
    for (uint32_t code = 258; code < 511; ++code)
        writer.Put(code, 9);
    const std::string data = writer.Finish();
    std::string out;
    ASSERT_TRUE(CLZW_Filter(0).Decode(AsBytes(data), out));
    const size_t full = out.size();
    EXPECT_EQ(full, 254u * 255u / 2u);
    EXPECT_TRUE(CLZW_Filter(0).Decode(AsBytes(data), out, full));
    EXPECT_FALSE(CLZW_Filter(0).Decode(AsBytes(data), out, full - 1));
}

TEST(LZW, DecodesLibtiffStrips)
{
    // libtiff's LZW is the filter with EarlyChange 1; its strips clear the table as it fills.
    const std::string raw = ReadFixture("predicted/rgb.raw");
    ASSERT_EQ(raw.size(), 48u * 40u * 3u);
    EXPECT_EQ(DecodeLZW(ReadFixture("predicted/rgb-lzw.strip"), 1), raw);

    const std::string predicted = DecodeLZW(ReadFixture("predicted/rgb-lzw-predictor.strip"), 1);
    std::string out;
    ASSERT_TRUE(PredictorState({2, 3, 8, 48}).Apply(AsBytes(predicted), out));
    EXPECT_EQ(out, raw);
}
