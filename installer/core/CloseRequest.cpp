/*
 * Converts a close request to and from its 8-byte record, kind in bytes 0-3 and flags in bytes
 * 4-7, by shifting, so that the layout does not depend on the host's byte order.
 */
#include "installer/core/CloseRequest.h"

namespace Zelk::Installer {
namespace {

void PutLittleEndian(uint32_t value, uint8_t* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetLittleEndian(const uint8_t* in)
{
    uint32_t value = 0;
    // Highest byte first: 02 01 00 00 gives 0x102.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
}

} // namespace

CloseRequestBytes EncodeCloseRequest(const CloseRequest& request)
{
    CloseRequestBytes bytes{};
    PutLittleEndian(static_cast<uint32_t>(request.kind), bytes.data());
    PutLittleEndian(request.flags, bytes.data() + 4);
    return bytes;
}

CloseRequest DecodeCloseRequest(std::span<const uint8_t, kCloseRequestSize> bytes)
{
    return {static_cast<int32_t>(GetLittleEndian(bytes.data())), GetLittleEndian(bytes.data() + 4)};
}

} // namespace Zelk::Installer
