/*
 * Turns copied runs into RTF text. SelectionToRtf and RunsToRtf first collect the fonts and
 * colours of their runs into the RtfContext, then write both tables, then one group per run
 * through PhraseToRtf, which refers to the tables by index. Collecting has to come first, since
 * the tables and the indices are both read from the context. The selection writer also measures
 * the runs for its cell boundaries and gathers each line's groups in one buffer per column until
 * the line ends.
 */
#include "engine/editing/copy/RtfWriter.h"

#include <cmath>
#include <string>

#include "engine/content/colour/Color.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/Symbol.h"
#include "engine/editing/copy/TextMeasurer.h"
#include "engine/fonts/resources/Font_Resource.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk {

namespace {

constexpr int32_t kTwipsPerInch = 1440;
// Where the platform's text measuring reported its failure; kept so that the error reads the same.
constexpr int32_t kMeasureErrorCode = 86;
constexpr int32_t kMeasureErrorLine = 412;
// A face name the font description could hold.
constexpr size_t kMostFaceName = 31;

// std::to_string yields only digits and a minus sign for an integer, so widening it char by char
// is exact.
void AppendNumber(std::u16string& out, int64_t value)
{
    for (char c : std::to_string(value))
        out += static_cast<char16_t>(c);
}

// Empty for a run without a font; the font table and the measuring then treat the empty name like
// any other.
std::string DisplayName(const CPhrase& run)
{
    const auto& font = run.GetTextState().GetFont().GetFont();
    return font ? std::string(font->GetDisplayName().View()) : std::string();
}

// The font size that the group and the measuring use: the page-space size, truncated.
int32_t TruncatedSize(const CPhrase& run)
{
    const float size = run.GetScaledFontSize();
    // 11.9 gives 11. A size that is not finite or reaches a million gives 0, because converting a
    // float outside the range of int32_t is undefined behaviour.
    return std::isfinite(size) && std::fabs(size) < 1.0e6f ? static_cast<int32_t>(size) : 0;
}

// The text the group of a run holds: the selection's part of its first and last run, the whole
// text of any other.
std::u16string GroupText(const CPhrase& run, const RtfContext& context)
{
    // Tested before the last run, so that a selection inside a single run is cut at both ends:
    // this call passes the start symbol as well as the end symbol.
    if (&run == context.firstRun)
        return SelectedCharacters(run, context.firstRun, context.startSymbol, context.endSymbol);
    if (&run == context.lastRun)
        return SelectedCharacters(run, nullptr, nullptr, context.endSymbol);
    return std::u16string(run.GetText().View());
}

int32_t FontIndex(const RtfContext& context, const std::u16string& name)
{
    for (size_t index = 0; index < context.fonts.size(); ++index)
        if (context.fonts[index] == name)
            return static_cast<int32_t>(index);
    return -1;
}

// Writes a row: each column's buffer as a cell (emptied), then \row before the last brace.
void WriteRow(std::u16string& out, std::vector<std::u16string>& cells)
{
    // The buffers keep their places in the vector and are only emptied, so the next line can fill
    // them again. An empty column still gets a cell, which keeps later cells under their own
    // boundaries.
    for (std::u16string& cell : cells) {
        if (cell.empty()) {
            out += u"{\\cell}";
        } else {
            out += u'{';
            out += cell;
            out += u"\\cell}";
            cell.clear();
        }
    }
    // The last character is the closing brace of the last cell, so a row whose second and last
    // column is empty ends in "{\cell\row}".
    if (!out.empty())
        out.insert(out.size() - 1, u"\\row");
}

std::vector<const CPhrase*> AllRuns(const std::vector<SelectedGroup>& groups)
{
    std::vector<const CPhrase*> runs;
    for (const SelectedGroup& group : groups)
        for (const SelectedItem& item : group)
            runs.push_back(item.run);
    return runs;
}

} // namespace

void AppendRtfText(std::u16string& out, std::u16string_view text)
{
    for (char16_t c : text) {
        if (c < 0x20 || c == 0x7F)
            continue;
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += u'\\';
            out += c;
        } else if (c > 0x7F) {
            out += u"\\u";
            // The cast makes units from 0x8000 up negative: 0x20AC is written as 8364, 0xF020 as
            // -4064. A character beyond 0xFFFF becomes two such numbers, one for each surrogate.
            // The "?" is what a reader without Unicode support shows instead.
            AppendNumber(out, static_cast<int16_t>(c));
            out += u'?';
        } else {
            out += c;
        }
    }
}

