#pragma once

// SelectedRuns: the runs of a text selection grouped by page, as the caret gathers them for a
// copy, and their export as plain text and RTF laid out as on the page: runs ordered top to
// bottom, broken into lines where the baseline drops, and put into the columns that the
// horizontal extents of all selected runs leave between them. IntervalList finds those columns.
// The runs and symbols are borrowed from the document's pages.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class CPhrase;
class CSymbol;

struct SelectedItem
{
    CPhrase* run = nullptr;
    // -1 until the columns are assigned.
    int32_t column = -1;
};
using SelectedGroup = std::vector<SelectedItem>;

struct CopiedText
{
    CUString text;
    CUString rtf;
};

// The page-space box of a run (its upright box turned, mirrored and sheared as the run is, then
// bounded) and the page-space height of its origin.
Rectangle RunPageBox(const CPhrase& run);
float RunReferenceY(const CPhrase& run);
// The line a run opens tolerates runs this far below its reference height.
float RunLineTolerance(const CPhrase& run);
// The run's characters that the selection takes: from the start symbol on when the run is the
// first run, and never past the end symbol.
std::u16string SelectedCharacters(const CPhrase& run, const CPhrase* firstRun, const CSymbol* startSymbol,
                                  const CSymbol* endSymbol);

class IntervalList
{
public:
    struct Interval
    {
        float start;
        float end;
    };

    // Merges the interval with every one it overlaps or touches.
    void Add(float start, float end);
    // The left and right of the run's page-space box.
    void AddRun(const CPhrase& run);
    // By ascending start.
    void Sort();
    // Gives every item the column its box lies in, columns split where the sorted intervals leave
    // a gap of 0.3 or more; the number of columns (1 for none).
    int32_t AssignColumns(std::vector<SelectedGroup>& groups) const;
    const std::vector<Interval>& GetIntervals() const { return m_intervals; }

private:
    std::vector<Interval> m_intervals;
};

struct SelectedRuns
{
    // The runs in selection order, a group per page (and per selected range).
    std::vector<SelectedGroup> groups;
    CPhrase* firstRun = nullptr;
    CPhrase* lastRun = nullptr;
    // The first and the last selected symbol (both taken).
    const CSymbol* startSymbol = nullptr;
    const CSymbol* endSymbol = nullptr;

    // Assigns the columns, orders each group top to bottom and writes both renderings.
    CopiedText Export();
};

} // namespace Zelk
