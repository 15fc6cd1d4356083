#pragma once

// Movable memory blocks handed between a program and a library it loads, as the word processor's
// converter contract passes them: a handle names a block of bytes that is locked to be reached.
// The handle is the block's own record, so a library and the program that loaded it, each with
// its own copy of this code, share handles.
#include <cstddef>
#include <cstdint>

namespace Zelk::Platform {

using HGLOBAL = void*;

inline constexpr uint32_t GMEM_MOVEABLE = 0x0002;
inline constexpr uint32_t GMEM_ZEROINIT = 0x0040;

// A new block of the size (its bytes zero); null when it cannot be made.
HGLOBAL GlobalAlloc(uint32_t flags, size_t bytes);
// The block resized, keeping its first bytes (new bytes zero); the same handle, or null for a bad
// handle or a locked block.
HGLOBAL GlobalReAlloc(HGLOBAL handle, size_t bytes, uint32_t flags);
// The block's size; 0 for a bad handle.
size_t GlobalSize(HGLOBAL handle);
// The block's bytes, counted as one more lock; null for a bad handle (null, freed, or not a block).
void* GlobalLock(HGLOBAL handle);
// One lock less; true while the block stays locked.
bool GlobalUnlock(HGLOBAL handle);
// Frees the block: null, or the handle itself when it could not be freed.
HGLOBAL GlobalFree(HGLOBAL handle);

} // namespace Zelk::Platform
