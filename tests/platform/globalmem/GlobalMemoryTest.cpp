// Movable memory blocks: locking, resizing and freeing, and handles that name no block.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/globalmem/GlobalMemory.h"

using namespace Zelk::Platform;

TEST(GlobalMemoryTest, ABlockIsReachedWhileLockedAndResizedOnlyWhenUnlocked)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
    ASSERT_TRUE(block);
    EXPECT_EQ(GlobalSize(block), 4u);
    auto* bytes = static_cast<char*>(GlobalLock(block));
    ASSERT_TRUE(bytes);
    // A new block reads as zeros even though only GMEM_MOVEABLE was asked for.
    EXPECT_EQ(std::memcmp(bytes, "\0\0\0\0", 4), 0);
    std::memcpy(bytes, "abcd", 4);
    // A locked block keeps its place.
    EXPECT_FALSE(GlobalReAlloc(block, 8, GMEM_MOVEABLE));
    EXPECT_FALSE(GlobalUnlock(block));
    // The handle stays the same but the memory may move, so the old pointer is dropped and the
    // block locked again below.
    EXPECT_EQ(GlobalReAlloc(block, 8, GMEM_MOVEABLE), block);
    EXPECT_EQ(GlobalSize(block), 8u);
    bytes = static_cast<char*>(GlobalLock(block));
    EXPECT_EQ(std::memcmp(bytes, "abcd\0\0\0\0", 8), 0);
    // Two locks need two unlocks.
    GlobalLock(block);
    // The result tells whether the block is still locked: two locks become one (true), then none
    // (false). A further unlock finds nothing to release and is false too.
    EXPECT_TRUE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_FALSE(GlobalUnlock(block));
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST(GlobalMemoryTest, AHandleThatNamesNoBlockIsRefused)
{
    // Readable memory that GlobalAlloc never gave out: the functions must recognise it as foreign.
    uint64_t notABlock[8] = {};
    for (HGLOBAL handle : {static_cast<HGLOBAL>(nullptr), static_cast<HGLOBAL>(notABlock)}) {
        EXPECT_EQ(GlobalLock(handle), nullptr);
        EXPECT_EQ(GlobalSize(handle), 0u);
        EXPECT_FALSE(GlobalReAlloc(handle, 4, GMEM_MOVEABLE));
        // GlobalFree reports failure by handing the handle back, and success with null.
        EXPECT_EQ(GlobalFree(handle), handle);
    }
}
