/*
 * Checks the PDF standard security handlers of revisions 2 to 4 in two ways: against values
 * rebuilt from MD5, RC4 and OpenSSL's AES, and against qpdf in both directions. The first tests
 * fix keys, passwords and data by hand and cover key lengths, password padding, AES padding and
 * failing input. The parameterised tests then open encrypted files with the handler, or encrypt a
 * small document with it and let qpdf read it. Throughout, a handler holds the file key as state:
 * deriving or checking a password sets it, and Encrypt and Decrypt mix it with the object and
 * generation number, so a successful password call or Set_Key has to come first.
 */
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/objects/base/Bytes.h"
#include "engine/objects/security/Encoder_Revision.h"
#include "engine/objects/security/MD5.h"
#include "engine/objects/security/RC4.h"
#include "engine/objects/security/SecurityValues.h"
#include "tests/support/EncryptedCorpus.h"
#include "tests/support/PdfBuilder.h"
#include "tests/support/PdfPeek.h"
#include "tests/support/ScratchFolder.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

// The password padding as the standard publishes it.
const std::string kPadding = FromHex("28bf4e5e4e758a4164004e56fffa01082e2e00b6d0683e802f0ca9fe6453697a");

// The bytes depend on the seed alone, so a failure repeats with the same data on the next run.
// They span the full byte range, zero included, which is why the results are handled as counted
// strings.
std::string RandomText(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string text(count, '\0');
    for (char& c : text)
        c = static_cast<char>(generator());
    return text;
}

// The data comes in by value and is worked on in place, so the caller's string stays as it was.
// RC4 only XORs a key stream, so the same call encrypts and decrypts.
std::string RC4(std::string_view key, std::string data)
{
    RC4_Process(AsBytes(key), std::span(reinterpret_cast<uint8_t*>(data.data()), data.size()));
    return data;
}

std::string MD5(std::string_view data)
{
    auto digest = MD5_Digest(AsBytes(data));
    return std::string(AsChars(digest));
}

// The per-object key input: file key, object number (3 bytes) and generation (2 bytes), low
// byte first.
std::string ObjectKeyInput(std::string_view key, uint32_t object, uint32_t generation)
{
    // Object 0x0a0b0c with generation 0x0102 appends 0c 0b 0a 02 01, so a 16-byte file key gives
    // 21 bytes of digest input. The fourth byte of the object number is dropped.
    std::string input(key);
    for (int n = 0; n < 3; ++n)
        input.push_back(static_cast<char>(object >> (8 * n)));
    for (int n = 0; n < 2; ++n)
        input.push_back(static_cast<char>(generation >> (8 * n)));
    return input;
}

// AES-128-CBC through OpenSSL, with PKCS padding or none.
std::string OpenSSLAES128(std::string_view key, std::string_view iv, std::string_view data, bool encrypt,
                          bool pad, bool* ok = nullptr)
{
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // The spare 32 bytes leave room for the extra block that padding adds when encrypting; the
    // string is cut to the real length at the end.
    std::string out(data.size() + 32, '\0');
    int written = 0, last = 0;
    auto* outBytes = reinterpret_cast<uint8_t*>(out.data());
    // The calls run in order and stop at the first failure. With padding on, decryption fails in
    // the final step if the pad bytes are malformed.
    bool done = EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, AsBytes(key).data(),
                                  AsBytes(iv).data(), encrypt ? 1 : 0) == 1 &&
                EVP_CIPHER_CTX_set_padding(context, pad ? 1 : 0) == 1 &&
                EVP_CipherUpdate(context, outBytes, &written, AsBytes(data).data(),
                                 static_cast<int>(data.size())) == 1 &&
                EVP_CipherFinal_ex(context, outBytes + written, &last) == 1;
    EVP_CIPHER_CTX_free(context);
    if (ok)
        *ok = done;
    // A failure gives an empty string, which looks the same as an empty plaintext. A caller that
    // has to tell them apart passes ok.
    out.resize(done ? static_cast<size_t>(written + last) : 0);
    return out;
}

// The key length in bytes: Length / 8, or without Length 5 for revision 2 and 16 otherwise.
int32_t KeyLengthOf(const EncryptValues& values)
{
    // The dictionary counts in bits and the handlers in bytes: 40 becomes 5 and 128 becomes 16.
    // Zero or a negative value counts as no Length.
    if (values.lengthBits > 0)
        return values.lengthBits / 8;
    return values.r == 2 ? 5 : 16;
}

// Cuts off the delimiters HexString puts at both ends, so keys that differ show up as readable
// digits in a failure message.
std::string Hex(std::string_view bytes)
{
    std::string text = HexString(bytes);
    return text.substr(1, text.size() - 2);
}

