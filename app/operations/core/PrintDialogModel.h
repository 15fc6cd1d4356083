#pragma once

// PrintDialogModel: the print dialog's state without its window. The printers of the catalogue and
// the chosen one with its status and media (read again only when the choice changes), the paper
// and orientation as PrintSettings, "Print to File" forced on while there is no printer, and the
// options the printing reads, which change only on a confirmed dialog.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/operations/core/PrintRanges.h"
#include "app/operations/core/PrinterCatalogue.h"

namespace Zelk::App {

// What the printing reads after the dialog: as confirmed by the last OK, else the initial values.
struct PrintOptions
{
    bool printToFile = false;
    bool printAsBlack = false;
    std::vector<PageRange> ranges;
    // 0 all pages in range, 1 odd pages only, 2 even pages only.
    int32_t pageSubset = 0;
    bool reversePages = false;
    bool autoRotateAndCenter = false;
    bool paperByPageSize = false;
};

// The choices on the dialog while it is open.
struct PrintChoices
{
    bool printToFile = false;
    bool printAsBlack = false;
    PrintRangeMode rangeMode = PrintRangeMode::All;
    std::u16string rangeText;
    int32_t pageSubset = 0;
    bool reversePages = false;
    bool autoRotateAndCenter = true;
    bool paperByPageSize = true;
};

class PrintDialogModel
{
public:
    // The catalogue is borrowed; the printers are listed once, the default one chosen.
    explicit PrintDialogModel(PrinterCatalogue& catalogue);

    const std::vector<PrinterInfo>& GetPrinters() const { return m_printers; }
    // -1 without printers.
    int32_t GetChosenPrinter() const { return m_chosen; }
    // Reads the printer's state and media again when the choice differs from the last one read;
    // true when it did. The paper becomes the printer's default medium.
    bool ChoosePrinter(int32_t index);
    std::string GetStatusText() const;
    const std::vector<PrinterMedium>& GetMedia() const { return m_media; }
    // Without a printer "Print to File" is ticked and cannot be cleared.
    bool IsPrintToFileForced() const { return m_printers.empty(); }

    PrintSettings& GetSettings() { return m_settings; }
    const PrintSettings& GetSettings() const { return m_settings; }
    // A medium of the list: its table paper, or its own size (code 0).
    void ChooseMedium(size_t index);

    PrintChoices& GetChoices() { return m_choices; }
    const PrintChoices& GetChoices() const { return m_choices; }

    // OK: the ranges of the choices for the document; false, with nothing stored, when they give
    // none (the dialog stays open). Otherwise the choices become the options.
    bool Confirm(int32_t pageCount, int32_t currentPage);
    const PrintOptions& GetOptions() const { return m_options; }

private:
    PrinterCatalogue& m_catalogue;
    std::vector<PrinterInfo> m_printers;
    int32_t m_chosen = -1;
    std::vector<PrinterMedium> m_media;
    PrintSettings m_settings;
    PrintChoices m_choices;
    PrintOptions m_options;
};

} // namespace Zelk::App
