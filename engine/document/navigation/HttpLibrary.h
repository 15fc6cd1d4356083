#pragma once

// libcurl, loaded when a form is first sent rather than when the program starts: with the
// TLS, Kerberos and LDAP libraries it pulls in, it costs every process about 8 MiB and 30 ms
// that only form submission needs.
#include <curl/curl.h>

namespace Zelk {

struct HttpFunctions
{
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_perform) easyPerform;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
};

// The library's functions, its global state set up; null when it cannot be loaded or started.
const HttpFunctions* StartHttpLibrary();
// Ends the library's global state when it was started; a later StartHttpLibrary starts it again.
void StopHttpLibrary();

} // namespace Zelk