// The title is 12 bytes and the subject 62, so under AES they take 32 and 80 bytes with the IV:
// one string within a block and one across several.
const std::string kContent = "BT /F1 24 Tf 72 700 Td (Attack at dawn) Tj ET\n";
const std::string kTitle = "Secret title";
const std::string kSubject = "A subject long enough to fill more than two AES blocks of text";

// The one-page document of the interop tests; the strings and the content stream go through
// the given transformation (identity for a plain file, the handler's Encrypt for ours).
template <class Transform> PdfBuilder SamplePdf(Transform&& transform)
{
    PdfBuilder pdf;
    pdf.SetObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.SetObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.SetObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                     "/Resources << /Font << /F1 5 0 R >> >> >>");
    // The number handed to the transformation must be that of the object that holds the bytes,
    // because it goes into the object key. Bytes encrypted for 4 but stored in 6 would not
    // decrypt.
    pdf.SetStream(4, "", transform(kContent, 4));
    pdf.SetObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // Encrypted strings can hold any byte, parentheses and backslashes too. Hex strings carry them
    // without escaping.
    pdf.SetObject(6, "<< /Title " + HexString(transform(kTitle, 6)) + " /Subject " +
                         HexString(transform(kSubject, 6)) + " >>");
    return pdf;
}

} // namespace

// Asks for a 16-byte key although revision 2 normally works with 5, to show that the two uses
// differ: U is the padding encrypted with the first 5 key bytes alone, while object keys start
// from the whole file key.
TEST(StandardSecurityHandler, RevisionTwoTakesFiveKeyBytesForUAndTheWholeKeyForData)
{
    CEncoder_Revision_2 handler;
    const std::string o = RandomText(32, 1), id = RandomText(16, 2);
    CAString u = handler.Compute_U("secret", id, o, -4, true, 16);
    // Compute_U leaves the key it derived in the handler. The test keeps a copy because Set_Key
    // replaces it in the loop below.
    const std::string key(handler.Get_Key());
    ASSERT_EQ(key.size(), 16u);
    EXPECT_EQ(u.Str(), RC4(key.substr(0, 5), kPadding));

    // The object key: the first n + 5 bytes of the digest, 16 at most.
    const std::string data = "Some bytes of a string object";
    // The lengths sit around the cap: 5 gives an object key of 10 bytes, 10 gives 15, 11 gives
    // exactly 16, and 16 would give 21 but is cut to 16.
    for (size_t keyLength : {5u, 10u, 11u, 16u}) {
        handler.Set_Key(key.substr(0, keyLength));
        CAString encrypted;
        // All bytes of the two numbers differ, so a swapped order or a dropped byte changes the
        // digest and fails the comparison.
        ASSERT_TRUE(handler.Encrypt(data, 0x0a0b0c, 0x0102, encrypted));
        std::string objectKey = MD5(ObjectKeyInput(key.substr(0, keyLength), 0x0a0b0c, 0x0102));
        EXPECT_EQ(encrypted.Str(), RC4(objectKey.substr(0, std::min<size_t>(keyLength + 5, 16)), data))
            << keyLength;
        CAString decrypted;
        ASSERT_TRUE(handler.Decrypt(encrypted.View(), 0x0a0b0c, 0x0102, decrypted));
        EXPECT_EQ(decrypted.Str(), data);
    }
}

// The metadata flag must not reach the revision 2 key, while it must change the keys of revisions
// 3 and 4. The last comparison holds those two to the same derivation when the flag is false.
TEST(StandardSecurityHandler, EncryptMetadataFalseChangesTheKeyFromRevisionThree)
{
    const std::string o = RandomText(32, 3), id = RandomText(16, 4);
    CEncoder_Revision_2 r2;
    CEncoder_Revision_3 r3;
    CEncoder_Revision_4 r4;
    EXPECT_EQ(r2.Compute_Key("pw", id, o, -4, true, 5), r2.Compute_Key("pw", id, o, -4, false, 5));
    EXPECT_NE(r3.Compute_Key("pw", id, o, -4, true, 16), r3.Compute_Key("pw", id, o, -4, false, 16));
    EXPECT_NE(r4.Compute_Key("pw", id, o, -4, true, 16), r4.Compute_Key("pw", id, o, -4, false, 16));
    EXPECT_EQ(r3.Compute_Key("pw", id, o, -4, false, 16), r4.Compute_Key("pw", id, o, -4, false, 16));
}

