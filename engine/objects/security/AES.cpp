#include "engine/objects/security/AES.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace Zelk {
namespace {

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr uint8_t Times2(uint8_t value)
{
    return static_cast<uint8_t>((value << 1) ^ ((value & 0x80) ? 0x1b : 0));
}

constexpr uint8_t Multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    for (; b; b >>= 1, a = Times2(a))
        if (b & 1)
            product ^= a;
    return product;
}

constexpr uint32_t RotateRight(uint32_t word, int bits)
{
    return bits ? (word >> bits) | (word << (32 - bits)) : word;
}

constexpr uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return uint32_t(b0) << 24 | uint32_t(b1) << 16 | uint32_t(b2) << 8 | b3;
}

// The S-boxes, the round constants and, per byte value, the column of a full round in its
// four rotations (encryption: 2s s s 3s; decryption: 14t 9t 13t 11t).
struct AESTables
{
    uint8_t sbox[256];
    uint8_t invSbox[256];
    uint8_t rcon[11];
    uint32_t te[4][256];
    uint32_t td[4][256];
};

AESTables BuildTables()
{
    AESTables t{};
    uint8_t inverse[256] = {};
    for (int x = 1; x < 256; ++x)
        for (int y = 1; y < 256; ++y)
            if (Multiply(static_cast<uint8_t>(x), static_cast<uint8_t>(y)) == 1) {
                inverse[x] = static_cast<uint8_t>(y);
                break;
            }
    for (int x = 0; x < 256; ++x) {
        uint8_t b = inverse[x];
        uint8_t s = b;
        for (int r = 1; r <= 4; ++r)
            s ^= static_cast<uint8_t>((b << r) | (b >> (8 - r)));
        s ^= 0x63;
        t.sbox[x] = s;
        t.invSbox[s] = static_cast<uint8_t>(x);
    }
    t.rcon[0] = 0;
    t.rcon[1] = 1;
    for (int n = 2; n < 11; ++n)
        t.rcon[n] = Times2(t.rcon[n - 1]);
    for (int x = 0; x < 256; ++x) {
        uint8_t s = t.sbox[x];
        uint32_t enc = Word(Times2(s), s, s, static_cast<uint8_t>(Times2(s) ^ s));
        uint8_t v = t.invSbox[x];
        uint32_t dec = Word(Multiply(v, 14), Multiply(v, 9), Multiply(v, 13), Multiply(v, 11));
        for (int r = 0; r < 4; ++r) {
            t.te[r][x] = RotateRight(enc, 8 * r);
            t.td[r][x] = RotateRight(dec, 8 * r);
        }
    }
    return t;
}

// Built on first use; a function-local static is initialised exactly once even when
// several threads arrive together.
const AESTables& Tables()
{
    static const AESTables tables = BuildTables();
    return tables;
}

uint32_t Load(const uint8_t* bytes)
{
    return Word(bytes[0], bytes[1], bytes[2], bytes[3]);
}

void Store(uint32_t word, uint8_t* bytes)
{
    bytes[0] = static_cast<uint8_t>(word >> 24);
    bytes[1] = static_cast<uint8_t>(word >> 16);
    bytes[2] = static_cast<uint8_t>(word >> 8);
    bytes[3] = static_cast<uint8_t>(word);
}

uint32_t SubWord(const AESTables& t, uint32_t word)
{
    return Word(t.sbox[word >> 24], t.sbox[(word >> 16) & 0xff], t.sbox[(word >> 8) & 0xff],
                t.sbox[word & 0xff]);
}

inline void EncryptRound(const AESTables& t, uint32_t s[4], const uint32_t* rk)
{
    uint32_t r0 = t.te[0][s[0] >> 24] ^ t.te[1][(s[1] >> 16) & 0xff] ^ t.te[2][(s[2] >> 8) & 0xff] ^
                  t.te[3][s[3] & 0xff] ^ rk[0];
    uint32_t r1 = t.te[0][s[1] >> 24] ^ t.te[1][(s[2] >> 16) & 0xff] ^ t.te[2][(s[3] >> 8) & 0xff] ^
                  t.te[3][s[0] & 0xff] ^ rk[1];
    uint32_t r2 = t.te[0][s[2] >> 24] ^ t.te[1][(s[3] >> 16) & 0xff] ^ t.te[2][(s[0] >> 8) & 0xff] ^
                  t.te[3][s[1] & 0xff] ^ rk[2];
    uint32_t r3 = t.te[0][s[3] >> 24] ^ t.te[1][(s[0] >> 16) & 0xff] ^ t.te[2][(s[1] >> 8) & 0xff] ^
                  t.te[3][s[2] & 0xff] ^ rk[3];
    s[0] = r0, s[1] = r1, s[2] = r2, s[3] = r3;
}

