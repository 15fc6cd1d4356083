#include "engine/objects/startup/FormTransfer.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace Zelk {
namespace {

// Form data goes to web servers only; a redirect may not lead elsewhere (file, ftp, ...).
constexpr const char* kAllowedProtocols = "http,https";
constexpr long kMaxRedirects = 5;
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kTransferTimeoutSeconds = 300;
// A server that sends less than a byte a second for a minute is taken as gone.
constexpr long kLowSpeedBytesPerSecond = 1;
constexpr long kLowSpeedSeconds = 60;

constexpr const char* kUserAgent =
    "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US)AppleWebKit/523.15 "
    "(KHTML, like Gecko) Version/3.0 Safari/523.15";

struct EasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlTextDeleter
{
    void operator()(char* text) const { curl_free(text); }
};

// The server's reply is not wanted: it is taken in and dropped, so that nothing of it reaches
// standard output.
size_t DiscardReply(char* /*data*/, size_t size, size_t count, void* /*context*/)
{
    return size * count;
}

bool AppendHeader(std::unique_ptr<curl_slist, HeaderListDeleter>& headers, const std::string& line)
{
    curl_slist* longer = curl_slist_append(headers.get(), line.c_str());
    if (!longer)
        return false;
    headers.release(); // curl_slist_append extended the same list
    headers.reset(longer);
    return true;
}

} // namespace

bool SendFormRequest(const FormRequest& request)
{
    if (request.url.IsEmpty())
        return false;

    // The header list outlives the handle that refers to it.
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    if (!request.contentType.empty() &&
        !AppendHeader(headers, "Content-Type: " + std::string(request.contentType)))
        return false;
    for (const char* line : {kUserAgent, "Connection: Keep-Alive", "Cache-Control: no-cache"}) {
        if (!AppendHeader(headers, line))
            return false;
    }

    std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return false;
    CURL* curl = handle.get();
    const std::string url(request.url.View());
    bool ok = curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, DiscardReply) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    if (request.get) {
        ok = ok && curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    } else {
        // The size first, so that the copy takes exactly the body's bytes (zero bytes included).
        // An empty body is still given as text: without post data libcurl would read the body
        // from standard input.
        const char* body = request.body.empty() ? "" : request.body.data();
        ok = ok &&
             curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                              static_cast<curl_off_t>(request.body.size())) == CURLE_OK &&
             curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body) == CURLE_OK;
    }
    return ok && curl_easy_perform(curl) == CURLE_OK;
}

CAString EscapeUrlText(std::string_view text)
{
    if (text.empty())
        return CAString();
    // libcurl takes the length as an int: longer text is escaped in pieces.
    std::string escaped;
    constexpr size_t kPiece = 1 << 20;
    for (size_t start = 0; start < text.size(); start += kPiece) {
        const std::string_view piece = text.substr(start, kPiece);
        std::unique_ptr<char, CurlTextDeleter> part(
            curl_easy_escape(nullptr, piece.data(), static_cast<int>(piece.size())));
        if (!part)
            return CAString();
        escaped += part.get();
    }
    return CAString(std::move(escaped));
}

} // namespace Zelk
