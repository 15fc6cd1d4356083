#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/random/Random.h"

using namespace Zelk::Platform;

TEST(Random, FillsEveryByteOverTheFullRange)
{
    // Large enough that the kernel hands it over in several pieces.
    std::vector<uint8_t> bytes(1 << 20, 0);
    ASSERT_TRUE(FillRandomBytes(bytes));
    std::array<size_t, 256> counts{};
    for (uint8_t b : bytes)
        ++counts[b];
    // Each value is expected 4096 times; a generator limited to a sub-range, or a tail left
    // unfilled, shows up as values far off that.
    for (size_t value = 0; value < 256; ++value) {
        EXPECT_GT(counts[value], 3500u) << value;
        EXPECT_LT(counts[value], 4700u) << value;
    }

    std::array<uint8_t, 16> first{}, second{};
    ASSERT_TRUE(FillRandomBytes(first));
    ASSERT_TRUE(FillRandomBytes(second));
    EXPECT_NE(first, second);
    EXPECT_TRUE(FillRandomBytes({}));
}
