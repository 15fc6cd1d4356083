/*
 * Keeps the standard paper sizes in millimetres, looks them up by code, size or media name, and
 * works out how large a sheet the preview shows. A paper that a lookup returns can go to SetPaper,
 * which stores it in the settings; GetPaperSizeMM later reads the size back, from the table or
 * from the stored tenths of a millimetre. ComputePreviewPaperSize starts from that size, or from
 * the page's crop box when the paper follows the page. The table is constant, and the lookups
 * return copies of its rows.
 */
#include "app/operations/core/PrintSettings.h"

#include <array>
#include <cmath>
#include <utility>

namespace Zelk::App {

namespace {

constexpr double kInch = 25.4;
// Lets the table state inch papers in inches: In(8.5) is 215.9 mm. It is constexpr because the
// table that calls it is.
constexpr double In(double inches)
{
    return inches * kInch;
}

// The standard paper sizes by code, 1 to 118, as the common paper-size constants give them.
constexpr std::array<PaperInfo, 118> kPapers = {{
    {1, "Letter", {In(8.5), In(11)}, "na_letter_8.5x11in"},
    {2, "Letter Small", {In(8.5), In(11)}, ""},
    {3, "Tabloid", {In(11), In(17)}, "na_ledger_11x17in"},
    {4, "Ledger", {In(17), In(11)}, ""},
    {5, "Legal", {In(8.5), In(14)}, "na_legal_8.5x14in"},
    {6, "Statement", {In(5.5), In(8.5)}, "na_invoice_5.5x8.5in"},
    {7, "Executive", {In(7.25), In(10.5)}, "na_executive_7.25x10.5in"},
    {8, "A3", {297, 420}, "iso_a3_297x420mm"},
    {9, "A4", {210, 297}, "iso_a4_210x297mm"},
    {10, "A4 Small", {210, 297}, ""},
    {11, "A5", {148, 210}, "iso_a5_148x210mm"},
    {12, "B4 (JIS)", {257, 364}, "jis_b4_257x364mm"},
    {13, "B5 (JIS)", {182, 257}, "jis_b5_182x257mm"},
    {14, "Folio", {In(8.5), In(13)}, "na_foolscap_8.5x13in"},
    {15, "Quarto", {215, 275}, ""},
    {16, "10x14", {In(10), In(14)}, "na_10x14_10x14in"},
    {17, "11x17", {In(11), In(17)}, "na_ledger_11x17in"},
    {18, "Note", {In(8.5), In(11)}, ""},
    {19, "Envelope #9", {In(3.875), In(8.875)}, "na_number-9_3.875x8.875in"},
    {20, "Envelope #10", {In(4.125), In(9.5)}, "na_number-10_4.125x9.5in"},
    {21, "Envelope #11", {In(4.5), In(10.375)}, "na_number-11_4.5x10.375in"},
    {22, "Envelope #12", {In(4.75), In(11)}, "na_number-12_4.75x11in"},
    {23, "Envelope #14", {In(5), In(11.5)}, "na_number-14_5x11.5in"},
    {24, "C size sheet", {In(17), In(22)}, "na_c_17x22in"},
    {25, "D size sheet", {In(22), In(34)}, "na_d_22x34in"},
    {26, "E size sheet", {In(34), In(44)}, "na_e_34x44in"},
    {27, "Envelope DL", {110, 220}, "iso_dl_110x220mm"},
    {28, "Envelope C5", {162, 229}, "iso_c5_162x229mm"},
    {29, "Envelope C3", {324, 458}, "iso_c3_324x458mm"},
    {30, "Envelope C4", {229, 324}, "iso_c4_229x324mm"},
    {31, "Envelope C6", {114, 162}, "iso_c6_114x162mm"},
    {32, "Envelope C65", {114, 229}, "iso_c6c5_114x229mm"},
    {33, "Envelope B4", {250, 353}, "iso_b4_250x353mm"},
    {34, "Envelope B5", {176, 250}, "iso_b5_176x250mm"},
    {35, "Envelope B6", {176, 125}, ""},
    {36, "Envelope Italy", {110, 230}, "om_italian_110x230mm"},
    {37, "Envelope Monarch", {In(3.875), In(7.5)}, "na_monarch_3.875x7.5in"},
    {38, "Envelope Personal", {In(3.625), In(6.5)}, "na_personal_3.625x6.5in"},
    {39, "US Std Fanfold", {In(14.875), In(11)}, ""},
    {40, "German Std Fanfold", {In(8.5), In(12)}, "na_fanfold-eur_8.5x12in"},
    {41, "German Legal Fanfold", {In(8.5), In(13)}, "na_foolscap_8.5x13in"},
    {42, "B4 (ISO)", {250, 353}, "iso_b4_250x353mm"},
    {43, "Japanese Postcard", {100, 148}, "jpn_hagaki_100x148mm"},
    {44, "9x11", {In(9), In(11)}, "na_9x11_9x11in"},
    {45, "10x11", {In(10), In(11)}, "na_10x11_10x11in"},
    {46, "15x11", {In(15), In(11)}, ""},
    {47, "Envelope Invite", {220, 220}, "om_invite_220x220mm"},
    {48, "Reserved 48", {0, 0}, ""},
    {49, "Reserved 49", {0, 0}, ""},
    {50, "Letter Extra", {In(9.5), In(12)}, "na_letter-extra_9.5x12in"},
    {51, "Legal Extra", {In(9.5), In(15)}, "na_legal-extra_9.5x15in"},
    {52, "Tabloid Extra", {In(11.69), In(18)}, ""},
    {53, "A4 Extra", {In(9.27), In(12.69)}, "iso_a4-extra_235.5x322.3mm"},
    {54, "Letter Transverse", {In(8.5), In(11)}, ""},
    {55, "A4 Transverse", {210, 297}, ""},
    {56, "Letter Extra Transverse", {In(9.5), In(12)}, ""},
    {57, "SuperA/A4", {227, 356}, ""},
    {58, "SuperB/A3", {305, 487}, ""},
    {59, "Letter Plus", {In(8.5), In(12.69)}, "na_letter-plus_8.5x12.69in"},
    {60, "A4 Plus", {210, 330}, "om_folio_210x330mm"},
    {61, "A5 Transverse", {148, 210}, ""},
    {62, "B5 (JIS) Transverse", {182, 257}, ""},
    {63, "A3 Extra", {322, 445}, "iso_a3-extra_322x445mm"},
    {64, "A5 Extra", {174, 235}, "iso_a5-extra_174x235mm"},
    {65, "B5 (ISO) Extra", {201, 276}, "iso_b5-extra_201x276mm"},
    {66, "A2", {420, 594}, "iso_a2_420x594mm"},
    {67, "A3 Transverse", {297, 420}, ""},
    {68, "A3 Extra Transverse", {322, 445}, ""},
    {69, "Japanese Double Postcard", {200, 148}, ""},
    {70, "A6", {105, 148}, "iso_a6_105x148mm"},
    {71, "Japanese Envelope Kaku #2", {240, 332}, "jpn_kaku2_240x332mm"},
    {72, "Japanese Envelope Kaku #3", {216, 277}, "jpn_kaku3_216x277mm"},
    {73, "Japanese Envelope Chou #3", {120, 235}, "jpn_chou3_120x235mm"},
    {74, "Japanese Envelope Chou #4", {90, 205}, "jpn_chou4_90x205mm"},
    {75, "Letter Rotated", {In(11), In(8.5)}, ""},
    {76, "A3 Rotated", {420, 297}, ""},
    {77, "A4 Rotated", {297, 210}, ""},
    {78, "A5 Rotated", {210, 148}, ""},
    {79, "B4 (JIS) Rotated", {364, 257}, ""},
    {80, "B5 (JIS) Rotated", {257, 182}, ""},
    {81, "Japanese Postcard Rotated", {148, 100}, ""},
    {82, "Double Japanese Postcard Rotated", {148, 200}, "jpn_oufuku_148x200mm"},
    {83, "A6 Rotated", {148, 105}, ""},
    {84, "Japanese Envelope Kaku #2 Rotated", {332, 240}, ""},
    {85, "Japanese Envelope Kaku #3 Rotated", {277, 216}, ""},
    {86, "Japanese Envelope Chou #3 Rotated", {235, 120}, ""},
    {87, "Japanese Envelope Chou #4 Rotated", {205, 90}, ""},
    {88, "B6 (JIS)", {128, 182}, "jis_b6_128x182mm"},
    {89, "B6 (JIS) Rotated", {182, 128}, ""},
    {90, "12x11", {In(12), In(11)}, ""},
    {91, "Japanese Envelope You #4", {105, 235}, "jpn_you4_105x235mm"},
    {92, "Japanese Envelope You #4 Rotated", {235, 105}, ""},
    {93, "PRC 16K", {146, 215}, "prc_16k_146x215mm"},
    {94, "PRC 32K", {97, 151}, "prc_32k_97x151mm"},
    {95, "PRC 32K(Big)", {97, 151}, ""},
    {96, "PRC Envelope #1", {102, 165}, "prc_1_102x165mm"},
    {97, "PRC Envelope #2", {102, 176}, "prc_2_102x176mm"},
    {98, "PRC Envelope #3", {125, 176}, "prc_3_125x176mm"},
    {99, "PRC Envelope #4", {110, 208}, "prc_4_110x208mm"},
    {100, "PRC Envelope #5", {110, 220}, "prc_5_110x220mm"},
    {101, "PRC Envelope #6", {120, 230}, "prc_6_120x230mm"},
    {102, "PRC Envelope #7", {160, 230}, "prc_7_160x230mm"},
    {103, "PRC Envelope #8", {120, 309}, "prc_8_120x309mm"},
    {104, "PRC Envelope #9", {229, 324}, ""},
    {105, "PRC Envelope #10", {324, 458}, "prc_10_324x458mm"},
    {106, "PRC 16K Rotated", {215, 146}, ""},
    {107, "PRC 32K Rotated", {151, 97}, ""},
    {108, "PRC 32K(Big) Rotated", {151, 97}, ""},
    {109, "PRC Envelope #1 Rotated", {165, 102}, ""},
    {110, "PRC Envelope #2 Rotated", {176, 102}, ""},
    {111, "PRC Envelope #3 Rotated", {176, 125}, ""},
    {112, "PRC Envelope #4 Rotated", {208, 110}, ""},
    {113, "PRC Envelope #5 Rotated", {220, 110}, ""},
    {114, "PRC Envelope #6 Rotated", {230, 120}, ""},
    {115, "PRC Envelope #7 Rotated", {230, 160}, ""},
    {116, "PRC Envelope #8 Rotated", {309, 120}, ""},
    {117, "PRC Envelope #9 Rotated", {324, 229}, ""},
    {118, "PRC Envelope #10 Rotated", {458, 324}, ""},
}};

} // namespace

// The row is found by position, not by search: code 9 reads index 8, A4. The table must therefore
// stay in code order without gaps, and the reserved codes 48 and 49 need rows of their own.
std::optional<PaperInfo> FindPaper(int32_t code)
{
    // Checked before the cast, as code 0 less one would turn into a huge unsigned index.
    if (code < PrintSettings::kFirstPaperCode || code > PrintSettings::kLastPaperCode)
        return std::nullopt;
    return kPapers[static_cast<size_t>(code - 1)];
}

// The first row that fits wins, not the nearest, so a wide tolerance can return an earlier, less
// exact paper. 210 x 297 gives code 9, A4, although codes 10 and 55 have the same size; 297 x 210
// gives code 77, A4 Rotated.
std::optional<PaperInfo> FindPaperBySize(const PaperSizeMM& size, double toleranceMM)
{
    for (const PaperInfo& paper : kPapers) {
        // The reserved rows measure 0 x 0 and would otherwise match a size close to zero.
        if (paper.size.width > 0 && std::abs(paper.size.width - size.width) <= toleranceMM &&
            std::abs(paper.size.length - size.length) <= toleranceMM)
            return paper;
    }
    return std::nullopt;
}

// Names are compared exactly, letter case included. Where rows share a name the lowest code wins:
// na_ledger_11x17in gives code 3, Tabloid, rather than 17.
std::optional<PaperInfo> FindPaperByPwgName(std::string_view pwgName)
{
    for (const PaperInfo& paper : kPapers) {
        // Rows without a media name hold an empty string, so an empty query would otherwise match
        // the first of them.
        if (!pwgName.empty() && paper.pwgName == pwgName)
            return paper;
    }
    return std::nullopt;
}

// The code takes precedence: while it is in the table, paperWidth and paperLength are not read. To
// print on a size of its own, paperCode has to lie outside the table too.
PaperSizeMM PrintSettings::GetPaperSizeMM() const
{
    if (std::optional<PaperInfo> paper = FindPaper(paperCode))
        return paper->size;
    return {paperWidth * 0.1, paperLength * 0.1};
}

// Overwrites the media name even when the paper has none, so no name of an earlier paper stays
// behind.
void PrintSettings::SetPaper(const PaperInfo& paper)
{
    paperCode = paper.code;
    // Rounded to the nearest tenth: 3.875 inches are 98.425 mm, stored as 984. A plain cast would
    // lose a tenth wherever the product lands just under a whole number.
    paperWidth = static_cast<int32_t>(std::lround(paper.size.width * 10.0));
    paperLength = static_cast<int32_t>(std::lround(paper.size.length * 10.0));
    mediaName = std::string(paper.pwgName);
}

// Any exchange of the sides comes before the scaling, because scaleX belongs to the final width
// and scaleY to the final height.
PreviewPaperPixels ComputePreviewPaperSize(const PrintSettings& settings, bool paperByPageSize,
                                           const PreviewPageMetrics& page)
{
    const bool landscape = settings.orientation == PrintOrientation::Landscape;
    if (paperByPageSize) {
        double width = page.cropWidth;
        double height = page.cropHeight;
        // 90 and 270 degrees give 1 and 3, odd and so turned; 0 and 180 give even numbers.
        const bool pageTurned = ((page.rotation / 90) % 2) != 0;
        // A 595 x 842 crop box at rotation 90 becomes 842 x 595 in portrait and stays 595 x 842 in
        // landscape.
        if (pageTurned != landscape)
            std::swap(width, height);
        return {width * page.scaleX, height * page.scaleY};
    }
    PaperSizeMM paper = settings.GetPaperSizeMM();
    if (landscape)
        std::swap(paper.width, paper.length);
    // A page unit is the user unit's multiple of 1/72 inch.
    const double mmPerUnit = kInch * (page.userUnit > 0 ? page.userUnit : 1.0) / 72.0;
    // With a user unit of 1 a page unit is about 0.3528 mm, so A4's 210 mm make about 595 units,
    // and as many pixels at scale 1; a user unit of 2 halves that. A user unit of zero or less
    // counts as 1, which keeps the divisor above zero.
    return {paper.width * page.scaleX / mmPerUnit, paper.length * page.scaleY / mmPerUnit};
}

} // namespace Zelk::App
