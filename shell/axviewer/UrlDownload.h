#pragma once

// A document's address downloaded into the user's cache of downloaded documents, as the browser's
// download-to-cache call does: http and https through libcurl with the certificate checked,
// redirects followed within http and https only; a "file:" address of a regular local file is used
// in place; every other scheme is refused. Bounded in time and size; a failure leaves no file.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/com/Errors.h"

namespace Zelk::Shell {

inline constexpr Com::HRESULT INET_E_CANNOT_CONNECT = Com::MakeHResult(0x800C0004);
inline constexpr Com::HRESULT INET_E_RESOURCE_NOT_FOUND = Com::MakeHResult(0x800C0005);
inline constexpr Com::HRESULT INET_E_DOWNLOAD_FAILURE = Com::MakeHResult(0x800C0008);
inline constexpr Com::HRESULT INET_E_CONNECTION_TIMEOUT = Com::MakeHResult(0x800C000B);
inline constexpr Com::HRESULT INET_E_UNKNOWN_PROTOCOL = Com::MakeHResult(0x800C000D);

struct DownloadLimits
{
    std::chrono::seconds connect{30};
    std::chrono::seconds whole{600};
    uint64_t bytes = uint64_t(1) << 30;
};

// S_OK and the file's path, or the failure: INET_E_UNKNOWN_PROTOCOL (a scheme other than http,
// https and a local file), INET_E_CANNOT_CONNECT, INET_E_RESOURCE_NOT_FOUND (HTTP 4xx and 5xx, a
// missing local file), INET_E_CONNECTION_TIMEOUT, INET_E_DOWNLOAD_FAILURE (anything else, a
// certificate that does not verify and a redirect elsewhere among them).
Com::HRESULT DownloadToCacheFile(const std::string& address, std::filesystem::path& file,
                                 const DownloadLimits& limits = {});

} // namespace Zelk::Shell
