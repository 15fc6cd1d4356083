#pragma once

// The built-in appearance streams the engine carries: 18 rubber stamps, the two note icons (A
// the down appearance, B the normal one) and the signature emblem, each zlib-compressed content
// with the size of its box (lower-left corner at the origin). The data is read-only and lives
// for the whole program.
#include <cstdint>
#include <span>

namespace Zelk {

struct BuiltInStream
{
    const uint8_t* data = nullptr;
    int32_t contentLength = 0; // bytes of content once inflated
    float width = 0.0f;
    float height = 0.0f;
    size_t size = 0; // compressed bytes

    std::span<const uint8_t> Bytes() const { return {data, size}; }
};

constexpr int32_t kBuiltInStampCount = 18;

// The stamp of the index; stamp 0 for an index outside 1 to 17.
const BuiltInStream& BuiltInStamp(int32_t index);
const BuiltInStream& BuiltInNoteIconA();
const BuiltInStream& BuiltInNoteIconB();
const BuiltInStream& BuiltInSignature();

} // namespace Zelk
