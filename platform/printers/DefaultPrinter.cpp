#include "platform/printers/DefaultPrinter.h"

#include <cups/cups.h>

#include <cerrno>

#include "platform/com/Errors.h"

namespace Zelk::Platform {
namespace {

// One connection to the scheduler and the destinations it gives, freed with them. The scheduler
// is looked up afresh (CUPS_SERVER, the client configuration), not the one an earlier call of this
// thread used; the connection is made with a bound, so that a scheduler that is down is told at
// once instead of through libcups's own retries.
class Destinations
{
public:
    Destinations()
    {
        cupsSetServer(nullptr);
        m_http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                              kSchedulerConnectMilliseconds, nullptr);
        if (m_http)
            m_count = cupsGetDests2(m_http, &m_dests);
    }
    ~Destinations()
    {
        cupsFreeDests(m_count, m_dests);
        if (m_http)
            httpClose(m_http);
    }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    bool Reached() const { return m_http != nullptr; }
    http_t* Connection() const { return m_http; }
    int Count() const { return m_count; }
    cups_dest_t* Dests() const { return m_dests; }
    const cups_dest_t* Default() const { return cupsGetDest(nullptr, nullptr, m_count, m_dests); }

    // Marks the one default (none for null) and writes the user's options.
    uint32_t StoreDefault(const cups_dest_t* chosen)
    {
        for (int index = 0; index < m_count; ++index)
            m_dests[index].is_default = &m_dests[index] == chosen ? 1 : 0;
        errno = 0;
        if (cupsSetDests2(m_http, m_count, m_dests) == 0)
            return Com::ERROR_SUCCESS;
        return Com::Win32FromErrno(errno);
    }

private:
    http_t* m_http = nullptr;
    int m_count = 0;
    cups_dest_t* m_dests = nullptr;
};

} // namespace

std::string DefaultPrinterQueue()
{
    std::string queue;
    ReadDefaultPrinterQueue(queue);
    return queue;
}

uint32_t ReadDefaultPrinterQueue(std::string& queue)
{
    queue.clear();
    const Destinations dests;
    if (!dests.Reached())
        return Com::RPC_S_SERVER_UNAVAILABLE;
    const cups_dest_t* found = dests.Default();
    if (found && found->name)
        queue = found->name;
    return Com::ERROR_SUCCESS;
}

uint32_t SetDefaultPrinterQueue(std::string_view queue)
{
    Destinations dests;
    if (!dests.Reached())
        return Com::RPC_S_SERVER_UNAVAILABLE;
    const std::string name(queue);
    const cups_dest_t* chosen =
        name.empty() ? nullptr : cupsGetDest(name.c_str(), nullptr, dests.Count(), dests.Dests());
    if (!chosen)
        return Com::ERROR_INVALID_PRINTER_NAME;
    return dests.StoreDefault(chosen);
}

uint32_t ClearDefaultPrinterQueue()
{
    Destinations dests;
    if (!dests.Reached())
        return Com::RPC_S_SERVER_UNAVAILABLE;
    return dests.StoreDefault(nullptr);
}

uint32_t PrintToDefaultPrinter(const std::string& file, const std::string& title, int& jobId)
{
    jobId = 0;
    const Destinations dests;
    if (!dests.Reached())
        return Com::RPC_S_SERVER_UNAVAILABLE;
    const cups_dest_t* queue = dests.Default();
    if (!queue || !queue->name)
        return Com::ERROR_INVALID_PRINTER_NAME;
    jobId = cupsPrintFile2(dests.Connection(), queue->name, file.c_str(), title.c_str(), 0, nullptr);
    if (jobId > 0)
        return Com::ERROR_SUCCESS;
    switch (cupsLastError()) {
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return Com::RPC_S_SERVER_UNAVAILABLE;
    case IPP_STATUS_ERROR_NOT_FOUND:
        return Com::ERROR_INVALID_PRINTER_NAME;
    default:
        return Com::ERROR_GEN_FAILURE;
    }
}

} // namespace Zelk::Platform