inline void EncryptLastRound(const AESTables& t, const uint32_t s[4], const uint32_t* rk, uint8_t* out)
{
    for (int c = 0; c < 4; ++c)
        Store(Word(t.sbox[s[c] >> 24], t.sbox[(s[(c + 1) % 4] >> 16) & 0xff],
                   t.sbox[(s[(c + 2) % 4] >> 8) & 0xff], t.sbox[s[(c + 3) % 4] & 0xff]) ^
                  rk[c],
              out + 4 * c);
}

inline void DecryptRound(const AESTables& t, uint32_t s[4], const uint32_t* rk)
{
    uint32_t r0 = t.td[0][s[0] >> 24] ^ t.td[1][(s[3] >> 16) & 0xff] ^ t.td[2][(s[2] >> 8) & 0xff] ^
                  t.td[3][s[1] & 0xff] ^ rk[0];
    uint32_t r1 = t.td[0][s[1] >> 24] ^ t.td[1][(s[0] >> 16) & 0xff] ^ t.td[2][(s[3] >> 8) & 0xff] ^
                  t.td[3][s[2] & 0xff] ^ rk[1];
    uint32_t r2 = t.td[0][s[2] >> 24] ^ t.td[1][(s[1] >> 16) & 0xff] ^ t.td[2][(s[0] >> 8) & 0xff] ^
                  t.td[3][s[3] & 0xff] ^ rk[2];
    uint32_t r3 = t.td[0][s[3] >> 24] ^ t.td[1][(s[2] >> 16) & 0xff] ^ t.td[2][(s[1] >> 8) & 0xff] ^
                  t.td[3][s[0] & 0xff] ^ rk[3];
    s[0] = r0, s[1] = r1, s[2] = r2, s[3] = r3;
}

inline void DecryptLastRound(const AESTables& t, const uint32_t s[4], const uint32_t* rk, uint8_t* out)
{
    for (int c = 0; c < 4; ++c)
        Store(Word(t.invSbox[s[c] >> 24], t.invSbox[(s[(c + 3) % 4] >> 16) & 0xff],
                   t.invSbox[(s[(c + 2) % 4] >> 8) & 0xff], t.invSbox[s[(c + 1) % 4] & 0xff]) ^
                  rk[c],
              out + 4 * c);
}

// One block with the rounds unrolled at compile time for each round count, so that no loop
// or test runs inside a block.
template <int Rounds>
void EncryptBlock(const AESTables& t, const uint32_t* rk, const uint8_t* in, uint8_t* out)
{
    uint32_t s[4] = {Load(in) ^ rk[0], Load(in + 4) ^ rk[1], Load(in + 8) ^ rk[2], Load(in + 12) ^ rk[3]};
    [&]<size_t... R>(std::index_sequence<R...>)
    {
        (EncryptRound(t, s, rk + 4 * (R + 1)), ...);
    }
    (std::make_index_sequence<Rounds - 1>{});
    EncryptLastRound(t, s, rk + 4 * Rounds, out);
}

template <int Rounds>
void DecryptBlock(const AESTables& t, const uint32_t* rk, const uint8_t* in, uint8_t* out)
{
    uint32_t s[4] = {Load(in) ^ rk[0], Load(in + 4) ^ rk[1], Load(in + 8) ^ rk[2], Load(in + 12) ^ rk[3]};
    [&]<size_t... R>(std::index_sequence<R...>)
    {
        (DecryptRound(t, s, rk + 4 * (R + 1)), ...);
    }
    (std::make_index_sequence<Rounds - 1>{});
    DecryptLastRound(t, s, rk + 4 * Rounds, out);
}

using BlockFunction = void (*)(const AESTables&, const uint32_t*, const uint8_t*, uint8_t*);

// The block routine for the context's round count; null for a context without a key size.
BlockFunction BlockFor(const AES_Context& context, bool encrypting)
{
    switch (context.Nr) {
    case 10:
        return encrypting ? EncryptBlock<10> : DecryptBlock<10>;
    case 12:
        return encrypting ? EncryptBlock<12> : DecryptBlock<12>;
    case 14:
        return encrypting ? EncryptBlock<14> : DecryptBlock<14>;
    default:
        return nullptr;
    }
}

void XorBlock(uint8_t* target, const uint8_t* with)
{
    for (size_t n = 0; n < kAESBlockSize; ++n)
        target[n] ^= with[n];
}

} // namespace

