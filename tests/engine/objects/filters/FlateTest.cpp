/*
 * Checks zlib compression and decompression from outside. Encoder output is compared byte for byte
 * with zlib's own compress2 and with the streaming encoder, while the decoder is judged by both
 * its status and the bytes it leaves in the output string. Each test builds its data in memory and
 * shares no state.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "engine/objects/filters/Flate.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/io/Output_Buffer.h"

using namespace Zelk;

TEST(Flate, RoundTripAtLevelSix)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "BT /F1 12 Tf (" + std::to_string(i) + ") Tj ET\n";
    std::string packed = FlateEncode(AsBytes(text));
    EXPECT_LT(packed.size(), text.size() / 4);
    // What zlib itself makes at level 6, byte for byte.
    uLongf size = compressBound(text.size());
    std::string reference(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(reference.data()), &size,
                        reinterpret_cast<const Bytef*>(text.data()), text.size(), 6),
              Z_OK);
    // compress2 has lowered size from the worst-case bound to the real length, so the spare bytes
    // must go before comparing.
    reference.resize(size);
    EXPECT_EQ(packed, reference);

    std::string out;
    EXPECT_EQ(FlateDecode(AsBytes(packed), out, 1 << 30), FlateStatus::Ok);
    EXPECT_EQ(out, text);
    // Empty input still makes a whole zlib stream: 2 header bytes, a 2-byte empty block and a
    // 4-byte checksum.
    EXPECT_EQ(FlateEncode({}).size(), 8u);
}

TEST(Flate, DamagedAndOversizedInput)
{
    std::string text(1 << 20, 'a');
    std::string packed = FlateEncode(AsBytes(text));
    std::string out;
    EXPECT_EQ(FlateDecode(AsBytes(packed), out, 1000), FlateStatus::TooLarge);
    // Output up to the bound is kept when the rest is refused.
    EXPECT_EQ(out.size(), 1000u);
    EXPECT_EQ(FlateDecode(AsBytes(packed.substr(0, packed.size() / 2)), out, 1 << 30), FlateStatus::Truncated);
    EXPECT_GT(out.size(), 0u);
    EXPECT_EQ(FlateDecode(AsBytes("not zlib at all"), out, 1 << 30), FlateStatus::Corrupt);
    EXPECT_EQ(FlateDecode({}, out, 1 << 30), FlateStatus::Truncated);
}

TEST(Flate, StreamingEncodeMatchesWholeBufferAtBlockEdges)
{
    // Sizes around the 4096-byte blocks the streaming encoder reads.
    for (size_t size : {size_t{0}, size_t{1}, size_t{4095}, size_t{4096}, size_t{8192}, size_t{70001}}) {
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>((i * 31 + i / 97) % 251);
        CMemory_Input_Buffer in(data);
        CMemory_Output_Buffer out(1024);
        ASSERT_TRUE(FlateEncodeStream(in, out));
        EXPECT_EQ(std::string(out.GetAString().View()), FlateEncode(AsBytes(data), 6)) << size;
    }
}
