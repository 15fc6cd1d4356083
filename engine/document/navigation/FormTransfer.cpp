#include "engine/document/navigation/FormTransfer.h"

#include <memory>
#include <string>

#include "engine/document/navigation/HttpLibrary.h"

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
    const HttpFunctions* http;
    void operator()(CURL* handle) const { http->easyCleanup(handle); }
};
struct HeaderListDeleter
{
    const HttpFunctions* http;
    void operator()(curl_slist* list) const { http->slistFreeAll(list); }
};

// The server's reply is not wanted: it is taken in and dropped, so that nothing of it reaches
// standard output.
size_t DiscardReply(char* /*data*/, size_t size, size_t count, void* /*context*/)
{
    return size * count;
}

bool AppendHeader(std::unique_ptr<curl_slist, HeaderListDeleter>& headers, const std::string& line)
{
    curl_slist* longer = headers.get_deleter().http->slistAppend(headers.get(), line.c_str());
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
    const HttpFunctions* http = StartHttpLibrary();
    if (!http)
        return false;

    // The header list outlives the handle that refers to it.
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(nullptr, HeaderListDeleter{http});
    if (!request.contentType.empty() &&
        !AppendHeader(headers, "Content-Type: " + std::string(request.contentType)))
        return false;
    for (const char* line : {kUserAgent, "Connection: Keep-Alive", "Cache-Control: no-cache"}) {
        if (!AppendHeader(headers, line))
            return false;
    }

    std::unique_ptr<CURL, EasyDeleter> handle(http->easyInit(), EasyDeleter{http});
    if (!handle)
        return false;
    CURL* curl = handle.get();
    const std::string url(request.url.View());
    bool ok = http->easySetopt(curl, CURLOPT_URL, url.c_str()) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_WRITEFUNCTION, DiscardReply) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    if (request.get) {
        ok = ok && http->easySetopt(curl, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    } else {
        // The size first, so that the copy takes exactly the body's bytes (zero bytes included).
        // An empty body is still given as text: without post data libcurl would read the body
        // from standard input.
        const char* body = request.body.empty() ? "" : request.body.data();
        ok = ok &&
             http->easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                              static_cast<curl_off_t>(request.body.size())) == CURLE_OK &&
             http->easySetopt(curl, CURLOPT_COPYPOSTFIELDS, body) == CURLE_OK;
    }
    return ok && http->easyPerform(curl) == CURLE_OK;
}

CAString EscapeUrlText(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += kHex[byte >> 4];
            escaped += kHex[byte & 0xF];
        }
    }
    return CAString(std::move(escaped));
}

} // namespace Zelk
