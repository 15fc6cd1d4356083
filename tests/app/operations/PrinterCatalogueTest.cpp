// The printers and media the print dialog offers, read from a private CUPS scheduler of the
// test's own, and from none.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/operations/core/PrinterCatalogue.h"
#include "tests/support/CupsScheduler.h"

namespace {

using namespace Zelk::App;

// Needs cupsd on the machine, and takes its printers from a scheduler that lives for this test
// only. The asserts guard the steps after them: each index into the list and each dereference of a
// search result comes after the check that it exists.
TEST(PrinterCatalogue, ListsTheSchedulersQueuesAndMedia)
{
    // Asked before the scheduler is made: GTEST_SKIP leaves the test body here, so a machine
    // without cupsd reports a skip and not a failed start.
    if (!ZelkTest::CupsScheduler::IsInstalled())
        GTEST_SKIP() << "cupsd not installed";
    ZelkTest::CupsScheduler scheduler;
    ASSERT_TRUE(scheduler.IsReady()) << scheduler.Diagnostics();

    std::unique_ptr<PrinterCatalogue> catalogue = MakeCupsPrinterCatalogue();
    const std::vector<PrinterInfo> printers = catalogue->ListPrinters();
    // The scheduler's queues: the test printer (the default first), the stopped one, and the
    // virtual printer's.
    ASSERT_EQ(printers.size(), 3u);
    EXPECT_EQ(printers[0].name, "ZelkTest");
    EXPECT_TRUE(printers[0].isDefault);
    // Only the leading state word is compared, as a state message may follow it, in the form
    // "Stopped: Paused".
    EXPECT_EQ(DescribePrinterStatus(&printers[0]).substr(0, 5), "Ready");
    EXPECT_EQ(printers[0].makeAndModel, "Zelk Test Printer");
    EXPECT_NE(printers[0].deviceUri.find("/out/job.pdf"), std::string::npos);
    // Gives printers.end() for a queue that is not listed, so a name is asserted to be there
    // before its result is dereferenced.
    const auto named = [&](const std::string& name) {
        return std::find_if(printers.begin(), printers.end(),
                            [&](const PrinterInfo& printer) { return printer.name == name; });
    };
    const auto stopped = named("ZelkStopped");
    ASSERT_NE(stopped, printers.end());
    EXPECT_FALSE(stopped->isDefault);
    EXPECT_EQ(DescribePrinterStatus(&*stopped).substr(0, 7), "Stopped");
    ASSERT_NE(named("Zelk_PDF"), printers.end());
    EXPECT_FALSE(named("Zelk_PDF")->isDefault);

    // The queue's default resolution (its PPD's); none for a queue that does not exist.
    EXPECT_EQ(catalogue->GetResolution("ZelkTest"), 150);
    EXPECT_EQ(catalogue->GetResolution("NoSuchQueue"), 0);

    // An output of ListMedia: a position in the very list that call returns. That is why codes and
    // names are sorted as copies while media keeps its order.
    std::optional<size_t> defaultIndex;
    const std::vector<PrinterMedium> media = catalogue->ListMedia("ZelkTest", defaultIndex);
    std::vector<int32_t> codes;
    std::vector<std::string> names;
    for (const PrinterMedium& medium : media) {
        codes.push_back(medium.paperCode);
        names.push_back(medium.name);
    }
    // The scheduler lists them by size.
    std::sort(codes.begin(), codes.end());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(codes, (std::vector<int32_t>{1, 9, 11}));
    EXPECT_EQ(names,
              (std::vector<std::string>{"iso_a4_210x297mm", "iso_a5_148x210mm", "na_letter_8.5x11in"}));
    ASSERT_TRUE(defaultIndex.has_value());
    EXPECT_EQ(media[*defaultIndex].paperCode, 9);

    // defaultIndex still holds the test printer's value here, so this also shows that a call for
    // an unknown queue clears it.
    EXPECT_TRUE(catalogue->ListMedia("NoSuchQueue", defaultIndex).empty());
    EXPECT_FALSE(defaultIndex.has_value());
}

TEST(PrinterCatalogue, NoSchedulerGivesNoPrinters)
{
    ZelkTest::ScratchFolder folder("nocups");
    // A CUPS_SERVER that starts with a slash names a domain socket. The test puts none at this
    // path, so there is nothing to connect to.
    const std::string socket = (folder / "cups.sock").string();
    ::setenv("CUPS_SERVER", socket.c_str(), 1);
    std::unique_ptr<PrinterCatalogue> catalogue = MakeCupsPrinterCatalogue();
    EXPECT_TRUE(catalogue->ListPrinters().empty());
    std::optional<size_t> defaultIndex;
    EXPECT_TRUE(catalogue->ListMedia("ZelkTest", defaultIndex).empty());
    ::unsetenv("CUPS_SERVER");
    // No printer at all reads the same as a printer in an unknown state.
    EXPECT_EQ(DescribePrinterStatus(nullptr), "Unavailable");
}

TEST(PrinterCatalogue, StatusTextsAndMediaMapping)
{
    PrinterInfo printer;
    // 3 to 5 have texts of their own; 0 below them and 9 above them fall back to "Unavailable".
    const std::pair<int32_t, const char*> states[] = {
        {3, "Ready"}, {4, "Printing"}, {5, "Stopped"}, {0, "Unavailable"}, {9, "Unavailable"}};
    for (const auto& [state, text] : states) {
        printer.state = state;
        EXPECT_EQ(DescribePrinterStatus(&printer), text);
    }
    printer.state = 5;
    printer.stateMessage = "Paused";
    EXPECT_EQ(DescribePrinterStatus(&printer), "Stopped: Paused");

    EXPECT_EQ(MakePrinterMedium("iso_a4_210x297mm", {210, 297}).paperCode, 9);
    // The size decides, not the name: 215.5 x 279.9 is within half a millimetre of Letter's 215.9
    // x 279.4 on each side and still gets code 1.
    EXPECT_EQ(MakePrinterMedium("x", {215.5, 279.9}).paperCode, 1);
    // A size that matches no known paper gets code 0 and keeps its own measures.
    const PrinterMedium own = MakePrinterMedium("custom_100x150mm", {100, 150});
    EXPECT_EQ(own.paperCode, 0);
    EXPECT_EQ(own.size.width, 100);
    EXPECT_EQ(own.size.length, 150);
}

} // namespace
