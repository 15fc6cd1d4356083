/*
 * Maps printer names to queue names and back; the way there loses detail ("A/B" and "A B" both
 * give "A_B"), so the way back prefers the printer-info.
 */
#include "platform/printers/PrinterNames.h"

#include "platform/codepage/CodePage.h"

namespace Zelk::Platform {

std::string QueueName(std::u16string_view printerName)
{
    std::u16string replaced(printerName);
    for (char16_t& unit : replaced) {
        if (unit <= 0x20 || unit == 0x7F || unit == u'/' || unit == u'\\' || unit == u'#' || unit == u'"' ||
            unit == u'\'')
            unit = u'_';
    }
    std::string queue = WideToAnsi(replaced);
    if (queue.size() > kMaxQueueNameBytes) {
        // queue[cut] is the first byte dropped. With a three-byte character at 126 to 128, byte
        // 127 is a continuation, so cut falls to 126.
        size_t cut = kMaxQueueNameBytes;
        // Back to the start of the character the limit falls in.
        while (cut > 0 && (static_cast<unsigned char>(queue[cut]) & 0xC0) == 0x80)
            --cut;
        queue.resize(cut);
    }
    return queue;
}

std::u16string PrinterName(std::string_view queue, std::u16string_view printerInfo)
{
    return printerInfo.empty() ? AnsiToWide(queue) : std::u16string(printerInfo);
}

} // namespace Zelk::Platform
