/*
 * Checks the MD5, RC4 and AES routines against fixed results written in the tests and against
 * OpenSSL run on the same input. Random input comes from std::mt19937 with constant seeds, so a
 * failing length or key comes back on the next run. The helpers turn bytes into hex for comparison
 * and wrap one OpenSSL cipher run in a single call. The AES tests keep one order: set the key size
 * in a context, expand the key into it, then run blocks, because the context carries the sizes and
 * round keys from call to call.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <random>
#include <string>
#include <vector>

#include "engine/objects/security/AES.h"
#include "engine/objects/base/Bytes.h"
#include "engine/objects/security/MD5.h"
#include "engine/objects/security/RC4.h"
#include "tests/support/PdfPeek.h"

using namespace Zelk;
using ZelkTest::FromHex;

namespace {

// Gives two lower-case digits per byte, high half first, so the byte 10 becomes "0a". Expected
// strings in the tests must be lower case too.
std::string Hex(std::span<const uint8_t> bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t b : bytes) {
        text.push_back(digits[b >> 4]);
        text.push_back(digits[b & 15]);
    }
    return text;
}

std::string Hex(std::string_view bytes)
{
    return Hex(AsBytes(bytes));
}

// The generator is taken by reference, so successive calls carry on one sequence. Adding or
// reordering calls in a test changes all the values drawn after them.
std::vector<uint8_t> RandomBytes(std::mt19937& generator, size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(generator());
    return bytes;
}

// OpenSSL as the reference: a cipher run over the whole input with the given key and a zero
// initialisation vector, padding off.
std::vector<uint8_t> OpenSSLCipher(const EVP_CIPHER* cipher, std::span<const uint8_t> key,
                                   std::span<const uint8_t> input, bool encrypt)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // EVP_CipherUpdate may write up to a block more than it was given, so the buffer has 32 bytes
    // to spare; the resize at the end cuts it to what was written.
    std::vector<uint8_t> output(input.size() + 32);
    const uint8_t zeroIV[16] = {};
    int written = 0, last = 0;
    // The first init only selects the cipher and direction, so that the key length can be set
    // before the key is loaded by the second; RC4 needs this because its keys vary in length. The
    // -1 keeps the direction already chosen. The chain stops at the first call that fails.
    bool ok = EVP_CipherInit_ex(context, cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_key_length(context, static_cast<int>(key.size())) == 1 &&
              EVP_CipherInit_ex(context, nullptr, nullptr, key.data(), zeroIV, -1) == 1 &&
              EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
              EVP_CipherUpdate(context, output.data(), &written, input.data(),
                               static_cast<int>(input.size())) == 1 &&
              EVP_CipherFinal_ex(context, output.data() + written, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    // Checked after the context is freed, so a failure leaks nothing. ASSERT_TRUE cannot be used
    // here, as it needs a function that returns void.
    EXPECT_TRUE(ok);
    output.resize(static_cast<size_t>(written + last));
    return output;
}

} // namespace

TEST(MD5, PublishedVectorsAndBlockBoundaries)
{
    // The test suite of RFC 1321.
    const std::pair<std::string, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [input, digest] : vectors)
        EXPECT_EQ(Hex(MD5_Digest(AsBytes(input))), digest) << '"' << input << '"';

    // Every length around the one- and two-block boundaries of the padding, against OpenSSL.
    std::mt19937 generator(1321);
    // Padding adds one byte and an 8-byte length: 55 + 1 + 8 = 64 just fills one block, while 56
    // spills into a second. 119 and 120 are the same pair for two blocks.
    for (size_t length : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 127u, 128u, 1000u, 100000u}) {
        std::vector<uint8_t> input = RandomBytes(generator, length);
        uint8_t expected[16];
        unsigned int size = 0;
        ASSERT_EQ(EVP_Digest(input.data(), input.size(), expected, &size, EVP_md5(), nullptr), 1);
        EXPECT_EQ(Hex(MD5_Digest(input)), Hex(std::span<const uint8_t>(expected, 16))) << length;
    }
}

TEST(MD5, OutputMayBeTheInputBuffer)
{
    // At 16 the digest replaces the whole input; at the greater lengths it replaces only the first
    // 16 bytes.
    for (size_t length : {16u, 40u, 64u, 200u}) {
        std::vector<uint8_t> buffer(length);
        for (size_t n = 0; n < length; ++n)
            buffer[n] = static_cast<uint8_t>(n * 7 + 1);
        // This digest has to be taken first, because the next call overwrites the start of its own
        // input.
        auto separate = MD5_Digest(buffer);
        MD5_Digest(buffer, std::span<uint8_t, 16>(buffer.data(), 16));
        EXPECT_TRUE(std::equal(separate.begin(), separate.end(), buffer.begin())) << length;
    }
}

TEST(RC4, PublishedVectorsAndStreaming)
{
    // The widely published vectors, and the first keystream bytes of RFC 6229 for key 0102030405.
    const struct
    {
        // In the last row the plaintext is sixteen zero bytes, so the ciphertext is the keystream
        // itself.
        std::string key, plain;
        const char* cipher;
    } vectors[] = {
        {"Key", "Plaintext", "bbf316e8d940af0ad3"},
        {"Wiki", "pedia", "1021bf0420"},
        {"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"},
        {FromHex("0102030405"), std::string(16, '\0'), "b2396305f03dc027ccc3524a0a1118a8"},
    };
    for (const auto& v : vectors) {
        std::string data = v.plain;
        std::span<uint8_t> bytes(reinterpret_cast<uint8_t*>(data.data()), data.size());
        ASSERT_TRUE(RC4_Process(AsBytes(v.key), bytes));
        EXPECT_EQ(Hex(data), v.cipher);
        // RC4 XORs data with a keystream, and each RC4_Process call starts again from the key, so
        // the same call a second time restores the plaintext.
        ASSERT_TRUE(RC4_Process(AsBytes(v.key), bytes));
        EXPECT_EQ(data, v.plain);
    }

    // Two calls under one schedule continue the keystream.
    std::string whole(100, 'x'), pieces = whole;
    RC4_Process(AsBytes("Key"), std::span(reinterpret_cast<uint8_t*>(whole.data()), whole.size()));
    RC4_State state;
    ASSERT_TRUE(RC4_Init(state, AsBytes("Key")));
    RC4_Crypt(state, std::span(reinterpret_cast<uint8_t*>(pieces.data()), 37));
    // 37 + 63 covers the 100 bytes of whole. This call must go on from keystream byte 37; a state
    // that restarted would make the strings differ from there on.
    RC4_Crypt(state, std::span(reinterpret_cast<uint8_t*>(pieces.data()) + 37, 63));
    EXPECT_EQ(pieces, whole);

    // An empty key has no schedule.
    EXPECT_FALSE(RC4_Init(state, {}));
}

TEST(RC4, MatchesOpenSSLForEveryKeyLength)
{
    // OpenSSL 3 keeps RC4 in its legacy provider.
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    // Once a provider is loaded by hand OpenSSL no longer loads the default one by itself, so it
    // is loaded here for the other algorithms.
    OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
    ASSERT_NE(legacy, nullptr);
    EVP_CIPHER* rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    ASSERT_NE(rc4, nullptr);
    std::mt19937 generator(4);
    // Lengths 1 to 20 are taken one by one, then every 29th: 49, 78 and so on up to 252.
    for (size_t keyLength = 1; keyLength <= 256; keyLength += (keyLength < 20 ? 1 : 29)) {
        std::vector<uint8_t> key = RandomBytes(generator, keyLength);
        std::vector<uint8_t> data = RandomBytes(generator, 1 + generator() % 3000);
        // The reference is computed before RC4_Process overwrites data in place.
        std::vector<uint8_t> expected = OpenSSLCipher(rc4, key, data, true);
        ASSERT_TRUE(RC4_Process(key, data));
        EXPECT_EQ(data, expected) << keyLength;
    }
    // The fetched cipher is released before the provider that implements it is unloaded.
    EVP_CIPHER_free(rc4);
    OSSL_PROVIDER_unload(standard);
    OSSL_PROVIDER_unload(legacy);
}

TEST(AES, FipsVectorsForEveryKeySize)
{
    // FIPS-197 appendix C: one plaintext under the keys 000102... of 128, 192 and 256 bits.
    const std::string plain = FromHex("00112233445566778899aabbccddeeff");
    const struct
    {
        int bits;
        const char* cipher;
    } vectors[] = {
        {128, "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {192, "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {256, "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const auto& v : vectors) {
        std::vector<uint8_t> key(static_cast<size_t>(v.bits / 8));
        for (size_t n = 0; n < key.size(); ++n)
            key[n] = static_cast<uint8_t>(n);
        AES_Context context;
        AES_Set_Key_Size(v.bits, context);
        // Nk counts 32-bit key words and Nr the rounds: 128 bits give 4 and 10, 192 give 6 and 12,
        // 256 give 8 and 14.
        EXPECT_EQ(context.Nk, v.bits / 32);
        EXPECT_EQ(context.Nr, 6 + v.bits / 32);
        ASSERT_TRUE(AES_Expand_Key(key, context));
        uint8_t block[16];
        AES_Encrypt_Block(context, AsBytes(plain).data(), block);
        EXPECT_EQ(Hex(block), v.cipher) << v.bits;

        // The context is expanded again for decryption, after the encrypted block has been taken.
        // The block is then decrypted onto itself.
        ASSERT_TRUE(AES_Expand_Decrypt_Key(key, context));
        AES_Decrypt_Block(context, block, block);
        EXPECT_EQ(Hex(block), Hex(plain)) << v.bits;
    }

    // FIPS-197 appendix A.1: the last round-key word of key 2b7e1516 28aed2a6 abf71588 09cf4f3c.
    AES_Context context;
    AES_Set_Key_Size(128, context);
    ASSERT_TRUE(AES_Expand_Key(AsBytes(FromHex("2b7e151628aed2a6abf7158809cf4f3c")), context));
    // Ten rounds use 11 round keys of 4 words, so 43 is the last index. Each word is built from
    // earlier ones, so a slip anywhere in the chain that leads here shows up.
    EXPECT_EQ(context.roundKeys[43], 0xb6630ca6u);
}

TEST(AES, ChainingMatchesOpenSSLAndRoundTrips)
{
    std::mt19937 generator(197);
    const struct
    {
        int bits;
        const EVP_CIPHER* cbc;
        const EVP_CIPHER* ecb;
    } ciphers[] = {
        {128, EVP_aes_128_cbc(), EVP_aes_128_ecb()},
        {192, EVP_aes_192_cbc(), EVP_aes_192_ecb()},
        {256, EVP_aes_256_cbc(), EVP_aes_256_ecb()},
    };
    for (const auto& c : ciphers) {
        // With a zero initialisation vector a single CBC block equals the ECB one; chaining shows
        // only from two blocks on.
        for (size_t blocks : {1u, 2u, 7u, 64u}) {
            std::vector<uint8_t> key = RandomBytes(generator, static_cast<size_t>(c.bits / 8));
            std::vector<uint8_t> plain = RandomBytes(generator, blocks * 16);
            AES_Context context;
            AES_Set_Key_Size(c.bits, context);
            ASSERT_TRUE(AES_Expand_Key(key, context));

            std::vector<uint8_t> cbc(plain.size()), ecb(plain.size());
            AES_Encrypt_Blocks(context, plain.data(), cbc.data(), blocks, AESMode::CBC);
            AES_Encrypt_Blocks(context, plain.data(), ecb.data(), blocks, AESMode::ECB);
            EXPECT_EQ(cbc, OpenSSLCipher(c.cbc, key, plain, true)) << c.bits << " " << blocks;
            EXPECT_EQ(ecb, OpenSSLCipher(c.ecb, key, plain, true)) << c.bits << " " << blocks;

            // Decryption in place, of what OpenSSL encrypted.
            ASSERT_TRUE(AES_Expand_Decrypt_Key(key, context));
            // Works on a copy, since cbc is still needed as OpenSSL's input below. In place, each
            // ciphertext block must be kept until the next block has been chained with it.
            std::vector<uint8_t> back = cbc;
            AES_Decrypt_CBC(context, back.data(), back.data(), blocks);
            EXPECT_EQ(back, plain) << c.bits << " " << blocks;
            EXPECT_EQ(back, OpenSSLCipher(c.cbc, key, cbc, false));
        }
    }
}

TEST(AES, UnsupportedKeySizesAreRefused)
{
    for (int bits : {0, 40, 64, 127, 512}) {
        AES_Context context;
        AES_Set_Key_Size(bits, context);
        EXPECT_EQ(context.Nb, 0);
        EXPECT_EQ(context.Nk, 0);
        EXPECT_EQ(context.Nr, 0);
        // Sixteen bytes would suit a 128-bit context, so the refusal comes from the zeroed sizes
        // and not from the key.
        EXPECT_FALSE(AES_Expand_Key(std::vector<uint8_t>(16), context)) << bits;
    }
    // A key of the wrong size for the context.
    AES_Context context;
    AES_Set_Key_Size(256, context);
    EXPECT_FALSE(AES_Expand_Key(std::vector<uint8_t>(16), context));
    EXPECT_TRUE(AES_Build_Tables());
    EXPECT_NO_THROW(AES_Ensure_Tables());
}
