#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/fonts/cmaps/CID_Metrics.h"
#include "engine/objects/io/Output_Buffer.h"
#include "engine/objects/syntax/PDF_Objects.h"

using namespace Zelk;

namespace {

// Builds a W array from PDF syntax by hand: numbers, names and nested arrays of numbers.
class ArrayText
{
public:
    explicit ArrayText(const std::string& text) : m_text(text) {}
    std::unique_ptr<PDFObjectArray> Parse()
    {
        Expect('[');
        return ParseRest();
    }

private:
    std::unique_ptr<PDFObjectArray> ParseRest()
    {
        auto array = std::make_unique<PDFObjectArray>();
        for (;;) {
            Skip();
            const char c = m_text.at(m_pos);
            if (c == ']') {
                ++m_pos;
                return array;
            }
            if (c == '[') {
                ++m_pos;
                array->Add(ParseRest());
            } else if (c == '/') {
                const size_t end = m_text.find_first_of(" []", m_pos);
                array->Add(std::make_unique<PDFObjectName>(CAString(m_text.substr(m_pos + 1, end - m_pos - 1))));
                m_pos = end;
            } else {
                const size_t end = m_text.find_first_of(" []", m_pos);
                const std::string number = m_text.substr(m_pos, end - m_pos);
                m_pos = end;
                if (number.find('.') != std::string::npos)
                    array->Add(std::make_unique<PDFObjectReal>(std::stof(number)));
                else
                    array->Add(std::make_unique<PDFObjectInt>(std::stoll(number)));
            }
        }
    }
    void Skip()
    {
        while (m_text.at(m_pos) == ' ')
            ++m_pos;
    }
    void Expect(char c)
    {
        Skip();
        ASSERT_EQ(m_text.at(m_pos), c);
        ++m_pos;
    }