// Runs the same password rules through each revision. Make_O_And_U produces the stored values, and
// the two checks then have to accept or refuse passwords against them as a reader of the file
// would.
TEST(StandardSecurityHandler, EmptyAndLongPasswords)
{
    const std::string id = RandomText(16, 5);
    const std::string longUser = "0123456789abcdefghijklmnopqrstuvwxyzABCD"; // 40 bytes
    for (int revision : {2, 3, 4}) {
        SCOPED_TRACE(revision);
        auto handler = MakeSecurityHandler(revision, "AESV2");
        const int32_t n = revision == 2 ? 5 : 16;
        CAString u, o;

        // Only an owner password: the empty user password opens the document.
        ASSERT_TRUE(handler->Make_O_And_U("", "owner", id, -4, true, u, o, n));
        // Both checks must arrive at this key, since the document's data is encrypted with it
        // whichever password opens it.
        const std::string madeKey(handler->Get_Key());
        EXPECT_EQ(u.GetLength(), 32);
        EXPECT_EQ(o.GetLength(), 32);
        EXPECT_TRUE(handler->Check_User_Password("", id, u.View(), o.View(), -4, true, n));
        EXPECT_EQ(handler->Get_Key(), madeKey);
        // The owner password is no user password: the user check must refuse it even though it
        // would open the document through the owner check.
        EXPECT_FALSE(handler->Check_User_Password("owner", id, u.View(), o.View(), -4, true, n));
        EXPECT_TRUE(handler->Check_Owner_Password("", "owner", id, u.View(), o.View(), -4, true, n));
        EXPECT_EQ(handler->Get_Key(), madeKey);
        // With no owner password given, the user password takes its place. Here that is empty too,
        // and O was made from "owner", so the check fails.
        EXPECT_FALSE(handler->Check_Owner_Password("", "", id, u.View(), o.View(), -4, true, n));

        // No owner password: the user password stands for it, also in the owner check.
        ASSERT_TRUE(handler->Make_O_And_U("user", "", id, -4, true, u, o, n));
        EXPECT_TRUE(handler->Check_Owner_Password("user", "", id, u.View(), o.View(), -4, true, n));
        EXPECT_TRUE(handler->Check_Owner_Password("", "user", id, u.View(), o.View(), -4, true, n));

        // Passwords over 32 bytes count by their first 32 bytes, as the padding does.
        ASSERT_TRUE(handler->Make_O_And_U(longUser, longUser + "-owner", id, -4, true, u, o, n));
        // The owner password begins with the whole user password, so both come down to the same 32
        // bytes here. The cases below vary only what follows or cuts into those bytes.
        EXPECT_TRUE(handler->Check_User_Password(longUser, id, u.View(), o.View(), -4, true, n));
        EXPECT_TRUE(
            handler->Check_User_Password(longUser.substr(0, 32), id, u.View(), o.View(), -4, true, n));
        EXPECT_TRUE(handler->Check_User_Password(longUser.substr(0, 32) + "anything", id, u.View(), o.View(),
                                                 -4, true, n));
        // One byte less does change the password: the padding fills position 32 with its first
        // byte, 0x28, where the full password has 'v'.
        EXPECT_FALSE(
            handler->Check_User_Password(longUser.substr(0, 31), id, u.View(), o.View(), -4, true, n));
        EXPECT_TRUE(handler->Check_Owner_Password(longUser, longUser + "-owner", id, u.View(), o.View(), -4,
                                                  true, n));
    }
}

