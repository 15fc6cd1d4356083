/*
 * Lays a selection out as columns and lines and exports it as plain text and RTF. Export merges
 * the horizontal extents of all runs into intervals, sorts these, derives a column for each item
 * from the gaps, and orders each group top to bottom. Only then can it break the groups into
 * lines, since a new line is recognised by a drop in height. The column numbers and the order are
 * stored in the groups themselves, and the RTF writer reads them from there.
 */
#include "engine/editing/copy/SelectedRuns.h"

#include <algorithm>

#include "engine/content/text/Phrase.h"
#include "engine/editing/copy/RtfWriter.h"
#include "engine/objects/geometry/Quadrangle.h"

namespace Zelk {

namespace {

// Columns closer than this are one column.
constexpr float kColumnGap = 0.3f;

// Appends each column's buffer and a tab, emptying the buffers.
void FlushColumns(std::u16string& out, std::vector<std::u16string>& columns)
{
    for (std::u16string& column : columns) {
        out += column;
        out += u'\t';
        column.clear();
    }
}

} // namespace

Rectangle RunPageBox(const CPhrase& run)
{
    return run.MapRect(run.GetBoundingRect()).GetBoundingRect();
}

float RunReferenceY(const CPhrase& run)
{
    return run.MapPoint(run.GetOrigin()).y;
}

float RunLineTolerance(const CPhrase& run)
{
    const Rectangle box = RunPageBox(run);
    // A tenth of the box height: a run 12 units high at y 700 keeps runs down to 698.8 on its
    // line, so one at 699 stays and one at 698 opens a new line.
    return (box.y2 - box.y1) / 10.0f;
}

std::u16string SelectedCharacters(const CPhrase& run, const CPhrase* firstRun, const CSymbol* startSymbol,
                                  const CSymbol* endSymbol)
{
    std::u16string text;
    const int32_t count = run.GetSymbolCount();
    int32_t from = 0;
    // Symbols are matched by address, not by character, so a repeated letter cannot be mistaken
    // for the start. A start symbol that is not in the run leaves the whole run selected from its
    // beginning.
    if (&run == firstRun && startSymbol) {
        for (int32_t index = 0; index < count; ++index)
            if (&run.GetSymbol(index) == startSymbol)
                from = index;
    }
    for (int32_t index = from; index < count; ++index) {
        const CSymbol& symbol = run.GetSymbol(index);
        run.AppendSymbolText(symbol, text);
        // Tested after appending, so the end symbol itself is included. Callers may pass it for
        // every run: where it does not occur, the text goes on to the run's end.
        if (&symbol == endSymbol)
            break;
    }
    return text;
}

// ---- IntervalList ----

void IntervalList::Add(float start, float end)
{
    // Each merge widens the interval, which may then touch one already passed over, so the search
    // starts again. With [0,2] and [5,8] stored, adding [1,6] grows to [0,6] and then [0,8]. The
    // break is needed because erase invalidates the iterator. Stored intervals thus stay apart
    // from each other.
    for (bool merged = true; merged;) {
        merged = false;
        for (auto at = m_intervals.begin(); at != m_intervals.end(); ++at) {
            if (at->start <= end && at->end >= start) {
                start = std::min(start, at->start);
                end = std::max(end, at->end);
                m_intervals.erase(at);
                merged = true;
                break;
            }
        }
    }
    m_intervals.push_back({start, end});
}

void IntervalList::AddRun(const CPhrase& run)
{
    const Rectangle box = RunPageBox(run);
    Add(box.x1, box.x2);
}

void IntervalList::Sort()
{
    std::sort(m_intervals.begin(), m_intervals.end(),
              [](const Interval& a, const Interval& b) { return a.start < b.start; });
}

// Needs the intervals of all items, already sorted. For [10,50], [50.2,80] and [100,140], the gap
// of 0.2 is too small to split, so boxes within [10,80] get column 0, the rest column 1, and the
// result is 2.
int32_t IntervalList::AssignColumns(std::vector<SelectedGroup>& groups) const
{
    if (m_intervals.empty())
        return 1;
    int32_t column = 0;
    float columnStart = m_intervals.front().start;
    float previousEnd = m_intervals.front().end;
    for (size_t at = 1; at < m_intervals.size(); ++at) {
        const Interval& interval = m_intervals[at];
        if (interval.start - previousEnd >= kColumnGap) {
            for (SelectedGroup& group : groups) {
                for (SelectedItem& item : group) {
                    const Rectangle box = RunPageBox(*item.run);
                    if (item.column < 0 && box.x1 >= columnStart && box.x2 <= previousEnd)
                        item.column = column;
                }
            }
            ++column;
            columnStart = interval.start;
        }
        previousEnd = interval.end;
    }
    // No gap follows the last column, so the loop above never assigns it; whatever is still at -1
    // belongs there.
    for (SelectedGroup& group : groups)
        for (SelectedItem& item : group)
            if (item.column < 0)
                item.column = column;
    return column + 1;
}

// ---- Export ----

CopiedText SelectedRuns::Export()
{
    IntervalList intervals;
    for (const SelectedGroup& group : groups)
        for (const SelectedItem& item : group)
            intervals.AddRun(*item.run);
    intervals.Sort();
    const int32_t columnCount = intervals.AssignColumns(groups);
    // Descending y is top to bottom on the page. The sort is stable, so runs at the same height
    // keep their selection order.
    for (SelectedGroup& group : groups)
        std::stable_sort(group.begin(), group.end(), [](const SelectedItem& a, const SelectedItem& b) {
            return RunReferenceY(*a.run) > RunReferenceY(*b.run);
        });

    std::u16string text;
    std::vector<std::u16string> columns(static_cast<size_t>(columnCount));
    for (const SelectedGroup& group : groups) {
        if (group.empty())
            continue;
        float lineY = RunReferenceY(*group.front().run);
        float tolerance = RunLineTolerance(*group.front().run);
        for (const SelectedItem& item : group) {
            const float y = RunReferenceY(*item.run);
            if (y < lineY - tolerance) {
                // Every column is followed by a tab, the last and the empty ones included, so a
                // line always has as many tabs as there are columns.
                FlushColumns(text, columns);
                text += u'\n';
                lineY = y;
                tolerance = RunLineTolerance(*item.run);
            }
            columns[static_cast<size_t>(item.column)] +=
                SelectedCharacters(*item.run, firstRun, startSymbol, endSymbol);
        }
        FlushColumns(text, columns);
    }

    RtfContext context;
    context.firstRun = firstRun;
    context.lastRun = lastRun;
    context.startSymbol = startSymbol;
    context.endSymbol = endSymbol;
    CopiedText copied;
    copied.text = CUString(std::move(text));
    copied.rtf = CUString(RTF::SelectionToRtf(context, groups, columnCount));
    return copied;
}

} // namespace Zelk
