// The print dialog's state without its window, over a catalogue of printers the test makes.
#include <gtest/gtest.h>

#include <map>

#include "app/operations/core/PrintDialogModel.h"

namespace {

using namespace Zelk::App;

// Checks the print dialog's model over an in-memory catalogue: which printer is chosen, what its
// state and media turn into, and when the user's choices become print options. The model asks the
// catalogue for printers and media, the tests change choices through the reference it hands out,
// and Confirm turns those choices into options or refuses and leaves the options alone. The
// catalogue counts its media reads, which shows when the model went back to it. It is declared
// before the model in each test and can be altered between calls, as the model goes on reading
// from it.
class FakeCatalogue final : public PrinterCatalogue
{
public:
    std::vector<PrinterInfo> printers;
    std::map<std::string, std::vector<PrinterMedium>> media;
    std::map<std::string, size_t> defaults;
    // Counts calls of ListMedia, so a test can tell a real change of printer from a repeated
    // choice.
    int32_t mediaReads = 0;

    std::vector<PrinterInfo> ListPrinters() override { return printers; }
    std::vector<PrinterMedium> ListMedia(const std::string& printer,
                                         std::optional<size_t>& defaultIndex) override
    {
        ++mediaReads;
        // Cleared first, so that a printer without an entry in defaults reports no default instead
        // of the caller's earlier value.
        defaultIndex.reset();
        if (auto found = defaults.find(printer); found != defaults.end())
            defaultIndex = found->second;
        auto found = media.find(printer);
        // An unknown printer has an empty list of media and is not an error.
        return found == media.end() ? std::vector<PrinterMedium>{} : found->second;
    }
};

// Office is in state 3, which the model words as Ready, and Photo in state 5, worded as Stopped.
// Their defaults sit at different indices, 1 and 0, so a default carried over from the other
// printer would show.
FakeCatalogue TwoPrinters()
{
    FakeCatalogue catalogue;
    catalogue.printers = {{"Office", true, 3, "", "Laser", "Hall", "ipp://office"},
                          {"Photo", false, 5, "Paused", "Inkjet", "", "usb://photo"}};
    catalogue.media["Office"] = {MakePrinterMedium("iso_a4_210x297mm", {210, 297}),
                                 MakePrinterMedium("na_letter_8.5x11in", {215.9, 279.4})};
    catalogue.defaults["Office"] = 1;
    catalogue.media["Photo"] = {MakePrinterMedium("custom_100x150mm", {100, 150})};
    catalogue.defaults["Photo"] = 0;
    return catalogue;
}

TEST(PrintDialogModel, PrinterChoiceReadsStateAndMediaOnlyWhenItChanges)
{
    FakeCatalogue catalogue = TwoPrinters();
    PrintDialogModel model(catalogue);
    EXPECT_EQ(model.GetChosenPrinter(), 0);
    EXPECT_EQ(model.GetStatusText(), "Ready");
    // Constructing the model chooses a printer and reads its media once; the later counts build on
    // this 1.
    EXPECT_EQ(catalogue.mediaReads, 1);
    EXPECT_EQ(model.GetSettings().printerName, "Office");
    EXPECT_EQ(model.GetSettings().paperCode, 1) << "the printer's default medium, Letter";
    EXPECT_FALSE(model.IsPrintToFileForced());
    EXPECT_FALSE(model.GetChoices().printToFile);

    // The timer's ticks with the same choice read nothing.
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_FALSE(model.ChoosePrinter(0));
    EXPECT_EQ(catalogue.mediaReads, 1);

    // The stopped printer, whose state changed since the list was made, and its own paper size.
    catalogue.printers[1].stateMessage = "Out of paper";
    EXPECT_TRUE(model.ChoosePrinter(1));
    EXPECT_EQ(catalogue.mediaReads, 2);
    EXPECT_EQ(model.GetStatusText(), "Stopped: Out of paper");
    EXPECT_EQ(model.GetSettings().paperCode, 0);
    // Paper sizes are held in tenths of a millimetre: the 100 mm width of the medium becomes 1000
    // and its 150 mm length 1500.
    EXPECT_EQ(model.GetSettings().paperWidth, 1000);
    EXPECT_EQ(model.GetSettings().paperLength, 1500);
    EXPECT_EQ(model.GetSettings().mediaName, "custom_100x150mm");
    // There are two printers, so index 7 is refused and the earlier choice stays.
    EXPECT_FALSE(model.ChoosePrinter(7));
    EXPECT_EQ(model.GetChosenPrinter(), 1);
}

TEST(PrintDialogModel, NoPrinterPrintsToFile)
{
    FakeCatalogue catalogue;
    PrintDialogModel model(catalogue);
    EXPECT_TRUE(model.GetPrinters().empty());
    // With an empty catalogue there is no index to choose, and -1 says so.
    EXPECT_EQ(model.GetChosenPrinter(), -1);
    EXPECT_EQ(model.GetStatusText(), "Unavailable");
    EXPECT_TRUE(model.IsPrintToFileForced());
    EXPECT_TRUE(model.GetChoices().printToFile);
    // Clearing the choice does not help without a printer: Confirm puts printing to a file back
    // into the options.
    model.GetChoices().printToFile = false;
    ASSERT_TRUE(model.Confirm(4, 1));
    EXPECT_TRUE(model.GetOptions().printToFile);
    // Ranges count pages from 0 and include both ends, so a document of 4 pages gives 0 to 3.
    EXPECT_EQ(model.GetOptions().ranges, (std::vector<PageRange>{{0, 3}}));
}

// The options change only on a confirmed dialog; a range text that gives nothing confirms nothing.
TEST(PrintDialogModel, OptionsKeepTheirValuesUntilConfirmed)
{
    FakeCatalogue catalogue = TwoPrinters();
    PrintDialogModel model(catalogue);
    // A reference into the model, so the edits below, including those after the refused Confirm,
    // reach it without a setter.
    PrintChoices& choices = model.GetChoices();
    choices.printAsBlack = true;
    choices.reversePages = true;
    choices.pageSubset = 2;
    choices.rangeMode = PrintRangeMode::Pages;
    choices.rangeText = u"";
    EXPECT_FALSE(model.Confirm(9, 5));
    // Default options serve as the yardstick for values that a refused Confirm must not have
    // touched.
    const PrintOptions initial;
    EXPECT_EQ(model.GetOptions().ranges, initial.ranges);
    EXPECT_FALSE(model.GetOptions().printAsBlack);
    EXPECT_FALSE(model.GetOptions().reversePages);
    EXPECT_FALSE(model.GetOptions().autoRotateAndCenter);
    EXPECT_FALSE(model.GetOptions().paperByPageSize);

    choices.rangeText = u"2-4,9";
    ASSERT_TRUE(model.Confirm(9, 5));
    // The typed page numbers start at 1 and the stored ones at 0: 2-4 becomes 1 to 3, and 9, the
    // last page of nine, becomes 8 to 8.
    EXPECT_EQ(model.GetOptions().ranges, (std::vector<PageRange>{{1, 3}, {8, 8}}));
    EXPECT_TRUE(model.GetOptions().printAsBlack);
    // Printing as black also reaches the printer settings, where it turns colour off.
    EXPECT_FALSE(model.GetSettings().colour);
    EXPECT_TRUE(model.GetOptions().reversePages);
    EXPECT_EQ(model.GetOptions().pageSubset, 2);
    // This and the paper option below were not set by the test. They are on by default among the
    // choices but off in fresh options, so finding them on proves that Confirm copied them.
    EXPECT_TRUE(model.GetOptions().autoRotateAndCenter);
    EXPECT_TRUE(model.GetOptions().paperByPageSize);
    EXPECT_FALSE(model.GetOptions().printToFile);
}

} // namespace