// Failures have to be reported through an empty result or false, and output arguments must keep
// their old content, which the "untouched" strings make visible.
TEST(StandardSecurityHandler, UnusableKeyLengthsAndShortValuesFailSafely)
{
    const std::string o = RandomText(32, 6), u = RandomText(32, 7), id = RandomText(16, 8);
    for (int revision : {2, 3, 4}) {
        SCOPED_TRACE(revision);
        auto handler = MakeSecurityHandler(revision, "AESV2");
        // Five bytes is the shortest key accepted, so 4 is the nearest refused length; 0 and -1
        // stand for missing or damaged values.
        for (int32_t n : {-1, 0, 4}) {
            EXPECT_TRUE(handler->Compute_Key("pw", id, o, -4, true, n).IsEmpty()) << n;
            EXPECT_TRUE(handler->Compute_O("pw", "owner", n).IsEmpty()) << n;
            CAString newU("untouched"), newO("untouched");
            EXPECT_FALSE(handler->Make_O_And_U("pw", "owner", id, -4, true, newU, newO, n)) << n;
            EXPECT_EQ(newU.Str(), "untouched");
            EXPECT_FALSE(handler->Check_User_Password("pw", id, u, o, -4, true, n)) << n;
            EXPECT_FALSE(handler->Check_Owner_Password("pw", "owner", id, u, o, -4, true, n)) << n;
        }
        // A Length far beyond 128 bits gives a key of the 16 bytes that MD5 makes.
        EXPECT_EQ(handler->Compute_Key("pw", id, o, -4, true, 4096 / 8).GetLength(), 16);
        CAString newU, newO;
        // The oversized length must also work through the whole cycle: 512 is passed both when
        // making the values and when checking them. The resulting pair is cut short in the cases
        // below.
        ASSERT_TRUE(handler->Make_O_And_U("pw", "owner", id, -4, true, newU, newO, 512));
        EXPECT_TRUE(handler->Check_User_Password("pw", id, newU.View(), newO.View(), -4, true, 512));

        // O or U shorter than the bytes the checks read.
        EXPECT_TRUE(handler->Compute_Key("pw", id, o.substr(0, 31), -4, true, 16).IsEmpty());
        EXPECT_FALSE(handler->Check_Owner_Password("pw", "owner", id, newU.View(), newO.View().substr(0, 31),
                                                   -4, true, 16));
        EXPECT_FALSE(
            handler->Check_User_Password("pw", id, newU.View().substr(0, 15), newO.View(), -4, true, 512));

        // Without a key of at least 5 bytes nothing is encrypted; empty data needs no key.
        handler->Set_Key("abcd");
        CAString out("untouched");
        EXPECT_FALSE(handler->Encrypt("data", 1, 0, out));
        // The 32 bytes are two whole AES blocks, so a length check alone would let them through
        // and the refusal has to come from the key.
        EXPECT_FALSE(handler->Decrypt(std::string(32, 'x'), 1, 0, out));
        EXPECT_EQ(out.Str(), "untouched");
        // The output is replaced this time: success on empty input means an empty result, not an
        // output left alone.
        EXPECT_TRUE(handler->Encrypt("", 1, 0, out));
        EXPECT_TRUE(out.IsEmpty());
    }
}

// Encrypts data of several lengths twice, then reads one result with OpenSSL and the other with
// the handler. Two results are needed to see that the IV changes between calls with the same key
// and data.
TEST(StandardSecurityHandler, AESDataCarriesAFreshInitialisationVectorAndStandardPadding)
{
    CEncoder_Revision_4 handler;
    const std::string key = RandomText(16, 9);
    handler.Set_Key(key);
    // AES object keys add the four bytes "sAlT" after the object and generation numbers, making 25
    // bytes of input. With a 16-byte file key the full digest is the object key, so nothing is cut
    // off.
    const std::string objectKey = MD5(ObjectKeyInput(key, 27, 1) + "sAlT");
    for (size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 100u}) {
        const std::string data = RandomText(length, static_cast<unsigned>(length));
        CAString first, second;
        ASSERT_TRUE(handler.Encrypt(data, 27, 1, first));
        ASSERT_TRUE(handler.Encrypt(data, 27, 1, second));
        if (length == 0) {
            // Empty data is never encrypted, not even into a block of padding.
            EXPECT_TRUE(first.IsEmpty());
            continue;
        }
        // One block is the IV, and padding always adds 1 to 16 bytes. So 15 bytes of data give 32,
        // 16 give 48 because a full block of padding follows, and 100 give 128.
        EXPECT_EQ(first.GetLength(), static_cast<int32_t>((length / 16 + 2) * 16)) << length;
        EXPECT_NE(first.Str().substr(0, 16), second.Str().substr(0, 16)) << length;

        // What any AES-128-CBC reader makes of it: the first block is the IV.
        bool ok = false;
        // Padding is on, so OpenSSL also verifies the pad bytes instead of handing them back as
        // data.
        EXPECT_EQ(
            OpenSSLAES128(objectKey, first.Str().substr(0, 16), first.Str().substr(16), false, true, &ok),
            data);
        EXPECT_TRUE(ok);

        CAString back;
        ASSERT_TRUE(handler.Decrypt(second.View(), 27, 1, back));
        EXPECT_EQ(back.Str(), data);
    }
}

