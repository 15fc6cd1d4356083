/*
 * Sends a file's bytes to a web address as an FDF form post, using libcurl through the function
 * table that StartHttpLibrary returns. PdfFilePostFdf first reads the whole file into memory, then
 * builds the header list, sets up one transfer handle and runs it in the calling thread. The call
 * blocks until the server has answered or a limit is reached. A failure at one step ends the call
 * with false, and the smart pointers free whatever was made by then.
 */
#include <memory>
#include <string>

#include "engine/objects/io/Disk_File.h"
#include "engine/objects/io/Input_Buffer.h"
#include "engine/objects/startup/HttpLibrary.h"
#include "engine/objects/startup/PDFZelk.h"

namespace Zelk {
namespace {

// Form data goes to web servers only; a redirect may not lead elsewhere (file, ftp, ...).
constexpr const char* kAllowedProtocols = "http,https";
constexpr long kMaxRedirects = 5;
constexpr long kConnectTimeoutSeconds = 30;
// This limit covers the whole request, connecting included: a connection that takes 20 seconds
// leaves 280 for the rest.
constexpr long kTransferTimeoutSeconds = 300;

struct EasyDeleter
{
    // Cleanup goes through the same table that made the handle, so the table must outlive it.
    const HttpFunctions* http;
    void operator()(CURL* handle) const { http->easyCleanup(handle); }
};
struct HeaderListDeleter
{
    const HttpFunctions* http;
    void operator()(curl_slist* list) const { http->slistFreeAll(list); }
};

// The server's reply is not wanted: it is taken in and dropped.
size_t DiscardReply(char* /*data*/, size_t size, size_t count, void* /*context*/)
{
    // libcurl takes a return value other than the number of bytes offered as a write error and
    // aborts the transfer, so the full product must be returned.
    return size * count;
}

// The whole file, read through a file input buffer; false when it cannot be opened, is empty
// or does not read whole.
bool ReadWholeFile(const CUString& path, std::string& bytes)
{
    CDisk_File file;
    if (!file.Open(path, true))
        return false;
    const int64_t size = file.GetSize();
    // Tested before the cast below, which would turn a negative size into a huge one.
    if (size <= 0)
        return false;
    bytes.resize(static_cast<size_t>(size));
    CFile_Input_Buffer input(0, file, 4096);
    return input.Read(bytes.data(), size) == size;
}

} // namespace

bool PdfFilePostFdf(const CAString& url, const CUString& filePath)
{
    std::string body;
    if (url.IsEmpty() || !ReadWholeFile(filePath, body))
        return false;
    const HttpFunctions* http = StartHttpLibrary();
    if (!http)
        return false;

    // The header list outlives the handle that refers to it.
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(nullptr, HeaderListDeleter{http});
    for (const char* line : {"Content-Type: application/vnd.fdf",
                             "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; en-US)AppleWebKit/523.15 "
                             "(KHTML, like Gecko) Version/3.0 Safari/523.15",
                             "Connection: Keep-Alive", "Cache-Control: no-cache"}) {
        // A failed append returns null and leaves the old list intact, still owned by headers and
        // freed on return.
        curl_slist* longer = http->slistAppend(headers.get(), line);
        if (!longer)
            return false;
        // The old head is part of the longer list, so it must be let go first; reset alone would
        // free the nodes just extended.
        headers.release();
        headers.reset(longer);
    }

    std::unique_ptr<CURL, EasyDeleter> handle(http->easyInit(), EasyDeleter{http});
    if (!handle)
        return false;
    CURL* curl = handle.get();
    // The chain stops at the first refused option, and then nothing is sent. The body size is set
    // before the copy because libcurl copies that many bytes; without it the copy would end at the
    // first zero byte.
    bool ok = http->easySetopt(curl, CURLOPT_URL, url.GetData()) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_PROTOCOLS_STR, kAllowedProtocols) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kAllowedProtocols) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_WRITEFUNCTION, DiscardReply) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) ==
                  CURLE_OK &&
              http->easySetopt(curl, CURLOPT_COPYPOSTFIELDS, body.data()) == CURLE_OK &&
              http->easySetopt(curl, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    // With CURLOPT_FAILONERROR set, a reply status of 400 or above, such as 404, also makes this
    // false.
    return ok && http->easyPerform(curl) == CURLE_OK;
}

} // namespace Zelk
