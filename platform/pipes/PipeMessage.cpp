/*
 * Converts control records between header fields with a payload and the flat bytes that travel. A
 * message to send is serialised as it is constructed, whereas a received one holds only raw bytes
 * until Parse has checked them and filled the fields. The free functions at the end encode and
 * decode the payloads themselves.
 */
#include "platform/pipes/PipeMessage.h"

namespace Zelk::Pipes {
namespace {

void PutInt(std::vector<uint8_t>& bytes, int32_t value)
{
    // Shifting the unsigned form gives the same bytes on any host: 258 goes out as 02 01 00 00.
    const auto word = static_cast<uint32_t>(value);
    for (int index = 0; index < 4; ++index)
        bytes.push_back(static_cast<uint8_t>(word >> (8 * index)));
}

int32_t GetInt(const uint8_t* at)
{
    // The top byte is widened as unsigned, since shifting it as an int could run into the sign
    // bit. The caller guarantees four readable bytes.
    return static_cast<int32_t>(at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24));
}

} // namespace

PipeMessage::PipeMessage(uint8_t expectsReply, int32_t command, std::span<const uint8_t> payload)
    : m_expectsReply(expectsReply), m_command(command), m_length(static_cast<int32_t>(payload.size())),
      m_payload(payload.begin(), payload.end())
{
    Serialize();
}

PipeMessage PipeMessage::Result(int32_t command, int32_t result)
{
    std::vector<uint8_t> payload;
    PutInt(payload, result);
    return PipeMessage(0, command, payload);
}

PipeMessage PipeMessage::Received(std::span<const uint8_t> bytes)
{
    PipeMessage message;
    message.m_raw.assign(bytes.begin(), bytes.end());
    return message;
}

void PipeMessage::Serialize()
{
    m_raw.clear();
    m_raw.reserve(kHeaderSize + m_payload.size());
    m_raw.push_back(m_expectsReply);
    PutInt(m_raw, m_command);
    PutInt(m_raw, m_length);
    m_raw.insert(m_raw.end(), m_payload.begin(), m_payload.end());
}

bool PipeMessage::Parse()
{
    if (m_raw.size() < kHeaderSize)
        return false;
    // The length follows the flag byte and the four command bytes, hence offset 5. With 12 raw
    // bytes, a length of 3 fits and 4 is refused.
    const int32_t length = GetInt(m_raw.data() + 5);
    // The length comes from the other end: it must describe bytes that really arrived.
    if (length < 0 || static_cast<size_t>(length) > m_raw.size() - kHeaderSize)
        return false;
    // Fields are assigned only after both checks, so a failed parse leaves them as they were.
    m_expectsReply = m_raw[0];
    m_command = GetInt(m_raw.data() + 1);
    m_length = length;
    m_payload.assign(m_raw.begin() + kHeaderSize, m_raw.begin() + kHeaderSize + length);
    return true;
}

std::optional<int32_t> PipeMessage::ResultValue() const
{
    if (m_payload.size() < 4)
        return std::nullopt;
    return GetInt(m_payload.data());
}

std::vector<uint8_t> FlagPayload(bool value)
{
    return {static_cast<uint8_t>(value ? 1 : 0)};
}

std::vector<uint8_t> TextPayload(std::u16string_view text)
{
    std::vector<uint8_t> bytes;
    // Two bytes for each unit plus the terminator: "A" becomes 41 00 00 00.
    bytes.reserve(2 * (text.size() + 1));
    for (const char16_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>(unit >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

std::optional<std::u16string> PayloadText(std::span<const uint8_t> payload)
{
    // An even size also keeps the read of at + 1 below inside the payload.
    if (payload.size() % 2 != 0)
        return std::nullopt;
    std::u16string text;
    for (size_t at = 0; at < payload.size(); at += 2) {
        const auto unit = static_cast<char16_t>(payload[at] | (payload[at + 1] << 8));
        if (unit == 0)
            return text;
        text.push_back(unit);
    }
    // The end came without a zero unit; an empty payload lands here too.
    return std::nullopt;
}

} // namespace Zelk::Pipes
