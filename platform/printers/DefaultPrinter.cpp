#include "platform/printers/DefaultPrinter.h"

#include <cups/cups.h>

#include "platform/com/Errors.h"

namespace Zelk::Platform {
namespace {

// The destinations of one cupsGetDests2 call, freed with it. The scheduler is looked up afresh
// (CUPS_SERVER, the client configuration), not the one an earlier call of this thread used.
class Destinations
{
public:
    Destinations()
    {
        cupsSetServer(nullptr);
        m_count = cupsGetDests2(CUPS_HTTP_DEFAULT, &m_dests);
    }
    ~Destinations() { cupsFreeDests(m_count, m_dests); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    int Count() const { return m_count; }
    cups_dest_t* Dests() const { return m_dests; }

private:
    int m_count = 0;
    cups_dest_t* m_dests = nullptr;
};

} // namespace

std::string DefaultPrinterQueue()
{
    Destinations dests;
    const cups_dest_t* found = cupsGetDest(nullptr, nullptr, dests.Count(), dests.Dests());
    return found && found->name ? std::string(found->name) : std::string();
}

uint32_t SetDefaultPrinterQueue(std::string_view queue)
{
    Destinations dests;
    const std::string name(queue);
    const cups_dest_t* chosen =
        name.empty() ? nullptr : cupsGetDest(name.c_str(), nullptr, dests.Count(), dests.Dests());
    if (!chosen)
        return Com::ERROR_INVALID_PRINTER_NAME;
    for (int index = 0; index < dests.Count(); ++index)
        dests.Dests()[index].is_default = &dests.Dests()[index] == chosen ? 1 : 0;
    return cupsSetDests2(CUPS_HTTP_DEFAULT, dests.Count(), dests.Dests()) == 0 ? Com::ERROR_SUCCESS
                                                                               : Com::ERROR_ACCESS_DENIED;
}

} // namespace Zelk::Platform