namespace RTF {

// A semicolon ends a font table entry, and braces or a backslash would be read as RTF syntax.
// Collecting and PhraseToRtf both take the name from here, so their lookups agree; fonts whose
// filtered names are equal share one entry.
std::u16string FontName(const CPhrase& run)
{
    const CUString name = CUString::FromUtf8(DisplayName(run));
    std::u16string kept;
    for (char16_t c : name.View())
        if (c != u';' && c != u'{' && c != u'}' && c != u'\\')
            kept += c;
    return kept;
}

uint32_t RunColour(const CPhrase& run)
{
    const GraphicsState& state = run.GetPaintState();
    return state.fillColor ? state.fillColor->ToARGB(state.fillAlpha) : 0xFF000000u;
}

int32_t ColorIndex(const RtfContext& context, uint32_t argb)
{
    // The mask drops the alpha byte, so 0x80FF0000 and 0xFFFF0000 are the same entry; the colour
    // table has no place for opacity.
    for (size_t index = 0; index < context.colours.size(); ++index)
        if ((context.colours[index] & 0xFFFFFFu) == (argb & 0xFFFFFFu))
            return static_cast<int32_t>(index);
    return -1;
}

void CollectFontsAndColors(RtfContext& context, const std::vector<const CPhrase*>& runs)
{
    for (const CPhrase* run : runs) {
        std::u16string name = FontName(*run);
        if (FontIndex(context, name) < 0)
            context.fonts.push_back(std::move(name));
        const uint32_t colour = RunColour(*run);
        if (ColorIndex(context, colour) < 0)
            context.colours.push_back(colour);
    }
}

std::u16string FontTable(const RtfContext& context)
{
    std::u16string out = u"{\\fonttbl";
    for (size_t index = 0; index < context.fonts.size(); ++index) {
        out += u"{\\f";
        AppendNumber(out, static_cast<int64_t>(index));
        out += u' ';
        AppendRtfText(out, context.fonts[index]);
        out += u";}";
    }
    out += u'}';
    return out;
}

std::u16string ColorTable(const RtfContext& context)
{
    // The semicolon right after \colortbl is the empty entry 0, the reader's default colour. The
    // collected colours therefore start at number 1.
    std::u16string out = u"{\\colortbl;";
    for (uint32_t colour : context.colours) {
        out += u"\\red";
        AppendNumber(out, (colour >> 16) & 0xFF);
        out += u"\\green";
        AppendNumber(out, (colour >> 8) & 0xFF);
        out += u"\\blue";
        AppendNumber(out, colour & 0xFF);
        out += u';';
    }
    out += u'}';
    return out;
}

std::u16string PhraseToRtf(const CPhrase& run, const RtfContext& context, bool paragraphBreak)
{
    if (paragraphBreak)
        return u"\\par";
    // The run must have been collected into the context before: an unknown font would be written
    // as \f-1, and an unknown colour as \cf0, the default.
    std::u16string out = u"{\\f";
    AppendNumber(out, FontIndex(context, FontName(run)));
    out += u"\\fs";
    // \fs counts half points: a size of 12.7 is truncated to 12 and written as \fs24.
    AppendNumber(out, static_cast<int64_t>(TruncatedSize(run)) * 2);
    out += u"\\cf";
    AppendNumber(out, ColorIndex(context, RunColour(run)) + 1);
    // This space ends the \cf control word and is not part of the text; without it, a text
    // starting with a digit would run into the colour number.
    out += u' ';
    AppendRtfText(out, GroupText(run, context));
    out += u'}';
    return out;
}

int32_t GetPhrasesWidth(const std::vector<const CPhrase*>& runs)
{
    double pixels = 0.0;
    for (const CPhrase* run : runs) {
        // Measuring asks for the unfiltered display name, unlike the font table, and cuts it to 31
        // bytes.
        std::string face = DisplayName(*run);
        if (face.size() > kMostFaceName)
            face.resize(kMostFaceName);
        const std::optional<double> width =
            TextMeasurer::Shared().MeasurePixels(face, TruncatedSize(*run), run->GetText().View());
        // One unmeasurable run ends the whole export: nothing here or in SelectedRuns::Export
        // catches the exception, so no plain text is returned either.
        if (!width)
            throw CZelk_Exception(kMeasureErrorCode,
                                  MakeExceptionMessage(kMeasureErrorCode, "RTF", "Zelk::RTF::GetPhrasesWidth",
                                                       kMeasureErrorLine, "GetTextExtentPoint ERROR"));
        pixels += *width;
    }
    // Pixels are summed as doubles and truncated once, so fractions do not get lost run by run. 48
    // pixels are half an inch at 96 dpi and give 720 twips.
    return static_cast<int32_t>(pixels / TextMeasurer::kScreenDpi * kTwipsPerInch);
}

std::u16string CellWidths(const std::vector<SelectedGroup>& groups, int32_t columnCount)
{
    std::u16string out;
    int32_t boundary = 0;
    for (int32_t column = 0; column < columnCount; ++column) {
        int32_t widest = 0;
        for (const SelectedGroup& group : groups) {
            std::vector<const CPhrase*> line;
            float lineY = 0.0f;
            float tolerance = 0.0f;
            for (const SelectedItem& item : group) {
                if (item.column != column)
                    continue;
                const float y = RunReferenceY(*item.run);
                // Page heights grow upwards, so a lower line has a smaller y. This relies on each
                // group being sorted top to bottom. The line is tracked for this column alone, and
                // its finished width is compared before the next one starts.
                if (line.empty() || y < lineY - tolerance) {
                    if (!line.empty())
                        widest = std::max(widest, GetPhrasesWidth(line));
                    line.clear();
                    lineY = y;
                    tolerance = RunLineTolerance(*item.run);
                }
                line.push_back(item.run);
            }
            if (!line.empty())
                widest = std::max(widest, GetPhrasesWidth(line));
        }
        // Boundaries are right edges counted from the table's left, hence the running sum: widest
        // lines of 1000 and 2000 twips give \cellx1100 and \cellx3300. A column without runs
        // repeats the previous boundary.
        boundary += static_cast<int32_t>(static_cast<float>(widest) * 1.1f);
        out += u"\\cellx";
        AppendNumber(out, boundary);
    }
    return out;
}

std::u16string SelectionToRtf(RtfContext& context, const std::vector<SelectedGroup>& groups,
                              int32_t columnCount)
{
    CollectFontsAndColors(context, AllRuns(groups));
    // Computed once, because every line shares the same column boundaries.
    const std::u16string rowDefinition = u"\\trowd\\trautofit1" + CellWidths(groups, columnCount);
    std::u16string out = u"{\\rtf1\\par\\intbl" + FontTable(context) + ColorTable(context) + rowDefinition;
    // At least one cell, so that WriteRow always finds a closing brace to put \row before.
    std::vector<std::u16string> cells(static_cast<size_t>(std::max(columnCount, 1)));
    for (const SelectedGroup& group : groups) {
        if (group.empty())
            continue;
        float lineY = RunReferenceY(*group.front().run);
        float tolerance = RunLineTolerance(*group.front().run);
        for (const SelectedItem& item : group) {
            const float y = RunReferenceY(*item.run);
            // The line is complete once a run drops below the tolerance, so its cells are written
            // before this run is added to them.
            if (y < lineY - tolerance) {
                WriteRow(out, cells);
                out += rowDefinition;
                lineY = y;
                tolerance = RunLineTolerance(*item.run);
            }
            // The column must already be assigned: the initial -1 would become a huge index here.
            cells[static_cast<size_t>(item.column)] += PhraseToRtf(*item.run, context, false);
        }
        WriteRow(out, cells);
    }
    out += u'}';
    return out;
}

std::u16string RunsToRtf(RtfContext& context, const std::vector<RunItem>& items)
{
    std::vector<const CPhrase*> runs;
    // The runs of paragraph breaks are collected too, and they are dereferenced again below, so a
    // break item also needs a valid run.
    for (const RunItem& item : items)
        runs.push_back(item.first);
    CollectFontsAndColors(context, runs);
    std::u16string out = u"{\\rtf" + FontTable(context) + ColorTable(context);
    for (const RunItem& item : items)
        out += PhraseToRtf(*item.first, context, item.second);
    out += u'}';
    return out;
}

} // namespace RTF

} // namespace Zelk