    std::string m_text;
    size_t m_pos = 0;
};

CIDWidths ReadW(const std::string& text)
{
    CIDWidths widths;
    widths.Read(*ArrayText(text).Parse());
    return widths;
}

// CID -> expected width; a missing width is written as kNone.
constexpr float kNone = -1e30f;

float WidthOf(const CIDWidths& widths, uint32_t cid)
{
    float width = 0;
    return widths.Find(cid, width) ? width : kNone;
}

std::string Written(PDFObject& object)
{
    CMemory_Output_Buffer out;
    object.Save(out);
    return out.GetData();
}

TEST(CIDWidths, ReadsBothGroupFormsAndTheirEdges)
{
    struct Case
    {
        const char* w;
        std::map<uint32_t, float> expected;
    };
    const Case cases[] = {
        {"[1 [500 600] 5 7 300]", {{0, kNone}, {1, 500}, {2, 600}, {3, kNone}, {5, 300}, {7, 300}, {8, kNone}}},
        // A range whose last CID is below its first sets nothing.
        {"[10 9 400]", {{9, kNone}, {10, kNone}}},
        // Widths keep their fractions, as readers place glyphs by them; range ends are cut toward
        // zero.
        {"[1 [500.9 -3.7] 10 11.9 250.5]", {{1, 500.9f}, {2, -3.7f}, {11, 250.5f}, {12, kNone}}},
        // A later width replaces an earlier one, also inside a range.
        {"[0 100 500 50 [700] 99 200 800]", {{49, 500}, {50, 700}, {51, 500}, {98, 500}, {99, 800}, {200, 800}}},
        // What does not start a group is skipped, a CID followed by neither form stands alone,
        // and negative CIDs start nothing.
        {"[/x 1 [2] 3 /y -5 [1 2] 4 [9] 6]", {{1, 2}, {3, kNone}, {4, 9}, {6, kNone}}},
        // A trailing lone CID or an unfinished range.
        {"[7 [1] 8 9]", {{7, 1}, {8, kNone}, {9, kNone}}},
        // Widths past the last CID there is are dropped.
        {"[4294967295 [1 2 3]]", {{4294967295u, 1}, {0, kNone}}},
    };
    for (const Case& c : cases) {
        const CIDWidths widths = ReadW(c.w);
        for (const auto& [cid, width] : c.expected)
            EXPECT_EQ(WidthOf(widths, cid), width) << c.w << " CID " << cid;
    }
}

TEST(CIDWidths, HugeRangeIsHeldAsOneEntry)
{
    // Every CID there is, then a hole punched into it: three ranges, not four billion entries.
    const CIDWidths widths = ReadW("[0 4294967295 250 100 [7] 9000000000 9000000001 3]");
    EXPECT_EQ(widths.GetRangeCount(), 3u);
    EXPECT_EQ(WidthOf(widths, 0), 250);
    EXPECT_EQ(WidthOf(widths, 100), 7);
    EXPECT_EQ(WidthOf(widths, 4000000000u), 250);
    EXPECT_EQ(WidthOf(widths, 4294967295u), 250);

    // A range whose end lies past the CIDs there are ends at the last CID.
    const CIDWidths clamped = ReadW("[5 99999999999 1]");
    EXPECT_EQ(clamped.GetRangeCount(), 1u);
    EXPECT_EQ(WidthOf(clamped, 4294967295u), 1);
}

TEST(CIDWidths, SavesSinglesAsArraysAndRangesAsRanges)
{
    CIDWidths widths;
    widths.Set(8364, 600);
    widths.Set(65, 500);
    EXPECT_EQ(Written(*widths.Save()), "[65 [500] 8364 [600]]");

    CIDWidths ranges = ReadW("[1 3 300 2 [400]]");
    EXPECT_EQ(Written(*ranges.Save()), "[1 [300] 2 [400] 3 [300]]");
    CIDWidths one = ReadW("[10 20 -1]");
    EXPECT_EQ(Written(*one.Save()), "[10 20 -1]");
    CIDWidths fractions = ReadW("[3 [277.83203] 5 9 556.5]");
    EXPECT_EQ(Written(*fractions.Save()), "[3 [277.83203] 5 9 556.5]");
    EXPECT_EQ(Written(*CIDWidths().Save()), "[]");
}

TEST(CIDVerticalWidths, ReadsTriplesInBothGroupFormsAndTheirEdges)
{
    struct Metric
    {
        uint32_t cid;
        bool held;
        float w1 = 0, vx = 0, vy = 0;
    };
    struct Case
    {
        const char* w2;
        std::vector<Metric> expected;
    };
    const Case cases[] = {
        {"[1 [-1000 500 880 -900.5 250 870] 5 7 -1100 300 860]",
         {{0, false},
          {1, true, -1000, 500, 880},
          {2, true, -900.5f, 250, 870},
          {3, false},
          {5, true, -1100, 300, 860},
          {7, true, -1100, 300, 860},
          {8, false}}},
        // An unfinished last triple gives nothing; a triple with a name in it is left out and
        // the next one still counts.
        {"[1 [-1000 500 880 -900 250] 20 [-1 /x 3 -2 4 5]]",
         {{1, true, -1000, 500, 880}, {2, false}, {20, false}, {21, true, -2, 4, 5}}},
        // A range needs all five numbers; a range whose end is below its start sets nothing.
        {"[1 2 -1000 500 /x 3 [-1 2 3]]", {{1, false}, {2, false}, {500, false}, {3, true, -1, 2, 3}}},
        {"[10 9 -1000 500 880 11 [-7 8 9]]", {{9, false}, {10, false}, {11, true, -7, 8, 9}}},
        // A later entry replaces an earlier one, inside a range too.
        {"[0 100 -1000 500 880 50 [-1 2 3]]",
         {{49, true, -1000, 500, 880}, {50, true, -1, 2, 3}, {51, true, -1000, 500, 880}}},
        // Triples past the last CID there is are dropped.
        {"[4294967295 [-1 2 3 -4 5 6]]", {{4294967295u, true, -1, 2, 3}, {0, false}}},
    };
    for (const Case& c : cases) {
        CIDVerticalWidths widths;
        widths.Read(*ArrayText(c.w2).Parse());
        for (const Metric& m : c.expected) {
            CIDVerticalMetric metric;
            ASSERT_EQ(widths.Find(m.cid, metric), m.held) << c.w2 << " CID " << m.cid;
            if (!m.held)
                continue;
            EXPECT_FLOAT_EQ(metric.w1, m.w1) << c.w2 << " CID " << m.cid;
            EXPECT_FLOAT_EQ(metric.vx, m.vx) << c.w2 << " CID " << m.cid;
            EXPECT_FLOAT_EQ(metric.vy, m.vy) << c.w2 << " CID " << m.cid;
        }
    }

    // A range over every CID there is costs one entry.
    CIDVerticalWidths all;
    all.Read(*ArrayText("[0 99999999999 -1000 500 880]").Parse());
    EXPECT_EQ(all.GetRangeCount(), 1u);
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    return std::vector<uint8_t>(values.begin(), values.end());
}

TEST(CIDGlyphMap, ReadsBigEndianPairsByCid)
{
    CIDGlyphMap map;
    map.Read(Bytes({0x00, 0x00, 0x00, 0x05, 0x00, 0x07, 0x12}));
    uint32_t glyph = 99;
    ASSERT_TRUE(map.Find(0, glyph));
    EXPECT_EQ(glyph, 0u);
    ASSERT_TRUE(map.Find(1, glyph));
    EXPECT_EQ(glyph, 5u);
    ASSERT_TRUE(map.Find(2, glyph));
    EXPECT_EQ(glyph, 7u);
    EXPECT_FALSE(map.Find(3, glyph)); // the odd last byte is no entry

    // The stream's entries stand; later ones only add CIDs past them.
    map.Set(1, 9);
    map.Set(40, 41);
    ASSERT_TRUE(map.Find(1, glyph));
    EXPECT_EQ(glyph, 5u);
    ASSERT_TRUE(map.Find(40, glyph));
    EXPECT_EQ(glyph, 41u);
}

TEST(CIDGlyphMap, StreamPastTheLastCidIsNotHeld)
{
    std::vector<uint8_t> data(2 * CIDGlyphMap::kCidCount + 4000, 0x01);
    CIDGlyphMap map;
    map.Read(data);
    uint32_t glyph = 0;
    ASSERT_TRUE(map.Find(65535, glyph));
    EXPECT_EQ(glyph, 0x0101u);
    EXPECT_FALSE(map.Find(65536, glyph));
    EXPECT_EQ(map.MakeStreamData().size(), 2 * CIDGlyphMap::kCidCount);
}

TEST(CIDGlyphMap, StreamDataCoversTheHighestCid)
{
    CIDGlyphMap map;
    EXPECT_TRUE(map.MakeStreamData().empty());
    map.Set(0x41, 36);
    map.Set(0x20AC, 0x1234);
    map.Set(0x1F600, 7); // beyond what a two-byte CID can name: not written
    const std::vector<uint8_t> data = map.MakeStreamData();
    ASSERT_EQ(data.size(), 2u * 0x20AD);
    size_t nonZero = 0;
    for (uint8_t byte : data)
        nonZero += byte != 0;
    EXPECT_EQ(nonZero, 3u);
    EXPECT_EQ(data[2 * 0x41 + 1], 36);
    EXPECT_EQ(data[2 * 0x20AC], 0x12);
    EXPECT_EQ(data[2 * 0x20AC + 1], 0x34);
}

} // namespace
