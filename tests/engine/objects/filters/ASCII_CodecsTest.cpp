#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/objects/filters/ASCII_Codecs.h"
#include "tests/engine/objects/filters/FilterTestSupport.h"

using namespace Zelk;

TEST(ASCIIHex, EncodesLowerCaseWithoutSeparators)
{
    std::string out;
    ASSERT_TRUE(EncodeASCIIHex(AsBytes(std::string_view("\x0A\xFF\x00\x7b", 4)), out));
    EXPECT_EQ(out, "0aff007b");
    EXPECT_FALSE(EncodeASCIIHex({}, out));
}

TEST(ASCII85, DecodesGroupsFramesAndEdgeCases)
{
    struct Case
    {
        std::string_view text;
        bool ok;
        std::string_view expected;
    } cases[] = {
        {"87cURD]j7BEbo80~>", true, "Hello world!"},
        {"<~87cURD]j7BEbo80~>", true, "Hello world!"},
        {"87cUR D]j7\nBEbo80", true, "Hello world!"},
        {"z", true, std::string_view("\0\0\0\0", 4)},
        {"zz!!!!!", true, std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0", 12)},
        {"5l", true, "A"},     // a final group of two digits gives one byte
        {"9jqo", true, "Man"}, // four digits give three bytes
        {"9jq", true, "Ma"},
        {"9jqo^~>garbage", true, "Man "}, // "~>" ends the data wherever it stands
        {"s8W-!", true, "\xFF\xFF\xFF\xFF"},
        {"s8W-\"", true, std::string_view("\0\0\0\0", 4)}, // worth 2^32: wraps
        {"!!z", false, ""},                                // "z" inside a group
        {"9jqo^5", false, ""},                             // a final group of one digit
        {"9jqo^v", false, ""},                             // outside the alphabet
        {"9j~q", false, ""},                               // "~" not followed by ">"
        {"", true, ""},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(DecodeASCII85(AsBytes(c.text), out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.expected) << c.text;
        }
    }
}

TEST(ASCII85, EncodesZeroGroupsAndShortTails)
{
    struct Case
    {
        std::string_view data;
        std::string_view text;
    } cases[] = {
        {std::string_view("\0\0\0\0", 4), "z~>"},
        {"A", "5l~>"},
        {std::string_view("\0", 1), "!!~>"}, // a short tail is never "z"
        {std::string_view("\0\0\0\0\0\0\0\0Man", 11), "zz9jqo~>"},
        {"Hello world!", "87cURD]j7BEbo80~>"},
        {"\xFF\xFF\xFF\xFF", "s8W-!~>"},
    };
    for (const auto& c : cases) {
        std::string out;
        ASSERT_TRUE(EncodeASCII85(AsBytes(c.data), out));
        EXPECT_EQ(out, c.text);
    }
    std::string out;
    EXPECT_FALSE(EncodeASCII85({}, out));
}

TEST(ASCIICodecs, RoundTripRandomData)
{
    std::mt19937 random(7);
    for (size_t size : {1u, 2u, 3u, 4u, 5u, 255u, 4096u}) {
        std::string data(size, '\0');
        for (char& c : data)
            c = static_cast<char>(random() % 4 == 0 ? 0 : random());
        std::string text, back;
        ASSERT_TRUE(EncodeASCII85(AsBytes(data), text));
        ASSERT_TRUE(DecodeASCII85(AsBytes(text), back));
        EXPECT_EQ(back, data);
        ASSERT_TRUE(EncodeASCIIHex(AsBytes(data), text));
        ASSERT_TRUE(DecodeASCIIHex(AsBytes(text), back));
        EXPECT_EQ(back, data);
    }
}

TEST(ASCIICodecs, OutputIsBoundedByTheLimit)
{
    std::string out;
    EXPECT_FALSE(DecodeASCII85(AsBytes("zzz"), out, 11));
    EXPECT_TRUE(DecodeASCII85(AsBytes("zzz"), out, 12));
    EXPECT_FALSE(DecodeASCIIHex(AsBytes("414243"), out, 2));
    EXPECT_TRUE(DecodeASCIIHex(AsBytes("414243"), out, 3));
}

TEST(ASCIIHexDecode, DigitsPairUpAcrossWhiteSpace)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string text;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"ABC>", "\xab\xc0"s},     // a lone last digit gets a zero partner
        {"41 4 2>", "AB"},         // white space between the digits of a pair
        {"4a4B", "JK"},            // no final ">" is needed, either case of digit
        {"\x00\t\n\f\r 41"s, "A"}, // every white-space byte, NUL included
        {"41>42>", "A"},           // a ">" inside the text ends it
        {"4x1z>", "A"},            // other bytes are passed over
        {"0001ff", "\x00\x01\xff"s},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        EXPECT_TRUE(DecodeASCIIHex(AsBytes(c.text), out)) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

TEST(ASCIIHexDecode, NoTextSucceedsButEmptyTextFails)
{
    std::string out = "stale";
    EXPECT_TRUE(DecodeASCIIHex({}, out)); // null text of length 0
    EXPECT_EQ(out, "");

    EXPECT_FALSE(DecodeASCIIHex(AsBytes(">"), out));
    std::string empty;
    EXPECT_FALSE(
        DecodeASCIIHex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(empty.data()), 0), out));
}
