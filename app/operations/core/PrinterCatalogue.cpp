/*
 * Asks the CUPS scheduler for its print queues, their media and their default resolution, and
 * turns the answers into plain values that the caller can keep. The catalogue holds no data
 * between calls: each one fetches the destinations anew, works on pointers into that list and
 * frees it on return. Media sizes pass through MakePrinterMedium, which ties them to the paper
 * table. A missing queue or an unanswered request gives an empty list or 0, not an error.
 */
#include "app/operations/core/PrinterCatalogue.h"

#include <cstdlib>
#include <cups/cups.h>

namespace Zelk::App {

// A state other than 3, 4 or 5 returns at once, without the scheduler's message. State 5 with the
// message "Out of paper" gives "Stopped: Out of paper".
std::string DescribePrinterStatus(const PrinterInfo* printer)
{
    if (printer == nullptr)
        return "Unavailable";
    std::string text;
    switch (printer->state) {
    case 3:
        text = "Ready";
        break;
    case 4:
        text = "Printing";
        break;
    case 5:
        text = "Stopped";
        break;
    default:
        return "Unavailable";
    }
    if (!printer->stateMessage.empty())
        text += ": " + printer->stateMessage;
    return text;
}

PrinterMedium MakePrinterMedium(std::string name, const PaperSizeMM& size)
{
    PrinterMedium medium{std::move(name), 0, size};
    // The size stays as given even when a table paper matches; only the code changes from 0 to
    // that paper's.
    if (std::optional<PaperInfo> paper = FindPaperBySize(size))
        medium.paperCode = paper->code;
    return medium;
}

namespace {

// The destinations of one cupsGetDests2 call, freed with it.
class Destinations
{
public:
    Destinations() { m_count = cupsGetDests2(CUPS_HTTP_DEFAULT, &m_dests); }
    ~Destinations() { cupsFreeDests(m_count, m_dests); }
    Destinations(const Destinations&) = delete;
    Destinations& operator=(const Destinations&) = delete;

    int Count() const { return m_count; }
    // Points into the list, so it is valid only while this object lives; the index is not checked
    // and must be below Count().
    cups_dest_t* At(int index) const { return &m_dests[index]; }
    cups_dest_t* Find(const std::string& name) const
    {
        // No instance is named, so this finds the queue itself and not a saved variant of it; null
        // when no queue has that name.
        return cupsGetDest(name.c_str(), nullptr, m_count, m_dests);
    }

private:
    int m_count = 0;
    cups_dest_t* m_dests = nullptr;
};

std::string Option(const cups_dest_t& dest, const char* name)
{
    // A missing option becomes an empty text, as a std::string must not be built from null. The
    // result is a copy that outlives the destination list.
    const char* value = cupsGetOption(name, dest.num_options, dest.options);
    return value != nullptr ? value : "";
}

// CUPS gives media sizes in hundredths of a millimetre.
PrinterMedium ToMedium(const cups_size_t& size)
{
    // A4 arrives as 21000 by 29700 and becomes 210.0 by 297.0 mm.
    return MakePrinterMedium(size.media, {size.width / 100.0, size.length / 100.0});
}

class CupsPrinterCatalogue final : public PrinterCatalogue
{
public:
    // The scheduler is looked up afresh (CUPS_SERVER, the client configuration), not the one an
    // earlier catalogue of this thread talked to.
    CupsPrinterCatalogue() { cupsSetServer(nullptr); }

    std::vector<PrinterInfo> ListPrinters() override
    {
        Destinations dests;
        std::vector<PrinterInfo> printers;
        for (int i = 0; i < dests.Count(); ++i) {
            const cups_dest_t& dest = *dests.At(i);
            // An instance is a saved set of options for a queue; keeping it would list the same
            // printer again.
            if (dest.instance != nullptr)
                continue;
            PrinterInfo info;
            info.name = dest.name;
            info.isDefault = dest.is_default != 0;
            // A queue without this option gives atoi an empty text, hence 0, the unknown state.
            info.state = std::atoi(Option(dest, "printer-state").c_str());
            info.stateMessage = Option(dest, "printer-state-message");
            info.makeAndModel = Option(dest, "printer-make-and-model");
            info.location = Option(dest, "printer-location");
            info.deviceUri = Option(dest, "device-uri");
            // Inserting at the front puts the default first while the others keep the order CUPS
            // gave.
            if (info.isDefault)
                printers.insert(printers.begin(), std::move(info));
            else
                printers.push_back(std::move(info));
        }
        return printers;
    }

    std::vector<PrinterMedium> ListMedia(const std::string& printer,
                                         std::optional<size_t>& defaultIndex) override
    {
        defaultIndex.reset();
        Destinations dests;
        cups_dest_t* dest = dests.Find(printer);
        if (dest == nullptr)
            return {};
        cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
        if (info == nullptr)
            return {};
        std::vector<PrinterMedium> media;
        const int count = cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, info, 0);
        for (int i = 0; i < count; ++i) {
            cups_size_t size{};
            if (cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, info, i, 0, &size))
                media.push_back(ToMedium(size));
        }
        // The queue's own "media-default" first: cupsGetDestMediaDefault answers by the client's
        // locale (Letter) even where the queue's default is another listed medium.
        std::string defaultName;
        if (ipp_attribute_t* attribute = cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "media")) {
            if (const char* name = ippGetString(attribute, 0, nullptr))
                defaultName = name;
        }
        cups_size_t fallback{};
        if (defaultName.empty() && cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, info, 0, &fallback))
            defaultName = fallback.media;
        // Matched by name; the first match wins, and the index stays unset when the default is not
        // among the listed media.
        for (size_t i = 0; i < media.size() && !defaultIndex; ++i) {
            if (media[i].name == defaultName)
                defaultIndex = i;
        }
        // Freed only here, after the last use of the attribute, which belongs to it. An early
        // return added above would have to free it too.
        cupsFreeDestInfo(info);
        return media;
    }

    int32_t GetResolution(const std::string& printer) override
    {
        Destinations dests;
        cups_dest_t* dest = dests.Find(printer);
        cups_dinfo_t* info = dest ? cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest) : nullptr;
        if (info == nullptr)
            return 0;
        int32_t resolution = 0;
        if (ipp_attribute_t* attribute =
                cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, info, "printer-resolution")) {
            ipp_res_t units = IPP_RES_PER_INCH;
            int vertical = 0;
            const int across = ippGetResolution(attribute, 0, &vertical, &units);
            // 118 dots per cm give 118 * 2.54 + 0.5 = 300.22, cut to 300 dpi. Only the horizontal
            // resolution is used.
            resolution = units == IPP_RES_PER_CM ? static_cast<int32_t>(across * 2.54 + 0.5) : across;
        }
        cupsFreeDestInfo(info);
        return resolution;
    }
};

} // namespace

std::unique_ptr<PrinterCatalogue> MakeCupsPrinterCatalogue()
{
    return std::make_unique<CupsPrinterCatalogue>();
}

} // namespace Zelk::App
