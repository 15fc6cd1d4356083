// The caret's copies of selected text: laid out as on the page, or as the text flows.
#include "engine/content/text/Phrase.h"
#include "engine/editing/caret/Caret.h"
#include "engine/editing/copy/RtfWriter.h"
#include "engine/editing/copy/SelectedRuns.h"
#include "engine/editing/text/SymbolRef.h"

namespace Zelk {

namespace {

using TextRange = CCaret::TextRange;

// Each range with its start before its end.
std::vector<TextRange> Ordered(const std::vector<TextRange>& ranges)
{
    std::vector<TextRange> ordered;
    for (const auto& [a, b] : ranges)
        ordered.emplace_back(a < b ? TextRange{a, b} : TextRange{b, a});
    return ordered;
}

// The symbol at the position (the trailing space on a trailing slot); the run's list access
// raises ZelkListException for an index outside it.
const CSymbol& SymbolAt(const TextIterator& at)
{
    const SymbolRef& symbol = at.GetSymbol();
    return symbol.GetPhrase()->GetSymbol(symbol.GetIndex());
}

// The first and the last selected symbol of the ranges, with their runs.
void SelectionEnds(const std::vector<TextRange>& ranges, CPhrase*& firstRun, const CSymbol*& startSymbol,
                   CPhrase*& lastRun, const CSymbol*& endSymbol)
{
    const TextIterator& start = ranges.front().first;
    firstRun = start.GetSymbol().GetPhrase();
    startSymbol = &SymbolAt(start);
    const TextIterator last = ranges.back().second.Previous();
    lastRun = last.GetSymbol().GetPhrase();
    endSymbol = &SymbolAt(last);
}

} // namespace

void CCaret::CopyTextLaidOut(CUString& text, CUString& rtf, const std::vector<TextRange>& ranges) const
{
    if (ranges.empty())
        return;
    const std::vector<TextRange> ordered = Ordered(ranges);
    SelectedRuns selection;
    SelectionEnds(ordered, selection.firstRun, selection.startSymbol, selection.lastRun, selection.endSymbol);
    for (const auto& [start, rangeEnd] : ordered) {
        // A run the range ends inside is taken whole: its own characters stop at the end symbol.
        TextIterator end = rangeEnd;
        if (end.GetSymbolIndex() > 0)
            end.NextPart();
        TextIterator at = start;
        at.SetIndices({start.GetPageIndex(), start.GetBlockIndex(), start.GetParagraphIndex(),
                       start.GetWordIndex(), start.GetPartIndex(), 0});
        SelectedGroup group;
        int32_t page = at.GetPageIndex();
        for (; at < end && !at.IsAtEnd(); at.NextPart()) {
            if (at.GetPageIndex() != page && !group.empty()) {
                selection.groups.push_back(std::move(group));
                group.clear();
            }
            page = at.GetPageIndex();
            group.push_back({at.GetPhrase(), -1});
        }
        if (!group.empty())
            selection.groups.push_back(std::move(group));
    }
    CopiedText copied = selection.Export();
    text = std::move(copied.text);
    rtf = std::move(copied.rtf);
}

void CCaret::CopyTextFlowing(CUString& text, CUString& rtf, const std::vector<TextRange>& ranges) const
{
    if (ranges.empty())
        return;
    const std::vector<TextRange> ordered = Ordered(ranges);
    RtfContext context;
    CPhrase* firstRun = nullptr;
    CPhrase* lastRun = nullptr;
    SelectionEnds(ordered, firstRun, context.startSymbol, lastRun, context.endSymbol);
    std::u16string plain;
    std::vector<RTF::RunItem> items;
    for (size_t index = 0; index < ordered.size(); ++index) {
        const auto& [start, end] = ordered[index];
        const CPhrase* previous = nullptr;
        for (TextIterator at = start; at < end && !at.IsAtEnd(); at.NextSymbol()) {
            const CPhrase* run = at.GetPhrase();
            const bool paragraphEnd = at.IsAtParagraphEnd();
            if (paragraphEnd) {
                plain += u"\r\n";
                // The break is an item of its own: the run's text before it stays in the RTF, and
                // the next paragraph's first run starts an item even when it is the same run.
                items.emplace_back(run, true);
                previous = nullptr;
                continue;
            }
            // A word hyphenated at a line's end is copied whole, as other readers copy it.
            if (!at.IsJoinedHyphenation())
                at.GetSymbol().AppendText(plain);
            if (run != previous)
                items.emplace_back(run, false);
            previous = run;
        }
        if (index + 1 < ordered.size()) {
            plain += u"\r\n";
            if (!items.empty())
                items.emplace_back(items.back().first, true);
        }
    }
    // The runs of the first and the last selected symbol: the ones cut at those symbols.
    context.firstRun = firstRun;
    context.lastRun = lastRun;
    text = CUString(std::move(plain));
    rtf = CUString(RTF::RunsToRtf(context, items));
}

} // namespace Zelk
