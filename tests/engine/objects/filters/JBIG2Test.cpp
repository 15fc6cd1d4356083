#include <gtest/gtest.h>

#include "engine/objects/filters/JBIG2.h"
#include "tests/engine/objects/filters/FilterTestSupport.h"

using namespace Zelk;
using FilterTest::Hex;
using FilterTest::ReadFixture;

namespace {

// The page's rows as the filter gives them: 0 is black.
std::string ExpectedPage()
{
    const std::string pbm = ReadFixture("jbig2/jbig2-page.pbm");
    const std::string header = "P4\n24 22\n";
    EXPECT_EQ(pbm.substr(0, header.size()), header);
    std::string rows = pbm.substr(header.size());
    for (char& c : rows)
        c = static_cast<char>(~c);
    return rows;
}

} // namespace

TEST(JBIG2, DecodesATextRegionWhoseSymbolsComeFromTheGlobals)
{
    // The globals hold a symbol dictionary; the page's text region places its symbols.
    const std::string globals = ReadFixture("jbig2/globals.jb2");
    const std::string page = ReadFixture("jbig2/page.jb2");
    ASSERT_FALSE(globals.empty());
    ASSERT_FALSE(page.empty());
    const std::string expected = ExpectedPage();
    ASSERT_EQ(expected.size(), 3u * 22u);

    std::string out;
    ASSERT_TRUE(DecodeJBIG2(AsBytes(globals + page), out));
    EXPECT_EQ(out, expected);

    // Without the globals the region has no symbols to place.
    std::string alone;
    DecodeJBIG2(AsBytes(page), alone);
    EXPECT_NE(alone, expected);
}

TEST(JBIG2, FailsWithoutAPageOrBeyondTheBound)
{
    std::string out;
    EXPECT_FALSE(DecodeJBIG2({}, out));
    EXPECT_FALSE(DecodeJBIG2(AsBytes("not segments at all"), out));
    EXPECT_FALSE(DecodeJBIG2(AsBytes(ReadFixture("jbig2/globals.jb2")), out)); // symbols, no page
    const std::string data = ReadFixture("jbig2/globals.jb2") + ReadFixture("jbig2/page.jb2");
    EXPECT_TRUE(DecodeJBIG2(AsBytes(data), out, 66));
    EXPECT_FALSE(DecodeJBIG2(AsBytes(data), out, 65));

    // A page information segment announcing 2^31 x 2^31 pixels: refused without allocating it.
    const std::string huge = Hex("00000001 30 00 01 00000013 80000000 80000000 00000000 00000000 00 0000");
    EXPECT_FALSE(DecodeJBIG2(AsBytes(huge), out));
}

TEST(JBIG2, RegionsAnnouncingMoreWorkThanPixelsAreRefused)
{
    // jbig2dec would loop over every announced symbol instance or grid cell, however little data
    // follows: these took minutes before being refused up front.
    std::string manyInstances = ReadFixture("jbig2/globals.jb2") + ReadFixture("jbig2/page.jb2");
    const size_t instances =
        ReadFixture("jbig2/globals.jb2").size() + 30 + 12 + 21; // page info, header, fields
    ASSERT_EQ(manyInstances.substr(instances, 4), Hex("00000003"));
    manyInstances.replace(instances, 4, Hex("10000000"));
    const std::string hugeGrid =
        Hex("00000001 30 00 01 00000013 00000018 00000016 00000000 00000000 00 0000") // page information
        + Hex("00000002 16 00 01 0000002A")                                           // halftone region
        + Hex("00000014 00000012 00000000 00000000 00 00 00010000 00010000 00000000 00000000 0100 0000") +
        std::string(8, '\0');
    std::string out;
    for (const std::string& data :
         {manyInstances, hugeGrid, ReadFixture("jbig2/fuzz-slow-text-region.jb2")}) {
        ASSERT_FALSE(data.empty());
        EXPECT_FALSE(DecodeJBIG2(AsBytes(data), out));
    }
}

TEST(JBIG2, ARegionLargerThanItsPageIsRefused)
{
    // An 8 x 1 page, then a generic region announcing 65536 x 16384 pixels: jbig2dec would
    // decode every one of them, whatever the page shows.
    const std::string page = Hex("00000001 30 00 01 00000013 00000008 00000001 00000000 00000000 00 0000");
    const std::string region = Hex("00000002 26 00 01 0000001C") +
                               Hex("00010000 00004000 00000000 00000000 00") + // region information
                               Hex("00 03 FF FD FF 02 FE FE FE") + Hex("FFAC");
    std::string out;
    EXPECT_TRUE(DecodeJBIG2(AsBytes(page), out));
    EXPECT_FALSE(DecodeJBIG2(AsBytes(page + region), out));
}
