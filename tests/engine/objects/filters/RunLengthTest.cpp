/*
 * Tests run-length coding against byte vectors in each direction, then by a round trip over random
 * runs. The encoder's exact choice between literal and repeat runs is fixed here, not just that
 * its output decodes. Both directions return false when there is nothing to deliver, and the
 * decoder also does so when its size bound would be exceeded.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/objects/filters/RunLength.h"
#include "tests/engine/objects/filters/FilterTestSupport.h"

using namespace Zelk;
using FilterTest::Hex;

TEST(RunLength, EncodeVectors)
{
    // A length byte up to 127 means that many plus one literal bytes; from 129 it means 257 minus
    // it repeats. So 130 equal bytes split into 0x81 (128 repeats) and 0xFF (2 repeats), while 129
    // leave a single byte that goes out as a literal.
    struct Case
    {
        std::string data;
        std::string encoded;
    } cases[] = {
        {Hex("61 61 62"), Hex("FF 61 00 62 80")},
        {std::string(130, 'b'), Hex("81 62 FF 62 80")},
        {std::string(128, 'b'), Hex("81 62 80")},
        {std::string(129, 'b'), Hex("81 62 00 62 80")},
        {"a", Hex("00 61 80")},
        {"abc", Hex("02 61 62 63 80")},
        {"abcc", Hex("01 61 62 FF 63 80")}, // a pair is always a repeat
        {"aabbc", Hex("FF 61 FF 62 00 63 80")},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(EncodeRunLength(AsBytes(c.data), out));
        EXPECT_EQ(out, c.encoded) << c.data;
        std::string back;
        ASSERT_TRUE(DecodeRunLength(AsBytes(out), back));
        EXPECT_EQ(back, c.data);
    }
    // Literal runs stop at 128 bytes.
    std::string literal;
    for (int i = 0; i < 200; ++i)
        literal.push_back(static_cast<char>(i));
    std::string out;
    ASSERT_TRUE(EncodeRunLength(AsBytes(literal), out));
    // 200 distinct bytes split into 128 and 72, with length bytes 0x7F (127) and 0x47 (71).
    EXPECT_EQ(out, Hex("7F") + literal.substr(0, 128) + Hex("47") + literal.substr(128) + Hex("80"));
    EXPECT_FALSE(EncodeRunLength({}, out));
}

TEST(RunLength, DecodeVectors)
{
    struct Case
    {
        std::string encoded;
        bool ok;
        std::string decoded;
    } cases[] = {
        {Hex("80"), false, ""}, // only the end mark
        {"", false, ""},
        {Hex("02 61 62 63 FE 7A 80 41"), true, "abczzz"}, // nothing after the end mark
        {Hex("02 61 62 63 FE 7A"), true, "abczzz"},       // no end mark
        {Hex("04 61 62"), true, "ab"},                    // a literal run cut short
        {Hex("00 61 FE"), true, "a"},                     // a repeat without its byte
        {Hex("81 00"), true, std::string(128, '\0')},
    };
    for (const auto& c : cases) {
        std::string out;
        // Data that breaks off still counts as success if some bytes were decoded before it ended.
        EXPECT_EQ(DecodeRunLength(AsBytes(c.encoded), out), c.ok);
        EXPECT_EQ(out, c.decoded);
    }
}

TEST(RunLength, RoundTripAndTheDecodedSizeBound)
{
    std::mt19937 random(3);
    std::string data;
    for (int i = 0; i < 5000; ++i)
        data.append(1 + random() % 5, static_cast<char>(random() % 3));
    std::string encoded, decoded;
    ASSERT_TRUE(EncodeRunLength(AsBytes(data), encoded));
    ASSERT_TRUE(DecodeRunLength(AsBytes(encoded), decoded));
    EXPECT_EQ(decoded, data);

    // 2 bytes give 128: a bomb of repeats stops at the bound instead of growing on.
    std::string bomb;
    for (int i = 0; i < 1000; ++i)
        bomb += Hex("81 00");
    // 1000 pairs of 128 bytes give exactly 128000, which the bound still allows; one less is
    // refused.
    EXPECT_TRUE(DecodeRunLength(AsBytes(bomb), decoded, 128000));
    EXPECT_FALSE(DecodeRunLength(AsBytes(bomb), decoded, 127999));
}
