/*
 * Holds the naming rules of the spool folder and finds the folder's root. ParseSpoolName reads a
 * name back into kind and job id, the reverse of PartName and CompleteName, so a change to one
 * side must be made to the other. The root comes from the environment or, failing that, from the
 * queue's device URI, which takes a request to the scheduler.
 */
#include "printserver/core/SpoolFolder.h"

#include <cups/cups.h>

#include <charconv>
#include <cstdlib>

#include "platform/paths/WindowsForms.h"
#include "platform/printers/DefaultPrinter.h"
#include "platform/printers/PrinterNames.h"

namespace Zelk::PrintServer {
namespace {

std::optional<uint64_t> ParseId(std::string_view digits)
{
    // Nineteen digits always fit: the largest, 9999999999999999999, is below 2^64, while twenty
    // digits could overflow.
    if (digits.empty() || digits.size() > 19)
        return std::nullopt;
    uint64_t id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // from_chars stops at the first character that is no digit, so "12a" is caught by the end
    // test. Leading zeros pass: "007" gives 7, so a name rebuilt from the id can differ from the
    // one found.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return id;
}

// The queue's device URI through Get-Printer-Attributes; empty when the scheduler does not answer
// or has no such queue.
std::string QueueDeviceUri(const std::string& queue)
{
    // Drops any server set earlier, so that cupsServer() gives the configured default.
    cupsSetServer(nullptr);
    http_t* http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                Platform::kSchedulerConnectMilliseconds, nullptr);
    if (!http)
        return {};
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.c_str());
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "device-uri");
    // cupsDoRequest frees the request itself, so only the response and the connection are released
    // below.
    ipp_t* response = cupsDoRequest(http, request, "/");
    std::string deviceUri;
    // The scheduler can answer with an error status and still give a response; codes up to this
    // one mean success.
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t* found = ippFindAttribute(response, "device-uri", IPP_TAG_URI))
            deviceUri = ippGetString(found, 0, nullptr);
    }
    ippDelete(response);
    httpClose(http);
    return deviceUri;
}

} // namespace

std::optional<SpoolEntry> ParseSpoolName(std::string_view name)
{
    // The length test demands at least one character of id. For ".job-42.part" (12 characters) the
    // id is the 2 characters from position 5.
    if (name.starts_with(kPartPrefix) && name.ends_with(kPartSuffix) &&
        name.size() > kPartPrefix.size() + kPartSuffix.size()) {
        const auto id =
            ParseId(name.substr(kPartPrefix.size(), name.size() - kPartPrefix.size() - kPartSuffix.size()));
        if (id)
            return SpoolEntry{SpoolEntryKind::Part, *id};
        return std::nullopt;
    }
    if (!name.starts_with(kJobPrefix))
        return std::nullopt;
    for (const auto& [suffix, kind] : {std::pair{std::string_view(".ps"), SpoolEntryKind::PostScript},
                                       std::pair{std::string_view(".pdf"), SpoolEntryKind::Pdf}}) {
        if (name.ends_with(suffix)) {
            const auto id =
                ParseId(name.substr(kJobPrefix.size(), name.size() - kJobPrefix.size() - suffix.size()));
            if (id)
                return SpoolEntry{kind, *id};
        }
    }
    return std::nullopt;
}

std::string PartName(uint64_t id)
{
    return std::string(kPartPrefix) + std::to_string(id) + std::string(kPartSuffix);
}

std::string CompleteName(uint64_t id, bool pdf)
{
    return std::string(kJobPrefix) + std::to_string(id) + (pdf ? ".pdf" : ".ps");
}

std::optional<std::string> FindSpoolRoot()
{
    const char* configured = std::getenv(std::string(kSpoolRootVariable).c_str());
    // A relative or empty value is passed over and the queue is asked instead.
    if (configured && configured[0] == '/')
        return std::string(configured);
    const std::string deviceUri = QueueDeviceUri(Platform::QueueName(Platform::kVirtualPrinterName));
    // A queue of that name on some other backend has no spool root; an empty URI, meaning no
    // answer, ends here too.
    if (!deviceUri.starts_with(Platform::kDeviceUriScheme))
        return std::nullopt;
    return Platform::SpoolRootOfDeviceUri(deviceUri);
}

} // namespace Zelk::PrintServer
