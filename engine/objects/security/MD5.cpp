/*
 * Computes the digest in one pass over a contiguous buffer. MD5_Digest sets four chaining words,
 * feeds each full 64-byte block of the input to Transform, then one or two padded blocks from a
 * local buffer, and writes the words out as bytes. Transform carries the running state in the
 * chain array, so blocks must go through it in input order. Nothing is kept between calls.
 */
#include "engine/objects/security/MD5.h"

#include <cstring>

namespace Zelk {
namespace {

// The sine-derived constants: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The count must be 1 to 31, since a shift by 32 is undefined; kShift holds 4 to 23.
constexpr uint32_t RotateLeft(uint32_t value, int count)
{
    return (value << count) | (value >> (32 - count));
}

void Transform(uint32_t chain[4], const uint8_t block[64])
{
    // Words are built byte by byte, low byte first, so the result does not depend on the host's
    // byte order or the block's alignment.
    uint32_t x[16];
    for (int n = 0; n < 16; ++n)
        x[n] = uint32_t(block[4 * n]) | uint32_t(block[4 * n + 1]) << 8 | uint32_t(block[4 * n + 2]) << 16 |
               uint32_t(block[4 * n + 3]) << 24;

    uint32_t a = chain[0], b = chain[1], c = chain[2], d = chain[3];
    // Each round reads all sixteen words once, in its own order: step 17 takes word (5 * 17 + 1) %
    // 16 = 6.
    for (int step = 0; step < 64; ++step) {
        int round = step / 16;
        uint32_t f;
        int word;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            word = step;
            break;
        case 1:
            f = (b & d) | (c & ~d);
            word = (5 * step + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            word = (3 * step + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            word = (7 * step) % 16;
            break;
        }
        // Computed before the registers move along, because it needs the old a and b.
        uint32_t next = b + RotateLeft(a + f + kSine[step] + x[word], kShift[round][step % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    chain[0] += a;
    chain[1] += b;
    chain[2] += c;
    chain[3] += d;
}

} // namespace

void MD5_Digest(std::span<const uint8_t> input, std::span<uint8_t, kMD5DigestSize> output)
{
    uint32_t chain[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    const uint64_t bitLength = uint64_t(input.size()) * 8;

    size_t whole = input.size() / 64;
    for (size_t n = 0; n < whole; ++n)
        Transform(chain, input.data() + 64 * n);

    // The tail, the 80 marker, zeros and the bit length; a second block when fewer than
    // nine bytes are left after the tail.
    uint8_t tail[128] = {};
    size_t rest = input.size() - 64 * whole;
    // An empty span may carry a null pointer, which memcpy must not get even for zero bytes.
    if (rest)
        std::memcpy(tail, input.data() + 64 * whole, rest);
    tail[rest] = 0x80;
    // With 55 bytes left the marker lands at 55 and the length fills 56 to 63; with 56 left the
    // length moves to 120 to 127.
    size_t tailSize = rest < 56 ? 64 : 128;
    for (int n = 0; n < 8; ++n)
        tail[tailSize - 8 + n] = static_cast<uint8_t>(bitLength >> (8 * n));
    Transform(chain, tail);
    if (tailSize == 128)
        Transform(chain, tail + 64);

    for (int n = 0; n < 16; ++n)
        output[n] = static_cast<uint8_t>(chain[n / 4] >> (8 * (n % 4)));
}

std::array<uint8_t, kMD5DigestSize> MD5_Digest(std::span<const uint8_t> input)
{
    std::array<uint8_t, kMD5DigestSize> digest;
    MD5_Digest(input, digest);
    return digest;
}

} // namespace Zelk
