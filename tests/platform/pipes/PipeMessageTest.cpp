// The control pipes' record, byte for byte, and the names a pipe may take.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/pipes/PipeMessage.h"
#include "platform/pipes/PipeNames.h"

using namespace Zelk::Pipes;

namespace {

// The bytes of one transfer and what must be read from them. A refused transfer is expected to
// show command 0 and no payload.
struct ParseCase
{
    const char* name;
    std::vector<uint8_t> bytes;
    bool parsed;
    int32_t command;
    std::vector<uint8_t> payload;
};

} // namespace

TEST(PipeMessage, ParsesWhatArrivedAndRefusesWhatDidNot)
{
    // Eight characters and the closing zero are nine units of two bytes: 18 bytes, which fit the
    // low byte of the length field below.
    const std::vector<uint8_t> path = TextPayload(u"/a/é.pdf");
    // The header is nine bytes: one for whether a reply is expected, four for the command and four
    // for the payload's length, both with the lowest byte first.
    std::vector<uint8_t> withPath{1, 11, 0, 0, 0, static_cast<uint8_t>(path.size()), 0, 0, 0};
    withPath.insert(withPath.end(), path.begin(), path.end());
    // The length field must be neither negative nor larger than what follows it. Bytes beyond it
    // are allowed: in the transfer of two messages the length 1 yields the payload 7 and the other
    // nine bytes are passed over.
    const ParseCase cases[] = {
        {"header alone, length 0", {1, 14, 0, 0, 0, 0, 0, 0, 0}, true, 14, {}},
        {"a path", withPath, true, 11, path},
        {"5 bytes", {1, 14, 0, 0, 0}, false, 0, {}},
        {"length -1", {1, 14, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, false, 0, {}},
        {"length 10, 4 bytes follow", {1, 11, 0, 0, 0, 10, 0, 0, 0, 1, 2, 3, 4}, false, 0, {}},
        {"two messages, the first counts",
         {0, 17, 0, 0, 0, 1, 0, 0, 0, 7, 1, 14, 0, 0, 0, 0, 0, 0, 0},
         true,
         17,
         {7}},
        {"command as signed", {0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, true, -2, {}},
    };
    for (const ParseCase& c : cases) {
        PipeMessage message = PipeMessage::Received(c.bytes);
        EXPECT_EQ(message.Parse(), c.parsed) << c.name;
        EXPECT_EQ(message.Command(), c.command) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(message.Payload().begin(), message.Payload().end()), c.payload)
            << c.name;
        // After a refusal the length is 0 and not the false one the header claimed, such as -1 or
        // 10.
        EXPECT_EQ(message.Length(), static_cast<int32_t>(c.payload.size())) << c.name;
        // Raw keeps everything that arrived, including the bytes that parsing passed over.
        EXPECT_EQ(message.Raw().size(), c.bytes.size()) << c.name;
    }
    PipeMessage path8 = PipeMessage::Received(withPath);
    ASSERT_TRUE(path8.Parse());
    EXPECT_EQ(PayloadText(path8.Payload()), std::u16string(u"/a/é.pdf"));
}

TEST(PipeMessage, SerialisesRepliesAndRequestsAsTheOtherEndReadsThem)
{
    const PipeMessage reply = PipeMessage::Result(14, 0x04A00017);
    // A reply starts with 0, as it expects no answer itself. Its payload is the four bytes of the
    // value, lowest first: 0x04A00017 becomes 17 00 A0 04.
    const std::vector<uint8_t> expected{0x00, 0x0E, 0, 0, 0, 0x04, 0, 0, 0, 0x17, 0x00, 0xA0, 0x04};
    EXPECT_EQ(std::vector<uint8_t>(reply.Raw().begin(), reply.Raw().end()), expected);
    EXPECT_EQ(reply.ResultValue(), 0x04A00017);

    // The top bit is set, so the value is negative as int32_t; its bytes must come through
    // unchanged.
    const PipeMessage failure = PipeMessage::Result(11, static_cast<int32_t>(0x80004005));
    EXPECT_EQ(std::vector<uint8_t>(failure.Raw().begin() + 9, failure.Raw().end()),
              (std::vector<uint8_t>{0x05, 0x40, 0x00, 0x80}));

    // A request read back through the parser gives its fields again.
    const std::vector<uint8_t> payload = TextPayload(u"x");
    PipeMessage request(1, 11, payload);
    // Nine bytes of header, then "x" and the zero at two bytes each.
    EXPECT_EQ(request.Raw().size(), 9u + 4u);
    PipeMessage back = PipeMessage::Received(request.Raw());
    ASSERT_TRUE(back.Parse());
    EXPECT_EQ(back.ExpectsReply(), 1);
    EXPECT_EQ(back.Command(), 11);
    EXPECT_EQ(PayloadText(back.Payload()), std::u16string(u"x"));
}

TEST(PipeMessage, TextsNeedTheirZeroAndWholeUnits)
{
    // The text ends at the first zero unit, and what follows is ignored.
    EXPECT_EQ(PayloadText(std::vector<uint8_t>{'a', 0, 0, 0, 'b', 0}), std::u16string(u"a"));
    EXPECT_EQ(PayloadText(std::vector<uint8_t>{0, 0}), std::u16string());
    EXPECT_EQ(PayloadText(std::vector<uint8_t>{'a', 0, 'b', 0}), std::nullopt);
    // Three bytes are one and a half units, so this is no text, although zeros follow the letter.
    EXPECT_EQ(PayloadText(std::vector<uint8_t>{'a', 0, 0}), std::nullopt);
    // An empty payload lacks the zero and gives no text, unlike the lone zero above, which is the
    // empty text.
    EXPECT_EQ(PayloadText({}), std::nullopt);
}

TEST(PipeNames, OnlyPlainNamesAreTaken)
{
    // The prefix is removed whatever its case, then the rest is checked. It needs 1 to 100
    // characters with no slash, backslash, blank or "..", and no letter outside ASCII as in the
    // last short case.
    const struct
    {
        std::string given;
        std::optional<std::string> plain;
    } cases[] = {
        {"t1", "t1"},
        {"\\\\.\\pipe\\viewer-{4F2A}_1.0", "viewer-{4F2A}_1.0"},
        {"\\\\.\\PIPE\\v", "v"},
        {"", std::nullopt},
        {"\\\\.\\pipe\\", std::nullopt},
        {"a/b", std::nullopt},
        {"..", std::nullopt},
        {"a..b", std::nullopt},
        {"a b", std::nullopt},
        {"a\\b", std::nullopt},
        {"é", std::nullopt},
        {std::string(100, 'n'), std::string(100, 'n')},
        {std::string(101, 'n'), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlainPipeName(c.given), c.plain) << c.given;

    EXPECT_EQ(PipeSocketPath("/run/user/1/Zelk PDF", "t1"), "/run/user/1/Zelk PDF/pipe-t1");
    EXPECT_EQ(PipeSocketPath("", "t1"), "");
    // The whole path would have 129 characters, more than the 108 bytes Linux gives a socket
    // address, so no path is returned instead of a shortened one.
    EXPECT_EQ(PipeSocketPath("/" + std::string(120, 'f'), "t1"), "");
}

TEST(PipeMessage, FullTransfersAndFlagsKeepTheirBytes)
{
    // A transfer of 4096 bytes less the nine of the header.
    EXPECT_EQ(kMaxPayloadSize, 4087u);

    // The longest text one transfer carries: 2042 characters and the zero, 4086 bytes.
    const std::u16string longest(2042, u'\u00e9');
    const std::vector<uint8_t> payload = TextPayload(longest);
    ASSERT_EQ(payload.size(), 4086u);
    const PipeMessage request(1, static_cast<int32_t>(PipeCommand::PutOutputFile), payload);
    ASSERT_EQ(request.Raw().size(), 4095u);
    // The length 4086 is 0x0FF6, written as F6 0F 00 00. It needs two bytes, so a reader that took
    // only the lowest would see 246.
    EXPECT_EQ(std::vector<uint8_t>(request.Raw().begin(), request.Raw().begin() + 9),
              (std::vector<uint8_t>{1, 6, 0, 0, 0, 0xF6, 0x0F, 0, 0}));
    PipeMessage back = PipeMessage::Received(request.Raw());
    ASSERT_TRUE(back.Parse());
    EXPECT_EQ(back.Length(), 4086);
    EXPECT_EQ(PayloadText(back.Payload()), longest);

    // A flag request: 01 | 02000000 | 01000000 | 01.
    const PipeMessage flag(1, static_cast<int32_t>(PipeCommand::PutChooseFile), FlagPayload(true));
    const std::vector<uint8_t> flagBytes{0x01, 0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x01};
    EXPECT_EQ(std::vector<uint8_t>(flag.Raw().begin(), flag.Raw().end()), flagBytes);
    PipeMessage flagBack = PipeMessage::Received(flagBytes);
    ASSERT_TRUE(flagBack.Parse());
    EXPECT_EQ(flagBack.ExpectsReply(), 1);
    EXPECT_EQ(flagBack.Command(), 2);
    EXPECT_EQ(std::vector<uint8_t>(flagBack.Payload().begin(), flagBack.Payload().end()),
              std::vector<uint8_t>{1});
    // False is a byte of its own and not an empty payload.
    EXPECT_EQ(FlagPayload(false), std::vector<uint8_t>{0});

    // The printer's name as command 8 carries it.
    EXPECT_EQ(TextPayload(u"Zelk PDF").size(), 18u);
}