// Builds ciphertexts whose pad count is chosen freely, which Encrypt could not produce, and checks
// that Decrypt accepts 1 to 16 only and leaves the output alone otherwise.
TEST(StandardSecurityHandler, AESPadCountsAreCheckedBeforeAnyByteIsRemoved)
{
    CEncoder_Revision_4 handler;
    const std::string key = RandomText(16, 10);
    handler.Set_Key(key);
    const std::string objectKey = MD5(ObjectKeyInput(key, 5, 0) + "sAlT");
    const std::string iv = RandomText(16, 11);
    // An IV block and one block of content whose last byte is the pad count, encrypted by
    // OpenSSL without padding.
    auto cipherWithLastByte = [&](uint8_t last, size_t blocks) {
        // The IV block is encrypted together with the content, and its ciphertext is what Decrypt
        // takes as the IV. CBC chains each block to the ciphertext before it, so the content still
        // comes out exactly as written here.
        std::string plain = iv + std::string(16 * blocks, static_cast<char>(last));
        return OpenSSLAES128(objectKey, std::string(16, '\0'), plain, true, false);
    };

    // Accepted cases lose padCount bytes: 16 bytes less 1 leave 15, and 32 less 16 leave 16. The
    // counts 17 and 32 with two blocks would fit into the content, so they show that the limit is
    // the block size and not the data length.
    const struct
    {
        uint8_t padCount;
        size_t blocks;
        bool accepted;
        size_t resultLength;
    } cases[] = {
        {16, 1, true, 0}, // a whole block of padding: the empty string
        {1, 1, true, 15},  {16, 2, true, 16}, {0, 1, false, 0},   {17, 1, false, 0},
        {17, 2, false, 0}, {32, 2, false, 0}, {255, 1, false, 0},
    };
    for (const auto& c : cases) {
        CAString out("untouched");
        EXPECT_EQ(handler.Decrypt(cipherWithLastByte(c.padCount, c.blocks), 5, 0, out), c.accepted)
            << int(c.padCount) << " " << c.blocks;
        if (c.accepted)
            EXPECT_EQ(out.GetLength(), static_cast<int32_t>(c.resultLength));
        else
            EXPECT_EQ(out.Str(), "untouched");
    }

    // Lengths that cannot hold an IV and a pad byte, or are not whole blocks.
    for (size_t length : {1u, 15u, 16u, 17u, 31u, 33u}) {
        CAString out("untouched");
        EXPECT_FALSE(handler.Decrypt(RandomText(length, 12), 5, 0, out)) << length;
        EXPECT_EQ(out.Str(), "untouched");
    }
}

// A statistical check on the source of the IVs: 64 blocks must all differ, and their bytes must
// cover most of the 256 possible values.
TEST(StandardSecurityHandler, RandomBlocksAreFreshAndFullRange)
{
    std::set<std::string> blocks;
    std::set<uint8_t> values;
    for (int n = 0; n < 64; ++n) {
        std::array<uint8_t, kRandomBlockSize> block{};
        ASSERT_TRUE(Make_Random_Block(block));
        blocks.insert(std::string(AsChars(block)));
        values.insert(block.begin(), block.end());
    }
    EXPECT_EQ(blocks.size(), 64u);
    // 1024 bytes limited to 1..9 would show at most 9 values.
    EXPECT_GT(values.size(), 200u);
}

// Encrypted files of the corpus (revisions 2 to 4) opened with their passwords, checked
// against what qpdf derives and decrypts.
namespace {

class EncryptedCorpusFile : public testing::TestWithParam<EncryptedCorpusEntry>
{
};

} // namespace

