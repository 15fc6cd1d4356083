#pragma once

// The one HTTP transfer that form data leaves the program by: a GET or POST to a web server
// whose address comes from a document, made with libcurl under fixed safe settings (http and
// https only, redirects too; TLS verification on; connect timeout and low-speed limit; HTTP
// error statuses are failures; the reply is read and dropped). Blocks the calling thread.
#include <string_view>

#include "engine/objects/base/AString.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

struct FormRequest
{
    // The address, UTF-8; only http and https are followed.
    CAString url;
    // GET without a body when set; otherwise a POST of the body.
    bool get = false;
    std::string_view body;
    // The Content-Type header's value; none when empty.
    std::string_view contentType;
};

// Sends the request; true when the exchange completed with a status below 400. False, with
// nothing sent, for an empty address or a scheme other than http and https.
bool SendFormRequest(const FormRequest& request);

// The bytes URL-escaped: ASCII letters and digits stay, every other byte (".", "-", "_" and "~"
// too) becomes "%" and two upper-case hexadecimal digits. Needs no HTTP library.
CAString EscapeUrlText(std::string_view text);

// Posts the file's bytes as FDF data ("Content-Type: application/vnd.fdf", or the type given) to
// the http or https URL. False, with nothing sent, when the file cannot be read or is empty; false when the
// transfer fails, times out, or the server answers with an HTTP error. The reply is discarded.
bool PdfFilePostFdf(const CAString& url, const CUString& filePath,
                    std::string_view contentType = "application/vnd.fdf");

} // namespace Zelk
