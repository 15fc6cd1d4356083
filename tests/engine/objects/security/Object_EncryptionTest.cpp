#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/objects/base/Bytes.h"
#include "engine/objects/security/Encoder_Revision.h"
#include "engine/objects/filters/Flate.h"
#include "engine/objects/syntax/PDFObjectStream.h"
#include "engine/objects/syntax/PDF_Objects.h"

using namespace Zelk;

namespace {

const std::string kFileKey = "0123456789abcdef";

// An RC4 handler and an AES handler with the same file key.
struct Handlers
{
    Handlers()
    {
        rc4.Set_Key(kFileKey);
        aes.Set_Key(kFileKey);
    }
    CEncoder_Revision_3 rc4;
    CEncoder_Revision_4 aes;
};

std::string Decrypted(CEncoder_Revision_2& handler, const std::string& data, int32_t object,
                      int32_t generation)
{
    CAString out;
    EXPECT_TRUE(handler.Decrypt(data, object, generation, out));
    return out.Str();
}

} // namespace

TEST(ObjectEncryption, StringsRoundTripUnderTheirObjectsNumber)
{
    Handlers handlers;
    for (CEncoder_Revision_2* handler : {static_cast<CEncoder_Revision_2*>(&handlers.rc4),
                                         static_cast<CEncoder_Revision_2*>(&handlers.aes)}) {
        PDFObjectLiteral literal(CAString("A literal string"));
        PDFObjectHexString hex(CAString("\x01\x02\x03 hex", 7));
        ASSERT_TRUE(literal.Encrypt(handler, 12, 0));
        ASSERT_TRUE(hex.Encrypt(handler, 12, 0));
        EXPECT_NE(literal.GetBytes().Str(), "A literal string");
        // Encrypted under object 12: decrypting under another number gives other bytes.
        EXPECT_EQ(Decrypted(*handler, literal.GetBytes().Str(), 12, 0), "A literal string");

        // Strings from object streams come with number 0 and stay as they are.
        PDFObjectLiteral copy(literal.GetBytes());
        ASSERT_TRUE(copy.Decrypt(handler, 0, 0));
        EXPECT_EQ(copy.GetBytes(), literal.GetBytes());

        ASSERT_TRUE(literal.Decrypt(handler, 12, 0));
        ASSERT_TRUE(hex.Decrypt(handler, 12, 0));
        EXPECT_EQ(literal.GetBytes().Str(), "A literal string");
        EXPECT_EQ(hex.GetBytes().Str(), std::string("\x01\x02\x03 hex", 7));
    }

    // Without a handler, and for objects that are no strings or streams, nothing happens.
    PDFObjectLiteral plain(CAString("plain"));
    EXPECT_TRUE(plain.Decrypt(nullptr, 3, 0));
    EXPECT_TRUE(plain.Encrypt(nullptr, 3, 0));
    EXPECT_EQ(plain.GetBytes().Str(), "plain");
    PDFObjectName name("Name");
    EXPECT_TRUE(name.Decrypt(&handlers.rc4, 3, 0));
    EXPECT_EQ(name.GetName().Str(), "Name");
}

TEST(ObjectEncryption, StreamsUseTheirOwnNumberAndMoveThroughTheirStates)
{
    Handlers handlers;
    // A JPEG stream: its decrypted state must be recorded like any other.
    for (FilterType filter : {FilterType::FlateDecode, FilterType::DCTDecode}) {
        PDFObjectStream stream(std::string("encoded bytes of a stream"), filter);
        stream.SetObjectNumber(40, 2);
        ASSERT_TRUE(stream.Encrypt(&handlers.aes, 7, 0));
        EXPECT_EQ(stream.GetDataState(), StreamDataState::Source);
        const std::string stored(reinterpret_cast<const char*>(stream.GetData()), stream.GetDataLength());
        EXPECT_EQ(Decrypted(handlers.aes, stored, 40, 2), "encoded bytes of a stream");

        ASSERT_TRUE(stream.Decrypt(&handlers.aes, 7, 0));
        EXPECT_EQ(stream.GetDataState(), StreamDataState::Decrypted);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetDataLength()),
                  "encoded bytes of a stream");
        // Already decrypted: a second call changes nothing.
        ASSERT_TRUE(stream.Decrypt(&handlers.aes, 40, 2));
        EXPECT_EQ(stream.GetDataLength(), 25);
    }

    // Decoded data is never encrypted as if it were encoded: it is compressed first, and the
    // stream says so.
    PDFObjectStream decoded(std::string("raw"), FilterType::ASCIIHexDecode);
    decoded.SetDataState(StreamDataState::Decoded);
    decoded.SetObjectNumber(1, 0);
    ASSERT_TRUE(decoded.Encrypt(&handlers.rc4, 1, 0));
    EXPECT_EQ(decoded.GetDataState(), StreamDataState::Source);
    ASSERT_NE(decoded.GetFilter(), nullptr);
    EXPECT_EQ(decoded.GetFilter()->GetName().Str(), "FlateDecode");
    std::string inflated;
    EXPECT_EQ(
        FlateDecode(AsBytes(Decrypted(handlers.rc4, std::string(AsChars(decoded.GetDataBytes())), 1, 0)),
                    inflated, 100),
        FlateStatus::Ok);
    EXPECT_EQ(inflated, "raw");
    // No data cannot be deciphered.
    PDFObjectStream empty;
    empty.FreeData();
    EXPECT_FALSE(empty.Decrypt(&handlers.rc4, 1, 0));
}

TEST(ObjectEncryption, FailedDecryptionKeepsTheBytes)
{
    Handlers handlers;
    // 20 bytes are no whole number of AES blocks.
    const std::string damaged(20, 'x');
    PDFObjectHexString hex{CAString(damaged)};
    EXPECT_FALSE(hex.Decrypt(&handlers.aes, 5, 0));
    EXPECT_EQ(hex.GetBytes().Str(), damaged);

    PDFObjectStream stream(damaged, FilterType::FlateDecode);
    stream.SetObjectNumber(5, 0);
    EXPECT_FALSE(stream.Decrypt(&handlers.aes, 5, 0));
    EXPECT_EQ(stream.GetDataState(), StreamDataState::Source);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetDataLength()), damaged);

    // A handler without a key fails for strings and streams alike.
    CEncoder_Revision_3 noKey;
    PDFObjectLiteral literal(CAString("bytes"));
    EXPECT_FALSE(literal.Decrypt(&noKey, 5, 0));
    EXPECT_FALSE(literal.Encrypt(&noKey, 5, 0));
    EXPECT_EQ(literal.GetBytes().Str(), "bytes");
}
