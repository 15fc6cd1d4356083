// The virtual printer's queue name and the name shown for a queue.
#include <gtest/gtest.h>

#include <string>

#include "platform/printers/PrinterNames.h"

using namespace Zelk::Platform;

TEST(PrinterNames, QueueNamesTakeNoSeparatorsAndFitCups)
{
    const struct
    {
        std::u16string name;
        std::string queue;
    } cases[] = {
        {std::u16string(kVirtualPrinterName), "Zelk_PDF"},
        {u"A/B#C", "A_B_C"},
        {u"q\"u'o\\te\tx\x7F\x01", "q_u_o_te_x__"},
        {u"Imprimante été", "Imprimante_été"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QueueName(c.name), c.queue);

    // 200 two-byte characters: cut to 126 bytes, never in the middle of one.
    std::string expected;
    for (int index = 0; index < 63; ++index)
        expected += "é";
    EXPECT_EQ(QueueName(std::u16string(200, u'é')), expected);
    EXPECT_EQ(QueueName(std::u16string(200, u'x')), std::string(127, 'x'));
}

TEST(PrinterNames, AQueueShowsItsPrinterInfo)
{
    EXPECT_EQ(PrinterName("Zelk_PDF", u"Zelk PDF"), u"Zelk PDF");
    EXPECT_EQ(PrinterName("Zelk_PDF", u""), u"Zelk_PDF");
}