// Takes the password values from the file's own Encrypt dictionary, checks the handler's key
// against the one qpdf derives, then decrypts raw streams and strings with that key. The order
// matters: the decryption steps rely on the last successful password check having set the key.
TEST_P(EncryptedCorpusFile, OpensWithItsPasswordsAndDecryptsStringsAndStreams)
{
    const EncryptedCorpusEntry& c = GetParam();
    const std::string user = *c.user;
    QpdfPeek peek(c.Path(), user);
    auto values = peek.Encrypt();
    ASSERT_TRUE(values) << "no Encrypt dictionary";
    const std::string qpdfKey = peek.Key();
    ASSERT_FALSE(qpdfKey.empty());
    auto handler = MakeSecurityHandler(values->r, values->cryptFilterMethod);
    ASSERT_NE(handler, nullptr);
    const int32_t n = KeyLengthOf(*values);

    EXPECT_FALSE(handler->Check_User_Password(user + "-wrong", values->id, values->u, values->o, values->p,
                                              values->encryptMetadata, n));
    ASSERT_TRUE(handler->Check_User_Password(user, values->id, values->u, values->o, values->p,
                                             values->encryptMetadata, n));
    EXPECT_EQ(Hex(handler->Get_Key()), Hex(qpdfKey));
    if (c.owner) {
        // Clears the key left by the user check, so the comparison below can only pass if the
        // owner check sets the key itself.
        handler->Set_Key("");
        EXPECT_TRUE(handler->Check_Owner_Password(user, *c.owner, values->id, values->u, values->o, values->p,
                                                  values->encryptMetadata, n));
        EXPECT_EQ(Hex(handler->Get_Key()), Hex(qpdfKey));
        // Sets the key again through the user password, so the decryption below does not depend on
        // how the owner check went.
        ASSERT_TRUE(handler->Check_User_Password(user, values->id, values->u, values->o, values->p,
                                                 values->encryptMetadata, n));
    }

    // The first page's content streams, as they lie in the file, decrypt to what qpdf reads.
    std::vector<int> contents = peek.FirstPageContents();
    EXPECT_FALSE(contents.empty());
    for (int object : contents) {
        auto raw = peek.RawStream(object);
        ASSERT_TRUE(raw) << object;
        CAString decrypted;
        // The generation is taken to be 0 here and for the strings below; an object with another
        // generation would need its own number in the key.
        ASSERT_TRUE(handler->Decrypt(*raw, object, 0, decrypted)) << object;
        EXPECT_EQ(decrypted.Str(), peek.DecryptedStream(object)) << object;
    }

    // The strings of the Info dictionary, when it lies outside an object stream and strings
    // are encrypted at all.
    std::string infoReference = TokenValue(peek.Trailer(), "Info");
    // Strings can have a filter of their own. With Identity they lie in the file as plain text,
    // and decrypting them would spoil them.
    if (infoReference.empty() || values->stringFilter == "/Identity")
        return;
    // Reads the leading object number of the reference and stops at the first character that is no
    // digit, so "6 0 R" gives 6.
    const int info = std::stoi(infoReference);
    std::string raw = peek.RawObjectText(info);
    if (raw.empty())
        return;
    auto expected = TopLevelStrings(peek.ObjectText(info));
    // Looked up by key, so the two texts may list their entries in a different order.
    std::map<std::string, std::string> expectedByKey(expected.begin(), expected.end());
    auto encrypted = TopLevelStrings(raw);
    // Must hold before the loop: looking up a key that is absent from the map would insert an
    // empty string and compare against that.
    ASSERT_EQ(encrypted.size(), expected.size());
    for (const auto& [key, bytes] : encrypted) {
        CAString decrypted;
        ASSERT_TRUE(handler->Decrypt(bytes, info, 0, decrypted)) << key;
        EXPECT_EQ(decrypted.Str(), expectedByKey[key]) << key;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, EncryptedCorpusFile,
                         testing::ValuesIn(EncryptedCorpusFiles({"enc-r2", "enc-r3", "enc-r4"})),
                         [](const testing::TestParamInfo<EncryptedCorpusEntry>& info) {
                             return info.param.TestName();
                         });

// Files that qpdf encrypts with each revision and method, opened with the user and the owner
// password and decrypted.
namespace {

// One way of calling qpdf and what its output must then declare. The method stays empty for
// revisions 2 and 3, which have no crypt filters.
struct QpdfEncryption
{
    std::string name;
    std::vector<std::string> options; // between the passwords and "--"
    std::string user, owner;
    int32_t revision;
    std::string method;
    bool encryptMetadata = true;
};

// GoogleTest finds this by the argument's namespace and prints the name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const QpdfEncryption& encryption, std::ostream* out)
{
    *out << encryption.name;
}

class QpdfEncryptedFile : public testing::TestWithParam<QpdfEncryption>
{
};

// Both are cut to 32 bytes by the padding. They already differ in the second character, so they
// remain two different passwords.
const std::string kLongUser = "a user password well over thirty-two bytes long";
const std::string kLongOwner = "an owner password well over thirty-two bytes long";

} // namespace

// Writes a plain document, has qpdf encrypt it, and opens the result with the handler. Since the
// original text is known, the decrypted bytes are compared with it directly and not only with what
// qpdf reads.
TEST_P(QpdfEncryptedFile, OpensWithBothPasswordsAndDecrypts)
{
    const QpdfEncryption& c = GetParam();
    ScratchFolder folder("security");
    const std::string plain = folder / "plain.pdf", encrypted = folder / "encrypted.pdf";
    WriteFile(plain, SamplePdf([](const std::string& bytes, int) {
                         return bytes;
                     }).Build("/Root 1 0 R /Info 6 0 R"));
    // Without object streams the Info dictionary stays a separate object whose raw strings can be
    // read, and preserved stream data keeps the content uncompressed, so it can be compared with
    // kContent. The weak crypto switch lets qpdf write these older methods.
    std::vector<std::string> arguments{"qpdf",
                                       "--allow-weak-crypto",
                                       "--object-streams=disable",
                                       "--stream-data=preserve",
                                       "--encrypt",
                                       c.user,
                                       c.owner};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.insert(arguments.end(), {"--", plain, encrypted});
    ASSERT_EQ(RunProcess(arguments).exitCode, 0);

    QpdfPeek peek(encrypted, c.user);
    auto values = peek.Encrypt();
    ASSERT_TRUE(values);
    EXPECT_EQ(values->r, c.revision);
    EXPECT_EQ(values->cryptFilterMethod, c.method);
    EXPECT_EQ(values->encryptMetadata, c.encryptMetadata);
    const int32_t n = KeyLengthOf(*values);
    auto handler = MakeSecurityHandler(values->r, values->cryptFilterMethod);
    ASSERT_NE(handler, nullptr);

    // The added "x" also keeps the empty user password case meaningful. For the long passwords it
    // lies beyond byte 32 and has no effect, so these two lines then test the owner password as
    // user password and the reverse.
    EXPECT_FALSE(handler->Check_User_Password(c.owner + "x", values->id, values->u, values->o, values->p,
                                              values->encryptMetadata, n));
    EXPECT_FALSE(handler->Check_Owner_Password(c.user, c.user + "x", values->id, values->u, values->o,
                                               values->p, values->encryptMetadata, n));
    ASSERT_TRUE(handler->Check_Owner_Password(c.user, c.owner, values->id, values->u, values->o, values->p,
                                              values->encryptMetadata, n));
    // Comes last so that the key compared and used below is the one from the user password.
    ASSERT_TRUE(handler->Check_User_Password(c.user, values->id, values->u, values->o, values->p,
                                             values->encryptMetadata, n));
    EXPECT_EQ(Hex(handler->Get_Key()), Hex(peek.Key()));

    std::vector<int> contents = peek.FirstPageContents();
    ASSERT_EQ(contents.size(), 1u);
    auto raw = peek.RawStream(contents[0]);
    ASSERT_TRUE(raw);
    // Makes sure the file is really encrypted; otherwise a Decrypt that returned its input would
    // pass the next comparison.
    EXPECT_NE(*raw, kContent);
    CAString decrypted;
    ASSERT_TRUE(handler->Decrypt(*raw, contents[0], 0, decrypted));
    EXPECT_EQ(decrypted.Str(), kContent);

    const int info = std::stoi(TokenValue(peek.Trailer(), "Info"));
    auto strings = TopLevelStrings(peek.RawObjectText(info));
    ASSERT_EQ(strings.size(), 2u);
    for (const auto& [key, bytes] : strings) {
        ASSERT_TRUE(handler->Decrypt(bytes, info, 0, decrypted)) << key;
        EXPECT_EQ(decrypted.Str(), key == "Title" ? kTitle : kSubject);
    }
}

// Covers 40-bit and 128-bit RC4, and revision 4 with both RC4 and AES crypt filters. Clear
// metadata appears only with revision 4, and one entry has an empty user password.
INSTANTIATE_TEST_SUITE_P(
    Qpdf, QpdfEncryptedFile,
    testing::Values(QpdfEncryption{"Rc4_40", {"40"}, "user", "owner", 2, ""},
                    QpdfEncryption{"Rc4_128", {"128", "--use-aes=n"}, "user", "owner", 3, ""},
                    QpdfEncryption{"Rc4_128_CryptFilters", {"128", "--force-V4"}, "user", "owner", 4, "V2"},
                    QpdfEncryption{"Rc4_128_CryptFilters_ClearMetadata",
                                   {"128", "--force-V4", "--cleartext-metadata"},
                                   "user",
                                   "owner",
                                   4,
                                   "V2",
                                   false},
                    QpdfEncryption{"Aes_128", {"128", "--use-aes=y"}, "user", "owner", 4, "AESV2"},
                    QpdfEncryption{"Aes_128_ClearMetadata",
                                   {"128", "--use-aes=y", "--cleartext-metadata"},
                                   "user",
                                   "owner",
                                   4,
                                   "AESV2",
                                   false},
                    QpdfEncryption{"Aes_128_EmptyUser", {"128", "--use-aes=y"}, "", "owner", 4, "AESV2"},
                    QpdfEncryption{"Rc4_40_LongPasswords", {"40"}, kLongUser, kLongOwner, 2, ""},
                    QpdfEncryption{
                        "Aes_128_LongPasswords", {"128", "--use-aes=y"}, kLongUser, kLongOwner, 4, "AESV2"}),
    [](const testing::TestParamInfo<QpdfEncryption>& info) { return info.param.name; });

// Files encrypted by the handler, read back by qpdf.
namespace {

// One configuration of the handler. The key length is in bytes, unlike Length in the Encrypt
// dictionary, so 5 is written there as 40 and 16 as 128.
struct OwnEncryption
{
    std::string name;
    int32_t revision;
    std::string method; // empty for revision 2 and 3
    int32_t keyLength;
    bool encryptMetadata = true;
};

void PrintTo(const OwnEncryption& encryption, std::ostream* out)
{
    *out << encryption.name;
}

class OwnEncryptedFile : public testing::TestWithParam<OwnEncryption>
{
};

// Writes the values a reader needs to derive the key again. They must be the very ones given to
// Make_O_And_U: a different P or metadata flag would give qpdf another key.
std::string EncryptDictionary(const OwnEncryption& c, const CAString& o, const CAString& u, int32_t p)
{
    std::string dict = "<< /Filter /Standard /R " + std::to_string(c.revision) + " /Length " +
                       std::to_string(c.keyLength * 8) + " /O " + HexString(o.View()) + " /U " +
                       HexString(u.View()) + " /P " + std::to_string(p);
    if (c.revision == 2)
        dict += " /V 1";
    else if (c.revision == 3)
        dict += " /V 2";
    else
        dict += " /V 4 /CF << /StdCF << /AuthEvent /DocOpen /CFM /" + c.method + " /Length " +
                std::to_string(c.keyLength) + " >> >> /StmF /StdCF /StrF /StdCF";
    // Written only when false, as a reader takes a missing entry for true.
    if (!c.encryptMetadata)
        dict += " /EncryptMetadata false";
    return dict + " >>";
}

} // namespace

// The reverse direction: the handler makes the password values and encrypts the sample document,
// and qpdf has to accept both passwords, derive the same key and recover the original text.
TEST_P(OwnEncryptedFile, ReadsBackInQpdf)
{
    const OwnEncryption& c = GetParam();
    const std::string id = RandomText(16, 13);
    const int32_t p = -3904;
    auto handler = MakeSecurityHandler(c.revision, c.method);
    CAString u, o;
    // Has to run before the document is built, because it leaves in the handler the key that the
    // transformation below encrypts with.
    ASSERT_TRUE(handler->Make_O_And_U("user", "owner", id, p, c.encryptMetadata, u, o, c.keyLength));

    // EXPECT_TRUE is used because ASSERT_TRUE returns without a value, which a lambda returning a
    // string cannot do.
    PdfBuilder pdf = SamplePdf([&](const std::string& bytes, int object) {
        CAString encrypted;
        EXPECT_TRUE(handler->Encrypt(bytes, object, 0, encrypted));
        return encrypted.Str();
    });
    // Added after the transformation has run, so O and U stay unencrypted. A reader needs them
    // before it has any key.
    pdf.SetObject(7, EncryptDictionary(c, o, u, p));
    ScratchFolder folder("security");
    const std::string path = folder / "own.pdf";
    // The identifier must be the one the key was derived from. It stands in the trailer, outside
    // any encrypted object.
    WriteFile(path, pdf.Build("/Root 1 0 R /Info 6 0 R /Encrypt 7 0 R /ID [" + HexString(id) + HexString(id) +
                              "]"));

    QpdfPeek asUser(path, "user");
    EXPECT_EQ(RunProcess({"qpdf", "--password=user", "--check", path}).exitCode, 0);
    EXPECT_EQ(Hex(asUser.Key()), Hex(handler->Get_Key()));
    EXPECT_EQ(asUser.DecryptedStream(4), kContent);
    std::string info = asUser.ObjectText(6);
    EXPECT_EQ(StringValue(info, "Title"), kTitle);
    EXPECT_EQ(StringValue(info, "Subject"), kSubject);

    std::string ownerReport = QpdfPeek(path, "owner").Run({"--show-encryption"});
    EXPECT_NE(ownerReport.find("Supplied password is owner password"), std::string::npos);
    // qpdf exits with 2 on errors, so a wrong password must stop it altogether and not merely
    // cause a warning.
    EXPECT_EQ(RunProcess({"qpdf", "--password=wrong", "--check", path}).exitCode, 2);
}

// Revision 2 is paired with its 5-byte key and the later revisions with 16 bytes. The names become
// part of the test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Own, OwnEncryptedFile,
                         testing::Values(OwnEncryption{"Rc4_40", 2, "", 5},
                                         OwnEncryption{"Rc4_128", 3, "", 16},
                                         OwnEncryption{"Rc4_128_CryptFilters", 4, "V2", 16},
                                         OwnEncryption{"Aes_128", 4, "AESV2", 16},
                                         OwnEncryption{"Aes_128_ClearMetadata", 4, "AESV2", 16, false}),
                         [](const testing::TestParamInfo<OwnEncryption>& info) { return info.param.name; });
