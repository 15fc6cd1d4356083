/*
 * Keeps each movable block as two heap pieces: a small record, whose address is the handle, and
 * the bytes it points to. Resizing may therefore move the bytes while the handle stays the same.
 * Each call first passes its handle through BlockOf, and the lock count kept in the record stops
 * GlobalReAlloc from moving bytes a caller still points into.
 */
#include "platform/globalmem/GlobalMemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Zelk::Platform {
namespace {

// Marks a live block; cleared when the block is freed.
constexpr uint64_t kBlockMark = 0x5A454C4B474D454DULL;

struct Block
{
    uint64_t mark;
    size_t size;
    uint32_t locks;
    uint8_t* bytes;
};

Block* BlockOf(HGLOBAL handle)
{
    auto* block = static_cast<Block*>(handle);
    return block && block->mark == kBlockMark ? block : nullptr;
}

} // namespace

HGLOBAL GlobalAlloc(uint32_t, size_t bytes)
{
    // malloc and free, not new: either side of a library boundary may free the block.
    auto* block = static_cast<Block*>(std::malloc(sizeof(Block)));
    if (!block)
        return nullptr;
    // A size of 0 still allocates one byte, so that null from calloc means failure alone; the
    // recorded size stays 0.
    block->bytes = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
    if (!block->bytes) {
        std::free(block);
        return nullptr;
    }
    block->mark = kBlockMark;
    block->size = bytes;
    block->locks = 0;
    return block;
}

HGLOBAL GlobalReAlloc(HGLOBAL handle, size_t bytes, uint32_t)
{
    Block* block = BlockOf(handle);
    if (!block || block->locks != 0)
        return nullptr;
    // On failure realloc leaves the old bytes in place, so the record is changed only after
    // success.
    auto* grown = static_cast<uint8_t*>(std::realloc(block->bytes, bytes ? bytes : 1));
    if (!grown)
        return nullptr;
    if (bytes > block->size)
        std::memset(grown + block->size, 0, bytes - block->size);
    block->bytes = grown;
    block->size = bytes;
    return block;
}

size_t GlobalSize(HGLOBAL handle)
{
    const Block* block = BlockOf(handle);
    return block ? block->size : 0;
}

void* GlobalLock(HGLOBAL handle)
{
    Block* block = BlockOf(handle);
    if (!block)
        return nullptr;
    ++block->locks;
    return block->bytes;
}

bool GlobalUnlock(HGLOBAL handle)
{
    Block* block = BlockOf(handle);
    if (!block || block->locks == 0)
        return false;
    // False means either that the last lock went or that there was nothing to unlock.
    return --block->locks != 0;
}

HGLOBAL GlobalFree(HGLOBAL handle)
{
    Block* block = BlockOf(handle);
    if (!block)
        return handle;
    block->mark = 0;
    std::free(block->bytes);
    std::free(block);
    return nullptr;
}

} // namespace Zelk::Platform
