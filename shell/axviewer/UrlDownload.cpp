/*
 * Turns an address into the path of a local file, with the scheme choosing the way. A file address
 * is decoded by LocalPath and returned without copying. An http or https address is streamed by
 * libcurl into a new cache file, with Write and Sink carrying the bytes and the size bound. That
 * file is created before the transfer and closed after it, then removed on failure or committed on
 * success, so the caller's path stays empty unless the call succeeds.
 */
#include "shell/axviewer/UrlDownload.h"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "shell/viewerclient/DownloadCache.h"

namespace Zelk::Shell {

namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for the negative values a
    // plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

int HexValue(char c)
{
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// The local path of a "file:" address ("file:///p", "file://localhost/p", "file:/p"), decoded;
// empty for anything else.
std::string LocalPath(const std::string& address)
{
    std::string rest = address.substr(5);
    if (rest.starts_with("//")) {
        rest.erase(0, 2);
        const size_t slash = rest.find('/');
        const std::string host = Lower(rest.substr(0, slash));
        if (slash == std::string::npos || (!host.empty() && host != "localhost"))
            return {};
        rest.erase(0, slash);
    }
    // Query and fragment are cut before decoding, so an escaped "%23" or "%3F" stays part of the
    // file name.
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (size_t at = 0; at < rest.size(); ++at) {
        // A "%" without two hex digits after it is kept as an ordinary character.
        if (rest[at] == '%' && at + 2 < rest.size() && HexValue(rest[at + 1]) >= 0 &&
            HexValue(rest[at + 2]) >= 0) {
            path += static_cast<char>(HexValue(rest[at + 1]) * 16 + HexValue(rest[at + 2]));
            at += 2;
        } else {
            path += rest[at];
        }
    }
    // An escaped "%00" would end the path early in system calls, so a path holding a null is
    // refused, as is a relative one.
    return path.starts_with('/') && path.find('\0') == std::string::npos ? path : std::string();
}

struct Sink
{
    int file;
    uint64_t written = 0;
    uint64_t limit;
    bool overflow = false;
};

size_t Write(char* data, size_t size, size_t count, void* user)
{
    Sink& sink = *static_cast<Sink*>(user);
    const size_t length = size * count;
    // The bound is checked before anything of the block is written: with a limit of 10 and 8
    // written, a block of 2 passes and a block of 3 is refused. Returning less than the block's
    // length makes libcurl end the transfer with an error.
    if (sink.written + length > sink.limit) {
        sink.overflow = true;
        return 0;
    }
    // write may accept only part of the block, so the rest is offered again until all of it is
    // stored.
    for (size_t done = 0; done < length;) {
        const ssize_t wrote = ::write(sink.file, data + done, length - done);
        if (wrote <= 0)
            return 0;
        done += static_cast<size_t>(wrote);
    }
    sink.written += length;
    return length;
}

} // namespace

Com::HRESULT DownloadToCacheFile(const std::string& address, fs::path& file, const DownloadLimits& limits)
{
    file.clear();
    const std::string scheme = Lower(address.substr(0, address.find(':')));
    if (address.find(':') != std::string::npos && scheme == "file") {
        const std::string path = LocalPath(address);
        std::error_code error;
        if (path.empty() || !fs::is_regular_file(path, error))
            return INET_E_RESOURCE_NOT_FOUND;
        file = path;
        return Com::S_OK;
    }
    // The colon is tested separately because a bare "http" without one would yield the same scheme
    // text.
    if (address.find(':') == std::string::npos || (scheme != "http" && scheme != "https"))
        return INET_E_UNKNOWN_PROTOCOL;

    auto [part, descriptor] = CreateCacheFile(address);
    if (descriptor < 0)
        return INET_E_DOWNLOAD_FAILURE;
    Sink sink{descriptor, 0, limits.bytes};
    CURL* curl = curl_easy_init();
    // This value stands when no curl handle could be made, and ends as INET_E_DOWNLOAD_FAILURE.
    CURLcode result = CURLE_FAILED_INIT;
    long status = 0;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connect.count() * 1000));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.whole.count() * 1000));
        // Keeps libcurl from using signals for its timeouts, which would disturb other threads of
        // the host process.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
        result = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(curl);
    }
    ::close(descriptor);
    Com::HRESULT answer = Com::S_OK;
    // libcurl reports CURLE_OK for an HTTP error too, with the server's error page in the file, so
    // the status decides here.
    if (result == CURLE_OK && status >= 400)
        answer = INET_E_RESOURCE_NOT_FOUND;
    else if (result == CURLE_COULDNT_CONNECT || result == CURLE_COULDNT_RESOLVE_HOST)
        answer = INET_E_CANNOT_CONNECT;
    else if (result == CURLE_OPERATION_TIMEDOUT)
        answer = INET_E_CONNECTION_TIMEOUT;
    else if (result != CURLE_OK)
        answer = INET_E_DOWNLOAD_FAILURE;
    if (Com::FAILED(answer)) {
        std::error_code error;
        fs::remove(part, error);
        return answer;
    }
    file = CommitCacheFile(part);
    return file.empty() ? INET_E_DOWNLOAD_FAILURE : Com::S_OK;
}

} // namespace Zelk::Shell
