#pragma once

// PrintSettings: what the print dialog hands to printing in place of a driver's device mode: the
// printer, the paper (a standard paper code, or a size of its own), orientation, colour, quality,
// copies and collation. The standard paper table and the preview's paper size in pixels go with
// it. Window-free.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Zelk::App {

struct PaperSizeMM
{
    double width = 0.0;
    double length = 0.0;
};

// One entry of the standard paper table: the paper code, its name, its size in millimetres and its
// PWG self-describing media name (empty where none exists).
struct PaperInfo
{
    int32_t code = 0;
    std::string_view name;
    PaperSizeMM size;
    std::string_view pwgName;
};

enum class PrintOrientation : int32_t
{
    Portrait = 1,
    Landscape = 2,
};

enum class PrintQuality : int32_t
{
    Normal = 0,
    Draft = 1,
};

struct PrintSettings
{
    static constexpr int32_t kPaperLetter = 1;
    static constexpr int32_t kPaperA4 = 9;
    // The codes of the standard table run from 1 to 118; any other code (0 among them) means the
    // paper's own width and length.
    static constexpr int32_t kFirstPaperCode = 1;
    static constexpr int32_t kLastPaperCode = 118;

    std::string printerName;
    int32_t paperCode = kPaperA4;
    // Tenths of a millimetre; what a code outside the table is printed on.
    int32_t paperWidth = 2100;
    int32_t paperLength = 2970;
    std::string mediaName = "iso_a4_210x297mm";
    PrintOrientation orientation = PrintOrientation::Portrait;
    bool colour = true;
    PrintQuality quality = PrintQuality::Normal;
    int32_t copies = 1;
    bool collate = true;

    // The paper in millimetres, as the code or the own size gives it, unturned.
    PaperSizeMM GetPaperSizeMM() const;
    // Chooses a table paper: code, size and media name together.
    void SetPaper(const PaperInfo& paper);
};

// The standard paper of a code from 1 to 118 (the reserved 48 and 49 have size 0 x 0); none for
// other codes.
std::optional<PaperInfo> FindPaper(int32_t code);
// The table paper of a size within the tolerance (either way round counts only as given): the
// first in code order; none when no paper is that close.
std::optional<PaperInfo> FindPaperBySize(const PaperSizeMM& size, double toleranceMM = 1.0);
// The table paper of a PWG media name; none when unknown.
std::optional<PaperInfo> FindPaperByPwgName(std::string_view pwgName);

// What the preview knows of the page it shows, to size the sheet: its crop box in page units, its
// rotation in degrees, its user unit, and the device pixels per page unit it is drawn at.
struct PreviewPageMetrics
{
    double cropWidth = 0.0;
    double cropHeight = 0.0;
    int32_t rotation = 0;
    double userUnit = 1.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
};

// The sheet of the preview in pixels. With paper by page size: the page's crop box, exchanged when
// exactly one of (the page is turned a quarter or three quarters, the orientation is landscape)
// holds. Otherwise the paper of the settings, exchanged in landscape, each side converted from
// millimetres to page units (25.4 x user unit / 72 mm each), then to pixels.
struct PreviewPaperPixels
{
    double width = 0.0;
    double height = 0.0;
};
PreviewPaperPixels ComputePreviewPaperSize(const PrintSettings& settings, bool paperByPageSize,
                                           const PreviewPageMetrics& page);

} // namespace Zelk::App
