#pragma once

// The record that travels on the program's control pipes (the viewer pipe and the print server's
// settings pipe), byte for byte as the other ends expect it: a 9-byte header of little-endian
// fields -- expectsReply (1 byte), command (signed 32-bit), length (signed 32-bit) -- then length
// payload bytes. Texts travel as UTF-16LE with their terminating zero counted in length. A message
// owns its payload and its raw (serialised or received) bytes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::Pipes {

// The commands of both control pipes: the print server's settings pipe (1 to 10, 15, 16) and the
// viewer pipe (11, 13, 14, 17).
enum class PipeCommand : int32_t
{
    GetChooseFile = 1,
    PutChooseFile = 2,
    GetOpenResultingPDF = 3,
    PutOpenResultingPDF = 4,
    GetOutputFile = 5,
    PutOutputFile = 6,
    PutSendMail = 7,
    SetPDFPrinterAsDefault = 8,
    PutPrintingEndNotification = 9,
    GetPrintingEndNotification = 10,
    OpenFile = 11,
    ShowMaximized = 13,
    GetMainWindow = 14,
    ShellExecute = 15,
    ShellPrint = 16,
    Exit = 17,
};

class PipeMessage
{
public:
    static constexpr size_t kHeaderSize = 9;
    // One request is read, and one reply written, in one transfer of at most this many bytes.
    static constexpr size_t kMaxMessageSize = 4096;
    // The largest payload that fits one transfer (a text of at most 2042 characters).
    static constexpr size_t kMaxPayloadSize = kMaxMessageSize - kHeaderSize;

    // A zero record: no command, no payload, no raw bytes.
    PipeMessage() = default;
    // A message to send: copies the payload (length = its size) and serialises.
    PipeMessage(uint8_t expectsReply, int32_t command, std::span<const uint8_t> payload);
    // A reply carrying one signed 32-bit result (length 4), expectsReply 0.
    static PipeMessage Result(int32_t command, int32_t result);
    // Bytes as they were received, kept as the raw form; Parse reads them.
    static PipeMessage Received(std::span<const uint8_t> bytes);

    // Builds the raw form from the header fields and the payload.
    void Serialize();
    // Reads the header and the payload from the raw form. False, with the fields untouched (a zero
    // record for a new message), when it holds fewer than 9 bytes, a negative length, or a length
    // beyond the bytes that follow the header; bytes after the first message are ignored.
    bool Parse();

    uint8_t ExpectsReply() const { return m_expectsReply; }
    int32_t Command() const { return m_command; }
    int32_t Length() const { return m_length; }
    std::span<const uint8_t> Payload() const { return m_payload; }
    std::span<const uint8_t> Raw() const { return m_raw; }
    // The payload's first four bytes as a signed little-endian number (a reply's result).
    std::optional<int32_t> ResultValue() const;

private:
    uint8_t m_expectsReply = 0;
    int32_t m_command = 0;
    int32_t m_length = 0;
    std::vector<uint8_t> m_payload;
    std::vector<uint8_t> m_raw;
};

inline constexpr size_t kMaxPayloadSize = PipeMessage::kMaxPayloadSize;

// A one-byte flag payload: 1 for true, 0 for false.
std::vector<uint8_t> FlagPayload(bool value);
// A text as a payload: UTF-16LE code units followed by a zero unit.
std::vector<uint8_t> TextPayload(std::u16string_view text);
// The text of a payload: the units before the first zero unit. Nothing when the payload has an odd
// number of bytes or no zero unit.
std::optional<std::u16string> PayloadText(std::span<const uint8_t> payload);

} // namespace Zelk::Pipes
