#pragma once

// The one record of the conversation with the setup program, in both directions: 8 bytes,
// little-endian, a signed kind and a set of application bits, and the table that ties each bit to
// the application and version the closers are asked about.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace Zelk::Installer {

enum RequestKind : int32_t
{
    kQueryRequest = 0,  // which of the flagged applications run (setup to us)
    kAnswerRequest = 1, // the ones that run (us to setup)
    kCloseApplications = 2,
    kEndConversation = 3,
};

struct CloseRequest
{
    int32_t kind = 0;
    uint32_t flags = 0;
};

inline constexpr size_t kCloseRequestSize = 8;
using CloseRequestBytes = std::array<uint8_t, kCloseRequestSize>;

CloseRequestBytes EncodeCloseRequest(const CloseRequest& request);
CloseRequest DecodeCloseRequest(std::span<const uint8_t, kCloseRequestSize> bytes);

// Application codes, as the module selects its closers.
enum ApplicationCode : int
{
    kWord = 0,
    kExcel = 1,
    kPowerPoint = 2,
    kOutlook = 3,
    kPublisher = 4,
    kInternetExplorer = 5,
    kFirefox = 6,
};

// Version codes: the version text an Office closer is asked with, or none (any instance counts).
enum VersionCode : int
{
    kVersion11 = 0,
    kVersion12 = 1,
    kAnyVersion = 2,
};

struct ApplicationBit
{
    int application;
    int version;
};

// Bit n of the flags stands for kApplicationBits[n]; the bits above are ignored on input and never
// set in an answer. Outlook's bits come before PowerPoint's although its code is the higher one.
inline constexpr std::array<ApplicationBit, 11> kApplicationBits = {{
    {kWord, kVersion11},
    {kWord, kVersion12},
    {kExcel, kVersion11},
    {kExcel, kVersion12},
    {kOutlook, kVersion11},
    {kOutlook, kVersion12},
    {kPowerPoint, kVersion11},
    {kPowerPoint, kVersion12},
    {kPublisher, kAnyVersion},
    {kInternetExplorer, kAnyVersion},
    {kFirefox, kAnyVersion},
}};

} // namespace Zelk::Installer
