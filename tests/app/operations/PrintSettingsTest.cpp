// The print dialog's paper: the standard paper table and the preview's sheet size in pixels.
#include <gtest/gtest.h>

#include "app/operations/core/PrintSettings.h"

namespace {

using namespace Zelk::App;

// An inch is 25.4 mm or 72 points, so a point is about 0.353 mm.
constexpr double kMMPerPoint = 25.4 / 72.0;
// Pixels per point: 72 points become 96 pixels.
constexpr double kScale = 4.0 / 3.0;

// Goes through points: 210 mm is about 595.28 points, which gives about 793.70 pixels. The result
// is not rounded, since the sizes are compared to 1e-6.
double PixelsOfMM(double mm)
{
    return mm / kMMPerPoint * kScale;
}

// One call of ComputePreviewPaperSize: the dialog's settings, the page's rotation and the sheet
// expected in pixels.
struct PaperCase
{
    const char* name;
    int32_t paperCode;
    int32_t paperWidth; // tenths of a millimetre
    int32_t paperLength;
    PrintOrientation orientation;
    // When true the sheet follows the 595 by 842 page and not the paper code.
    bool paperByPageSize;
    // In degrees; it changes the expected sheet only in the rows that go by page size.
    int32_t rotation;
    double expectedWidth;
    double expectedHeight;
};

TEST(PreviewPaperSize, FollowsPaperOrientationAndPage)
{
    // Landscape swaps the sides, and by page size a quarter turn swaps them too, so landscape with
    // 90 degrees is back at 595 by 842. Codes 48 and 49 give an empty sheet even with a size set,
    // while 200 and 0 take the size given: 1000 by 1500 tenths is 100 by 150 mm.
    const PaperCase cases[] = {
        {"A4 portrait", 9, 0, 0, PrintOrientation::Portrait, false, 0, PixelsOfMM(210), PixelsOfMM(297)},
        {"A4 landscape", 9, 0, 0, PrintOrientation::Landscape, false, 0, PixelsOfMM(297), PixelsOfMM(210)},
        {"A4 landscape, turned page", 9, 0, 0, PrintOrientation::Landscape, false, 90, PixelsOfMM(297),
         PixelsOfMM(210)},
        {"Letter", 1, 0, 0, PrintOrientation::Portrait, false, 0, PixelsOfMM(215.9), PixelsOfMM(279.4)},
        {"reserved 48", 48, 2100, 2970, PrintOrientation::Portrait, false, 0, 0, 0},
        {"reserved 49", 49, 2100, 2970, PrintOrientation::Landscape, false, 0, 0, 0},
        {"own size", 200, 1000, 1500, PrintOrientation::Portrait, false, 0, PixelsOfMM(100), PixelsOfMM(150)},
        {"own size, code 0", 0, 1000, 1500, PrintOrientation::Landscape, false, 0, PixelsOfMM(150),
         PixelsOfMM(100)},
        {"by page, portrait", 9, 0, 0, PrintOrientation::Portrait, true, 0, 595 * kScale, 842 * kScale},
        {"by page, portrait, turned", 9, 0, 0, PrintOrientation::Portrait, true, 90, 842 * kScale,
         595 * kScale},
        {"by page, portrait, turned 270", 9, 0, 0, PrintOrientation::Portrait, true, 270, 842 * kScale,
         595 * kScale},
        {"by page, portrait, upside down", 9, 0, 0, PrintOrientation::Portrait, true, 180, 595 * kScale,
         842 * kScale},
        {"by page, landscape, turned", 9, 0, 0, PrintOrientation::Landscape, true, 90, 595 * kScale,
         842 * kScale},
        {"by page, landscape", 9, 0, 0, PrintOrientation::Landscape, true, 0, 842 * kScale, 595 * kScale},
    };
    for (const PaperCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrintSettings settings;
        settings.paperCode = c.paperCode;
        settings.paperWidth = c.paperWidth;
        settings.paperLength = c.paperLength;
        settings.orientation = c.orientation;
        // The page is the same in each case but for its rotation: user unit 1, with 4/3 pixels per
        // unit both ways.
        const PreviewPageMetrics page{595, 842, c.rotation, 1.0, kScale, kScale};
        const PreviewPaperPixels size = ComputePreviewPaperSize(settings, c.paperByPageSize, page);
        EXPECT_NEAR(size.width, c.expectedWidth, 1e-6);
        EXPECT_NEAR(size.height, c.expectedHeight, 1e-6);
    }
}

// A page of user unit 2 has units twice as large, drawn at twice the pixels per unit: the sheet
// keeps its size on screen.
TEST(PreviewPaperSize, UserUnitKeepsThePaperSize)
{
    PrintSettings settings; // A4
    // 297.5 by 421 units of 2 points are again 595 by 842 points. The pixels per unit double as
    // well, so the unit must be divided out or the A4 sheet would come out twice as large.
    const PreviewPaperPixels size =
        ComputePreviewPaperSize(settings, false, {297.5, 421, 0, 2.0, 2 * kScale, 2 * kScale});
    EXPECT_NEAR(size.width, PixelsOfMM(210), 1e-6);
    EXPECT_NEAR(size.height, PixelsOfMM(297), 1e-6);
}

TEST(PaperTable, CodesSizesAndMediaNames)
{
    // Sizes are in millimetres; an empty pwg marks a code that has no media name.
    struct Entry
    {
        int32_t code;
        double width;
        double length;
        const char* pwg;
    };
    const Entry entries[] = {
        {1, 215.9, 279.4, "na_letter_8.5x11in"},
        {5, 215.9, 355.6, "na_legal_8.5x14in"},
        {8, 297, 420, "iso_a3_297x420mm"},
        {9, 210, 297, "iso_a4_210x297mm"},
        {11, 148, 210, "iso_a5_148x210mm"},
        {48, 0, 0, ""},
        {49, 0, 0, ""},
        {70, 105, 148, "iso_a6_105x148mm"},
        {118, 458, 324, ""},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.code);
        const std::optional<PaperInfo> paper = FindPaper(entry.code);
        // Reserved codes 48 and 49 are found too, with a size of zero, so a hit alone does not
        // mean usable paper.
        ASSERT_TRUE(paper.has_value());
        EXPECT_EQ(paper->code, entry.code);
        EXPECT_NEAR(paper->size.width, entry.width, 1e-9);
        EXPECT_NEAR(paper->size.length, entry.length, 1e-9);
        EXPECT_EQ(paper->pwgName, entry.pwg);
        // The name must lead back to paper of the same width; empty names are left out because
        // looking one up finds nothing.
        if (!paper->pwgName.empty()) {
            EXPECT_EQ(FindPaperByPwgName(paper->pwgName)->size.width, paper->size.width);
        }
    }
    // The codes run from 1 to 118 without a gap, and each entry carries its own code; 0 and 119
    // lie just outside.
    for (int32_t code = 1; code <= 118; ++code)
        EXPECT_EQ(FindPaper(code)->code, code);
    EXPECT_FALSE(FindPaper(0).has_value());
    EXPECT_FALSE(FindPaper(119).has_value());
    EXPECT_FALSE(FindPaperByPwgName("").has_value());
}

TEST(PaperTable, SizeMatchesWithinAMillimetre)
{
    // The sides are off by 0.9 and 0.8 mm, still A4; below, a width of 211.5 is off by 1.5 mm and
    // matches nothing.
    EXPECT_EQ(FindPaperBySize({210.9, 296.2})->code, 9);
    EXPECT_EQ(FindPaperBySize({215.9, 279.4})->code, 1);
    EXPECT_EQ(FindPaperBySize({148, 210})->code, 11);
    EXPECT_FALSE(FindPaperBySize({211.5, 297}).has_value());
    EXPECT_FALSE(FindPaperBySize({0, 0}).has_value()); // the reserved codes are no paper
    EXPECT_FALSE(FindPaperBySize({100, 150}).has_value());

    PrintSettings settings;
    // Choosing a paper fills in code, size and media name together; the size turns from
    // millimetres into tenths, 148 into 1480.
    settings.SetPaper(*FindPaper(11));
    EXPECT_EQ(settings.paperCode, 11);
    EXPECT_EQ(settings.paperWidth, 1480);
    EXPECT_EQ(settings.paperLength, 2100);
    EXPECT_EQ(settings.mediaName, "iso_a5_148x210mm");
}

} // namespace
