#pragma once

// TextLine: one line of a page's text while text blocks are built from the page's runs: a seed
// run grows to the runs beside it on its baseline, those runs are split so that every space
// stands alone in a run, and they are cut into words at spaces and at wide gaps. The runs stay
// the page's (their text objects own them and the new runs of a split); the words own their
// synthetic spaces. All geometry is in each run's upright frame.
#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/content/text/TextObject.h"
#include "engine/editing/text/Word.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class CPhrase;

// A run waiting to be put into a line, with the measures the searches read, taken once (a run
// does not change while it waits).
struct WaitingRun
{
    CPhrase* run = nullptr;
    Point origin;
    float width = 0.0f;
    // The run's height, taken positive.
    float height = 0.0f;
    float ascent = 0.0f;
    // A space's width in the run's font, or its widest symbol where the font has no space.
    float space = 0.0f;
    bool endsInSpace = false;
    Rectangle box;
    // Where reading order places it: its left edge at ascent height.
    Point topLeft;

    // Whether every measure is a finite number: a run of a damaged matrix or font is none.
    bool IsFinite() const;
};

WaitingRun MeasureWaitingRun(CPhrase& run);

// The runs cut from the runs of lines, waiting to go into their text objects' lists: each text
// object takes all of its own in one pass over its list when Insert runs (or the holder goes),
// however many lines were cut from it. A page whose every word is a line of its own would
// otherwise pass over a text object of many runs once a line.
class SplitRuns
{
public:
    SplitRuns() = default;
    SplitRuns(const SplitRuns&) = delete;
    SplitRuns& operator=(const SplitRuns&) = delete;
    // Inserts what is still waiting.
    ~SplitRuns();
    void Add(TextObject::Insertion insertion);
    void Insert();

private:
    std::unordered_map<TextObject*, std::vector<TextObject::Insertion>> m_waiting;
};

// The runs of one orientation waiting to be put into lines, in reading order, each in a slot that
// keeps its place. Taking a run empties its slot instead of closing the gap (a page of many runs
// would move the rest of the list with each run taken), and the searches pass empty slots in
// constant time. A row is a stretch of slots of one top-left height (reading order keeps them
// together, sorted across); it knows the bounds of its runs' measures, so that a search along a
// line can pass over the part of a row out of its reach.
class WaitingRuns
{
public:
    struct Row
    {
        size_t end = 0;
        // Whether the origins ascend across the row (reading order sorts by the top-left corner).
        bool ordered = true;
        float maxSpace = 0.0f;
        // The widest reach to the right: a space, two when the run does not end in one.
        float maxReach = 0.0f;
        float minWidth = 0.0f;
        float maxWidth = 0.0f;
        // The least origin height plus a fifth of the run's height, and the least top.
        float lowestBand = 0.0f;
        float lowestTop = 0.0f;
        // Whether every run of the row stands at one height and is as high as the others (then
        // the first one's test holds for all), with that height and the run's.
        bool level = true;
        float y = 0.0f;
        float height = 0.0f;
    };

    // Sorts the runs into reading order.
    explicit WaitingRuns(std::vector<WaitingRun> runs);

    bool IsEmpty() const { return m_waiting == 0; }
    size_t WaitingCount() const { return m_waiting; }
    size_t SlotCount() const { return m_runs.size(); }
    // The first slot at or after the one given that holds a waiting run; SlotCount when none.
    size_t NextWaiting(size_t slot) const;
    const WaitingRun& At(size_t slot) const { return m_runs[slot]; }
    // Takes the run out of its slot.
    WaitingRun Take(size_t slot);
    const Row& RowOf(size_t slot) const { return m_rows[m_rowOf[slot]]; }
    // In an ordered row: the first slot from the one given to the row's end whose origin lies at
    // x or right of it (right of it only, when strict).
    size_t FirstFrom(size_t slot, float x, bool strict = false) const;

private:
    std::vector<WaitingRun> m_runs;
    // Where to look on for a waiting run from each slot (halved as it is followed).
    mutable std::vector<size_t> m_next;
    std::vector<size_t> m_rowOf;
    std::vector<Row> m_rows;
    size_t m_waiting = 0;
    // Declared last: its runs go into their text objects before anything else here goes.
    SplitRuns m_split;

public:
    // The runs the lines built from these runs cut off.
    SplitRuns& Split() { return m_split; }
};
// The space width of a run, or its widest symbol when that is 0.
float SpaceWidthOf(const CPhrase& run);

// A line under construction; one without words stands for no line at all.
struct TextLine
{
    float left = 0.0f;
    float bottom = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    // The left edge plus the width of the words, with the trailing spaces and gaps between them.
    float textRight = 0.0f;
    // The baseline of the line's leftmost run.
    float baseline = 0.0f;
    std::vector<Word> words;

    float Height() const;
};

// The line of the seed run: the seed and the runs beside it on its baseline, taken out of the
// list (in reading order), split at spaces and made words.
TextLine BuildTextLine(WaitingRuns& runs, size_t seed);

// Splits the runs so that every space stands alone in a run: the new runs go into the list right
// after their run, and into the run's text object right after it once the split runs insert
// them. The page content changes.
void SplitRunsAtSpaces(std::vector<CPhrase*>& runs, SplitRuns& split);

// The words of a line's split runs: a word ends at a space run (its trailer) or at a gap wider
// than a quarter of a space (with a synthetic space after its last run); a space run that starts
// a word is a word of its own without parts. Offsets are taken from the baseline.
std::vector<Word> BuildLineWords(const std::vector<CPhrase*>& runs, float baseline);

} // namespace Zelk
