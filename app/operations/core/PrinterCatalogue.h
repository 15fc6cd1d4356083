#pragma once

// PrinterCatalogue: the printers the print dialog offers, their state and the media they take. The
// real catalogue asks the print scheduler (CUPS); tests give a fake. Window-free.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/operations/core/PrintSettings.h"

namespace Zelk::App {

// A medium a printer takes: a table paper when its size matches one (within 1 mm), else its own
// size (code 0).
struct PrinterMedium
{
    std::string name;
    int32_t paperCode = 0;
    PaperSizeMM size;
};

struct PrinterInfo
{
    std::string name;
    bool isDefault = false;
    // 3 idle, 4 printing, 5 stopped (0 when the scheduler did not say).
    int32_t state = 0;
    std::string stateMessage;
    std::string makeAndModel;
    std::string location;
    std::string deviceUri;
};

class PrinterCatalogue
{
public:
    virtual ~PrinterCatalogue() = default;
    // The printers, the default one first; empty without a scheduler or a printer.
    virtual std::vector<PrinterInfo> ListPrinters() = 0;
    // The media of a printer, and which of them is its default (an index into the list).
    virtual std::vector<PrinterMedium> ListMedia(const std::string& printer,
                                                 std::optional<size_t>& defaultIndex) = 0;
    // The printer's default resolution in dots per inch; 0 when it names none.
    virtual int32_t GetResolution(const std::string& /*printer*/) { return 0; }
};

// The status text of a printer: "Ready", "Printing", "Stopped", or "Unavailable" for none or an
// unknown state; the scheduler's message follows after ": " when there is one.
std::string DescribePrinterStatus(const PrinterInfo* printer);

// A medium of the given name and size: mapped to the table paper of that size (either way round
// as given) within 1 mm, else kept with code 0.
PrinterMedium MakePrinterMedium(std::string name, const PaperSizeMM& size);

// The catalogue of the CUPS scheduler that the environment names (CUPS_SERVER, else the default).
std::unique_ptr<PrinterCatalogue> MakeCupsPrinterCatalogue();

} // namespace Zelk::App
