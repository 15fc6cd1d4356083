/*
 * Keeps the print dialog's choices in step with the printers of the catalogue. Choosing a printer
 * refreshes its entry and its media and moves the paper to its default medium; Confirm is the
 * point where the open dialog's choices become the options a job reads. The paper and printer
 * settings, in contrast, change at once.
 */
#include "app/operations/core/PrintDialogModel.h"

#include <cmath>

namespace Zelk::App {

PrintDialogModel::PrintDialogModel(PrinterCatalogue& catalogue)
    : m_catalogue(catalogue), m_printers(catalogue.ListPrinters())
{
    m_choices.printToFile = m_printers.empty();
    if (!m_printers.empty())
        ChoosePrinter(0);
}

bool PrintDialogModel::ChoosePrinter(int32_t index)
{
    // Choosing the same printer again is refused, which also keeps a paper picked since then from
    // being reset to the default medium.
    if (index < 0 || index >= static_cast<int32_t>(m_printers.size()) || index == m_chosen)
        return false;
    m_chosen = index;
    PrinterInfo& printer = m_printers[static_cast<size_t>(index)];
    m_settings.printerName = printer.name;
    // The state as the scheduler has it now, not as it was when the list was made.
    for (PrinterInfo& fresh : m_catalogue.ListPrinters()) {
        // A printer that has gone from the fresh list keeps its old entry, so the indexes of the
        // list stay valid.
        if (fresh.name == printer.name)
            printer = std::move(fresh);
    }
    std::optional<size_t> defaultMedium;
    m_media = m_catalogue.ListMedia(printer.name, defaultMedium);
    if (defaultMedium)
        ChooseMedium(*defaultMedium);
    return true;
}

std::string PrintDialogModel::GetStatusText() const
{
    return DescribePrinterStatus(m_chosen >= 0 ? &m_printers[static_cast<size_t>(m_chosen)] : nullptr);
}

void PrintDialogModel::ChooseMedium(size_t index)
{
    if (index >= m_media.size())
        return;
    const PrinterMedium& medium = m_media[index];
    if (std::optional<PaperInfo> paper = FindPaper(medium.paperCode)) {
        m_settings.SetPaper(*paper);
    } else {
        m_settings.paperCode = 0;
        // A size outside the paper table is kept in tenths with code 0: a width of 215.9 becomes
        // 2159.
        m_settings.paperWidth = static_cast<int32_t>(std::lround(medium.size.width * 10.0));
        m_settings.paperLength = static_cast<int32_t>(std::lround(medium.size.length * 10.0));
    }
    m_settings.mediaName = medium.name;
}

bool PrintDialogModel::Confirm(int32_t pageCount, int32_t currentPage)
{
    std::vector<PageRange> ranges;
    if (!CollectPageRanges(m_choices.rangeMode, m_choices.rangeText, pageCount, currentPage, ranges))
        return false;
    m_options.ranges = std::move(ranges);
    // The forced state is added here, so clearing the choice has no effect while there is no
    // printer.
    m_options.printToFile = m_choices.printToFile || IsPrintToFileForced();
    m_options.printAsBlack = m_choices.printAsBlack;
    m_options.pageSubset = m_choices.pageSubset;
    m_options.reversePages = m_choices.reversePages;
    m_options.autoRotateAndCenter = m_choices.autoRotateAndCenter;
    m_options.paperByPageSize = m_choices.paperByPageSize;
    m_settings.colour = !m_choices.printAsBlack;
    return true;
}

} // namespace Zelk::App
