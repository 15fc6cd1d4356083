#pragma once

// The virtual printer's names: the printer name the satellites use ("Zelk PDF"), the CUPS queue
// that stands for it ("Zelk_PDF": queue names take no blanks, slashes or "#"), and the way back
// from a queue to the name shown to users.
#include <string>
#include <string_view>

namespace Zelk::Platform {

inline constexpr std::u16string_view kVirtualPrinterName = u"Zelk PDF";
// Queue names of CUPS are at most 127 bytes.
inline constexpr size_t kMaxQueueNameBytes = 127;

// The queue name of a printer name, in UTF-8: blank, tab, "/", "\", "#", both quotes, control
// characters and DEL become "_", and the result is cut to 127 bytes on a character boundary.
std::string QueueName(std::u16string_view printerName);
// The printer name of a queue: its printer-info when it has one, else the queue name.
std::u16string PrinterName(std::string_view queue, std::u16string_view printerInfo);

} // namespace Zelk::Platform
