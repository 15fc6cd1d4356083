#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/objects/Compressor.h"

using namespace Zelk;

namespace {

std::span<const uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

} // namespace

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
        EXPECT_TRUE(DecodeASCIIHex(Bytes(c.text), out)) << c.text;
        EXPECT_EQ(out, c.bytes) << c.text;
    }
}

TEST(ASCIIHexDecode, NoTextSucceedsButEmptyTextFails)
{
    std::string out = "stale";
    EXPECT_TRUE(DecodeASCIIHex({}, out)); // null text of length 0
    EXPECT_EQ(out, "");

    EXPECT_FALSE(DecodeASCIIHex(Bytes(">"), out));
    std::string empty;
    EXPECT_FALSE(
        DecodeASCIIHex(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(empty.data()), 0), out));
}