void AES_Set_Key_Size(int32_t bits, AES_Context& context)
{
    if (bits != 128 && bits != 192 && bits != 256) {
        context.Nb = context.Nk = context.Nr = 0;
        return;
    }
    static constexpr int32_t kRounds[3] = {10, 12, 14};
    context.Nb = 4;
    context.Nk = bits / 32;
    context.Nr = kRounds[(context.Nk - 4) / 2];
}

bool AES_Expand_Key(std::span<const uint8_t> key, AES_Context& context)
{
    if (context.Nb != 4 || context.Nk == 0 || key.size() != static_cast<size_t>(4 * context.Nk))
        return false;
    const AESTables& t = Tables();
    const int nk = context.Nk;
    const int total = context.Nb * (context.Nr + 1);
    uint32_t* w = context.roundKeys.data();
    for (int i = 0; i < nk; ++i)
        w[i] = Load(key.data() + 4 * i);
    for (int i = nk; i < total; ++i) {
        uint32_t temp = w[i - 1];
        if (i % nk == 0)
            temp = SubWord(t, (temp << 8) | (temp >> 24)) ^ (uint32_t(t.rcon[i / nk]) << 24);
        else if (nk > 6 && i % nk == 4)
            temp = SubWord(t, temp);
        w[i] = w[i - nk] ^ temp;
    }
    return true;
}

bool AES_Expand_Decrypt_Key(std::span<const uint8_t> key, AES_Context& context)
{
    if (!AES_Expand_Key(key, context))
        return false;
    const AESTables& t = Tables();
    uint32_t* w = context.roundKeys.data();
    const int rounds = context.Nr;
    for (int low = 0, high = rounds; low < high; ++low, --high)
        std::swap_ranges(w + 4 * low, w + 4 * low + 4, w + 4 * high);
    // InvMixColumns of a word: the decryption column of the byte whose inverse S-box value is
    // the byte itself.
    for (int n = 4; n < 4 * rounds; ++n) {
        uint32_t v = w[n];
        w[n] = t.td[0][t.sbox[v >> 24]] ^ t.td[1][t.sbox[(v >> 16) & 0xff]] ^
               t.td[2][t.sbox[(v >> 8) & 0xff]] ^ t.td[3][t.sbox[v & 0xff]];
    }
    return true;
}

void AES_Encrypt_Block(const AES_Context& context, const uint8_t* input, uint8_t* output)
{
    if (BlockFunction block = BlockFor(context, true))
        block(Tables(), context.roundKeys.data(), input, output);
}

void AES_Decrypt_Block(const AES_Context& context, const uint8_t* input, uint8_t* output)
{
    if (BlockFunction block = BlockFor(context, false))
        block(Tables(), context.roundKeys.data(), input, output);
}

void AES_Encrypt_Blocks(const AES_Context& context, const uint8_t* input, uint8_t* output, size_t blockCount,
                        AESMode mode)
{
    BlockFunction block = BlockFor(context, true);
    if (!block)
        return;
    const AESTables& t = Tables();
    uint8_t chain[kAESBlockSize] = {};
    for (size_t n = 0; n < blockCount; ++n) {
        const uint8_t* in = input + n * kAESBlockSize;
        uint8_t* out = output + n * kAESBlockSize;
        if (mode == AESMode::CBC) {
            XorBlock(chain, in);
            block(t, context.roundKeys.data(), chain, out);
            std::memcpy(chain, out, kAESBlockSize);
        } else {
            block(t, context.roundKeys.data(), in, out);
        }
    }
}

void AES_Decrypt_CBC(const AES_Context& context, const uint8_t* input, uint8_t* output, size_t blockCount)
{
    BlockFunction block = BlockFor(context, false);
    if (!block)
        return;
    const AESTables& t = Tables();
    uint8_t chain[kAESBlockSize] = {};
    uint8_t cipher[kAESBlockSize];
    for (size_t n = 0; n < blockCount; ++n) {
        // Keep the cipher block: in place, the output overwrites it.
        std::memcpy(cipher, input + n * kAESBlockSize, kAESBlockSize);
        uint8_t* out = output + n * kAESBlockSize;
        block(t, context.roundKeys.data(), cipher, out);
        XorBlock(out, chain);
        std::memcpy(chain, cipher, kAESBlockSize);
    }
}

bool AES_Build_Tables()
{
    // The S-box of FIPS-197 maps 00 to 63 and 53 to ED; anything else means a broken build.
    const AESTables& t = Tables();
    return t.sbox[0x00] == 0x63 && t.sbox[0x53] == 0xed && t.invSbox[0x63] == 0x00;
}

void AES_Ensure_Tables()
{
    if (!AES_Build_Tables())
        throw std::runtime_error("Tables failed to initialize");
}

} // namespace Zelk
