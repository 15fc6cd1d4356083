#pragma once

// The RTF writers of copied text: the selection writer lays a copied selection out as a table
// (its text columns as cells, its lines as rows, the cells measured from the runs' text), the
// run-list writer writes runs and paragraph breaks in a row. Both keep each run's font, size and
// colour. The document's text is escaped on the way in, so that no control word or group of the
// document's own reaches the clipboard.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/editing/copy/SelectedRuns.h"

namespace Zelk {

class CPhrase;
class CSymbol;

// One written document's font and colour tables and the selection's ends (borrowed).
struct RtfContext
{
    // Font names in order of first appearance; the index is the font number.
    std::vector<std::u16string> fonts;
    // ARGB colours in order of first appearance; the index plus one is the colour number.
    std::vector<uint32_t> colours;
    const CPhrase* firstRun = nullptr;
    const CPhrase* lastRun = nullptr;
    const CSymbol* startSymbol = nullptr;
    const CSymbol* endSymbol = nullptr;
};

// Appends the document's text as RTF text: "\", "{" and "}" escaped, units above 0x7F as \uN?
// (N the unit as a signed 16-bit number), control characters dropped.
void AppendRtfText(std::u16string& out, std::u16string_view text);

namespace RTF {

// A run of the run-list writer: the run, or with the flag set a paragraph break.
using RunItem = std::pair<const CPhrase*, bool>;

// The run's font display name as the font table writes it: without ";", "{", "}" and "\".
std::u16string FontName(const CPhrase& run);
// The run's fill colour as ARGB with its fill opacity (opaque black without a colour).
uint32_t RunColour(const CPhrase& run);
// Adds the runs' fonts and colours that the context lacks, in order.
void CollectFontsAndColors(RtfContext& context, const std::vector<const CPhrase*>& runs);
// The colour's index compared by red, green and blue; -1 when absent.
int32_t ColorIndex(const RtfContext& context, uint32_t argb);
std::u16string FontTable(const RtfContext& context);
std::u16string ColorTable(const RtfContext& context);
// The RTF group of one run ("\par" with the flag set).
std::u16string PhraseToRtf(const CPhrase& run, const RtfContext& context, bool paragraphBreak);
// The width in twips of the runs' whole texts set on one line, each in the face its font's
// display name matches at its truncated size on a 96 dpi screen. Raises the engine's error 86
// "GetTextExtentPoint ERROR" when a run's face cannot be had.
int32_t GetPhrasesWidth(const std::vector<const CPhrase*>& runs);
// The "\cellx" boundaries of the columns: each the previous one plus 1.1 times the column's
// widest line.
std::u16string CellWidths(const std::vector<SelectedGroup>& groups, int32_t columnCount);
// The selection writer: groups with their columns assigned and sorted top to bottom.
std::u16string SelectionToRtf(RtfContext& context, const std::vector<SelectedGroup>& groups,
                              int32_t columnCount);
// The run-list writer.
std::u16string RunsToRtf(RtfContext& context, const std::vector<RunItem>& items);

} // namespace RTF

} // namespace Zelk
