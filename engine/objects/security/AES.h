#pragma once

// The AES block cipher (FIPS-197) for 128-, 192- and 256-bit keys, with ECB and CBC chaining
// as the security handlers use them. The lookup tables are computed once per process, on
// first use, and shared read-only by every context; a context holds one expanded key and
// belongs to one thread at a time.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Zelk {

inline constexpr size_t kAESBlockSize = 16;

struct AES_Context
{
    int32_t Nb = 0; // block words: 4 once a key size is set
    int32_t Nk = 0; // key words: 4, 6 or 8
    int32_t Nr = 0; // rounds: 10, 12 or 14
    std::array<uint32_t, 120> roundKeys{};
};

enum class AESMode
{
    ECB = 0, // each block alone
    CBC = 1, // each plain block XORed with the previous output block; the chain starts at zero
};

// 128, 192 or 256 bits set Nb, Nk and Nr; any other size sets all three to 0, and the
// context then refuses keys.
void AES_Set_Key_Size(int32_t bits, AES_Context& context);

// The key expansion for encryption. The key must hold 4 x Nk bytes; false (context
// unchanged) when it does not or when no key size is set.
bool AES_Expand_Key(std::span<const uint8_t> key, AES_Context& context);

// The round keys for decryption: the encryption expansion with InvMixColumns applied to
// the inner round keys, in reverse order. Same conditions as AES_Expand_Key.
bool AES_Expand_Decrypt_Key(std::span<const uint8_t> key, AES_Context& context);

// One block through the rounds of the context. Input and output may be the same buffer.
void AES_Encrypt_Block(const AES_Context& context, const uint8_t* input, uint8_t* output);
void AES_Decrypt_Block(const AES_Context& context, const uint8_t* input, uint8_t* output);

// blockCount blocks from input to output (which may be the same buffer).
void AES_Encrypt_Blocks(const AES_Context& context, const uint8_t* input, uint8_t* output, size_t blockCount,
                        AESMode mode);

// CBC decryption with a chain that starts at zero: each block decrypted, then XORed with the
// previous input block. Input and output may be the same buffer.
void AES_Decrypt_CBC(const AES_Context& context, const uint8_t* input, uint8_t* output, size_t blockCount);

// Builds the shared tables if they are not built yet; true once they exist. Thread-safe.
bool AES_Build_Tables();

// Makes sure the tables exist; throws std::runtime_error "Tables failed to initialize"
// when they cannot be built.
void AES_Ensure_Tables();

} // namespace Zelk
