#include "engine/editing/text/TextLine.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "engine/content/text/Phrase.h"

namespace Zelk {

namespace {

bool Finite(const Point& point)
{
    return std::isfinite(point.x) && std::isfinite(point.y);
}

float Distance(float dx, float dy)
{
    return std::sqrt(dx * dx + dy * dy);
}

// Reading order: the higher top-left corner first, then the one further left.
bool ReadsBefore(const WaitingRun& a, const WaitingRun& b)
{
    return a.topLeft.y > b.topLeft.y || (a.topLeft.y == b.topLeft.y && a.topLeft.x < b.topLeft.x);
}

// A margin for bounds summed in another order than the tests that they stand for.
float Slack(float a, float b)
{
    return 1e-4f * (std::fabs(a) + std::fabs(b)) + 1e-6f;
}

// The nearest of the candidates offered, the first offered on a tie.
struct Nearest
{
    std::optional<size_t> slot;
    float distance = 0.0f;

    void Offer(size_t candidate, float candidateDistance)
    {
        if (!slot || candidateDistance < distance) {
            slot = candidate;
            distance = candidateDistance;
        }
    }
};

// Visits the waiting runs in reading order until the first one clearly below the baseline (by a
// fifth of its height, or by the depth given when that is more), as no later one can lie on the
// line. In a row none of whose runs is that low, only the runs whose origins lie in the window
// the row gives are visited (window sets the bounds from (left out when strict) and to (left
// out), and says whether the row has them). The bounds are exact where they can be: a pile of
// runs at one point, with no width and no space, lies outside the window of a line that ends
// there.
template <class Window, class Visit>
void ScanAlongLine(const WaitingRuns& runs, float baseline, const Window& window, const Visit& visit,
                   float depth = 0.0f)
{
    for (size_t i = runs.NextWaiting(0); i < runs.SlotCount(); i = runs.NextWaiting(i + 1)) {
        const WaitingRuns::Row& row = runs.RowOf(i);
        float from = 0.0f;
        float to = 0.0f;
        bool strict = false;
        // No run of the row stops the scan: tested on one run when they all stand alike, else
        // with a margin for the order of the sums.
        const bool passes = row.level ? !(row.y < baseline - 0.2f * row.height)
                                      : row.lowestBand - Slack(row.lowestBand, 0.0f) >= baseline;
        if (passes && window(row, from, strict, to)) {
            for (size_t j = runs.NextWaiting(runs.FirstFrom(i, from, strict));
                 j < row.end && runs.At(j).origin.x < to; j = runs.NextWaiting(j + 1))
                visit(j);
            i = row.end - 1;
            continue;
        }
        const WaitingRun& run = runs.At(i);
        if (run.origin.y < baseline - std::max(0.2f * run.height, depth))
            break;
        visit(i);
    }
}

// Whether the run's text ends a sentence: a full stop, a question or exclamation mark, a colon
// or a semicolon, and any closing quotes or brackets after it.
bool EndsSentence(const CPhrase& run)
{
    const CUString text = run.GetText();
    std::u16string_view view = text.View();
    while (!view.empty() && std::u16string_view(u")]’”'\"").find(view.back()) != std::u16string_view::npos)
        view.remove_suffix(1);
    return !view.empty() && std::u16string_view(u".!?:;").find(view.back()) != std::u16string_view::npos;
}

// Whether the run after a sentence's end continues the line as the same text does: on the very
// baseline of the run before the gap, as high. A justified line stretches the space after a
// sentence to nearly three spaces, so such a run may stand a space further away than others.
bool ContinuesSentence(const WaitingRun& before, const WaitingRun& after)
{
    return std::fabs(after.origin.y - before.origin.y) <= 0.01f &&
           std::fabs(after.height - before.height) <= 0.01f * std::max(after.height, before.height) &&
           EndsSentence(*before.run);
}

// The runs on the line's baseline (within a fifth of their height) whose left edge lies just
// beyond the line's right edge: less than a space past it, or two spaces when the run does not
// end in a space itself (a space more after a sentence's end, see ContinuesSentence; edge is the
// run at the line's right end). The nearest wins, the earlier in reading order on a tie.
std::optional<size_t> FindRightNeighbour(const WaitingRuns& runs, const TextLine& line,
                                         const WaitingRun& edge)
{
    Nearest nearest;
    const bool edgeEndsSentence = EndsSentence(*edge.run);
    const auto window = [&](const WaitingRuns::Row& row, float& from, bool& strict, float& to) {
        // Its origin lies at the line's left edge or right of it, and right of the line's right
        // edge less its space (no more than the row's widest).
        const float pastSpace = line.right - row.maxSpace;
        strict = pastSpace >= line.left;
        from = strict ? pastSpace : line.left;
        const float reach = row.maxReach + row.maxSpace;
        to = line.right + reach + Slack(line.right, reach);
        return row.ordered;
    };
    ScanAlongLine(runs, line.baseline, window, [&](size_t i) {
        const WaitingRun& run = runs.At(i);
        const float x = run.origin.x, y = run.origin.y;
        const float extra = run.endsInSpace ? 0.0f : run.space;
        const bool near =
            x < line.right + run.space + extra ||
            (x < line.right + 2.0f * run.space + extra && edgeEndsSentence && ContinuesSentence(edge, run));
        if (y <= line.baseline + 0.2f * run.height && x >= line.left && near && x > line.right - run.space)
            nearest.Offer(i, Distance(line.baseline - y, line.right - x));
    });
    return nearest.slot;
}

// The mirror image: runs whose right edge lies just before the line's left edge.
std::optional<size_t> FindLeftNeighbour(const WaitingRuns& runs, const TextLine& line, const WaitingRun& edge)
{
    Nearest nearest;
    const auto window = [&](const WaitingRuns::Row& row, float& from, bool& strict, float& to) {
        // A right edge in reach lies left of the line's left edge plus its space (no more than
        // the row's widest), and so does its origin, the run having no negative width; the
        // origin lies at most the widest run left of the reach.
        from = line.left - row.maxReach - row.maxSpace - row.maxWidth;
        from -= Slack(from, row.maxWidth);
        strict = false;
        to = line.left + row.maxSpace;
        return row.ordered && row.minWidth >= 0.0f;
    };
    ScanAlongLine(runs, line.baseline, window, [&](size_t i) {
        const WaitingRun& run = runs.At(i);
        const float xr = run.origin.x + run.width, y = run.origin.y;
        const float extra = run.endsInSpace ? 0.0f : run.space;
        const bool near = xr > line.left - run.space - extra ||
                          (xr > line.left - 2.0f * run.space - extra && ContinuesSentence(run, edge));
        if (y <= line.baseline + 0.2f * run.height && xr <= line.right && near && xr < line.left + run.space)
            nearest.Offer(i, Distance(line.baseline - y, line.left - xr));
    });
    return nearest.slot;
}

// How far off the baseline, as a share of the line's height, a glyph raised or lowered inside
// the line may stand: a superscript or a raised letter up to two fifths, a subscript or the
// lowered E of the TeX logo (a fifth) under a quarter. The next line lies a whole height or more
// away; a run a quarter lower and more is taken for a line of its own.
constexpr float kRaisedGlyphReach = 0.4f;
constexpr float kLoweredGlyphReach = 0.24f;
// The least step off the baseline, as a share of its height, of a raised or lowered letter as
// high as the run it touches.
constexpr float kLeastLetterShift = 0.15f;
// The most symbols a raised or lowered run holds: a letter, an index, a footnote's number.
constexpr int32_t kShiftedGlyphMost = 4;

// Whether the run stands raised or lowered off the baseline of another run (its box and its
// origin's height given) as a glyph set off inside a word: it touches the other (or overlaps it,
// within a quarter of its space), is no higher than it nor less than half as high, holds a few
// symbols at most, and its step stays within the reaches.
bool IsSetOffFrom(const WaitingRun& run, const Rectangle& box, float y)
{
    const float touch = 0.25f * run.space;
    const float height = std::fabs(box.y2 - box.y1);
    const float shift = run.origin.y - y;
    // A letter of the same size is set off by a clear step either way, no more than a lowered
    // one (the TeX logo's E drops a fifth of its height); text a point off its neighbour is text
    // laid over it. Only a smaller glyph is raised further (an index, a raised A).
    const bool smaller = run.height < 0.95f * height;
    const float least = smaller ? 0.05f * height : kLeastLetterShift * height;
    const float raised = smaller ? kRaisedGlyphReach : kLoweredGlyphReach;
    // (Heights measured at different places differ in their last bits.)
    return run.box.x1 <= box.x2 + touch && run.box.x2 >= box.x1 - touch && run.height <= 1.001f * height &&
           run.height >= 0.5f * height && shift <= raised * height && shift >= -kLoweredGlyphReach * height &&
           std::fabs(shift) > least && run.run->GetSymbolCount() <= kShiftedGlyphMost;
}

// The slot of the run a raised seed is set off from (the word an index stands over, which reading
// order puts after it), so that the line is built on the word's baseline; the seed itself when
// it is set off from none.
size_t BaseOfSeed(const WaitingRuns& runs, size_t seed)
{
    const WaitingRun& raised = runs.At(seed);
    if (raised.run->GetSymbolCount() > kShiftedGlyphMost)
        return seed;
    // A base is at most twice as high as the seed, and the seed at most two fifths of it higher.
    const float depth = kRaisedGlyphReach * 2.0f * raised.height;
    std::optional<size_t> base;
    const auto window = [&](const WaitingRuns::Row& row, float& from, bool& strict, float& to) {
        from = raised.box.x1 - row.maxWidth - row.maxSpace;
        from -= Slack(from, row.maxWidth);
        strict = false;
        to = raised.box.x2 + row.maxSpace;
        to += Slack(to, row.maxSpace);
        return row.ordered && row.minWidth >= 0.0f;
    };
    ScanAlongLine(
        runs, raised.origin.y, window,
        [&](size_t i) {
            const WaitingRun& run = runs.At(i);
            if (!base && i != seed && run.origin.y < raised.origin.y &&
                IsSetOffFrom(raised, run.box, run.origin.y))
                base = i;
        },
        depth);
    return base.value_or(seed);
}

// The runs raised or lowered off the line's baseline that touch one of its runs (or overlap it,
// within a quarter of their space) and are no higher than it nor less than half as high: they
// belong to its words, not to a line of their own. A run on the very baseline of the run it
// touches is left to the neighbour searches. Each is taken out of the list and put among the
// line's runs by its left edge; the line's box grows to hold them.
void TakeShiftedRuns(WaitingRuns& runs, TextLine& line, std::vector<CPhrase*>& lineRuns)
{
    const float reach = kRaisedGlyphReach * line.Height();
    const float depth = kLoweredGlyphReach * line.Height();
    if (!(reach > 0.0f))
        return;
    struct Touched
    {
        Rectangle box;
        float y;
    };
    std::vector<Touched> touched;
    touched.reserve(lineRuns.size());
    for (const CPhrase* run : lineRuns)
        touched.push_back({run->GetBoundingRect(), run->GetOrigin().y});
    const auto setOff = [&](const WaitingRun& run) {
        return std::any_of(touched.begin(), touched.end(),
                           [&](const Touched& other) { return IsSetOffFrom(run, other.box, other.y); });
    };
    std::vector<size_t> found;
    const auto window = [&](const WaitingRuns::Row& row, float& from, bool& strict, float& to) {
        from = line.left - row.maxWidth - row.maxSpace;
        from -= Slack(from, row.maxWidth);
        strict = false;
        to = line.right + row.maxSpace;
        to += Slack(to, row.maxSpace);
        return row.ordered && row.minWidth >= 0.0f;
    };
    ScanAlongLine(
        runs, line.baseline, window,
        [&](size_t i) {
            const WaitingRun& run = runs.At(i);
            const float shift = run.origin.y - line.baseline;
            if (shift <= reach && shift >= -depth && setOff(run))
                found.push_back(i);
        },
        depth);
    for (const size_t slot : found) {
        const WaitingRun run = runs.Take(slot);
        const auto at = std::find_if(lineRuns.begin(), lineRuns.end(), [&](const CPhrase* other) {
            return other->GetOrigin().x > run.origin.x;
        });
        lineRuns.insert(at, run.run);
        line.left = std::min(line.left, run.box.x1);
        line.right = std::max(line.right, run.box.x2);
        line.bottom = std::min(line.bottom, run.box.y1);
        line.top = std::max(line.top, run.box.y2);
    }
}

// The least gap between two runs that parts words: a quarter of the next run's space, but never
// more than a tenth of the larger font size, the gap other readers part words at (a font without
// a space of its own, which is measured by its widest symbol, would otherwise join words set a
// narrow space apart, as justified lines and font changes do).
float WordBreakGap(const CPhrase& previous, const CPhrase& next)
{
    const float bySpace = 0.25f * SpaceWidthOf(next);
    const float size = std::max(std::fabs(previous.GetScaledFontSize()), std::fabs(next.GetScaledFontSize()));
    if (!std::isfinite(size) || size <= 0.0f)
        return bySpace;
    return std::min(bySpace, 0.1f * size);
}

bool IsSpaceRun(const CPhrase& run)
{
    return run.GetSymbolCount() == 1 && run.GetSymbol(0).IsSpace();
}

} // namespace

bool WaitingRun::IsFinite() const
{
    return Finite(origin) && std::isfinite(width) && std::isfinite(height) && std::isfinite(ascent) &&
           std::isfinite(space) && std::isfinite(box.x1) && std::isfinite(box.y1) && std::isfinite(box.x2) &&
           std::isfinite(box.y2) && Finite(topLeft);
}

float SpaceWidthOf(const CPhrase& run)
{
    const float space = run.GetSpaceSize().width;
    return space != 0.0f ? space : run.GetMaxSymbolWidth();
}

WaitingRun MeasureWaitingRun(CPhrase& run)
{
    WaitingRun waiting;
    waiting.run = &run;
    waiting.origin = run.GetOrigin();
    const Extent size = run.GetSize();
    waiting.width = size.width;
    waiting.height = std::fabs(size.height);
    waiting.ascent = run.GetAscent();
    waiting.space = SpaceWidthOf(run);
    const int32_t count = run.GetSymbolCount();
    waiting.endsInSpace = count > 0 && run.GetSymbol(count - 1).IsSpace();
    waiting.box = run.GetBoundingRect();
    waiting.topLeft = run.GetTopLeft();
    return waiting;
}

WaitingRuns::WaitingRuns(std::vector<WaitingRun> runs) : m_runs(std::move(runs))
{
    std::sort(m_runs.begin(), m_runs.end(), ReadsBefore);
    const size_t count = m_runs.size();
    m_next.resize(count + 1);
    for (size_t i = 0; i <= count; ++i)
        m_next[i] = i;
    m_rowOf.resize(count);
    m_waiting = count;
    for (size_t begin = 0; begin < count;) {
        Row row;
        const WaitingRun& first = m_runs[begin];
        row.minWidth = row.maxWidth = first.width;
        row.lowestBand = first.origin.y + 0.2f * first.height;
        row.y = first.origin.y;
        row.height = first.height;
        row.lowestTop = first.origin.y + first.ascent;
        size_t end = begin;
        for (; end < count && m_runs[end].topLeft.y == first.topLeft.y; ++end) {
            const WaitingRun& run = m_runs[end];
            if (end > begin && run.origin.x < m_runs[end - 1].origin.x)
                row.ordered = false;
            row.maxSpace = std::max(row.maxSpace, run.space);
            row.maxReach = std::max(row.maxReach, run.endsInSpace ? run.space : 2.0f * run.space);
            row.minWidth = std::min(row.minWidth, run.width);
            row.maxWidth = std::max(row.maxWidth, run.width);
            row.lowestBand = std::min(row.lowestBand, run.origin.y + 0.2f * run.height);
            row.lowestTop = std::min(row.lowestTop, run.origin.y + run.ascent);
            row.level = row.level && run.origin.y == row.y && run.height == row.height;
            m_rowOf[end] = m_rows.size();
        }
        row.end = end;
        m_rows.push_back(row);
        begin = end;
    }
}

size_t WaitingRuns::NextWaiting(size_t slot) const
{
    size_t found = slot;
    while (m_next[found] != found)
        found = m_next[found];
    // Every slot passed on the way points straight at the one found from now on.
    while (m_next[slot] != found) {
        const size_t next = m_next[slot];
        m_next[slot] = found;
        slot = next;
    }
    return found;
}

WaitingRun WaitingRuns::Take(size_t slot)
{
    m_next[slot] = slot + 1;
    --m_waiting;
    return m_runs[slot];
}

size_t WaitingRuns::FirstFrom(size_t slot, float x, bool strict) const
{
    const auto end = m_runs.begin() + static_cast<std::ptrdiff_t>(RowOf(slot).end);
    const auto found = std::partition_point(
        m_runs.begin() + static_cast<std::ptrdiff_t>(slot), end,
        [&](const WaitingRun& run) { return strict ? run.origin.x <= x : run.origin.x < x; });
    return static_cast<size_t>(found - m_runs.begin());
}

float TextLine::Height() const
{
    return std::fabs(top - bottom);
}

TextLine BuildTextLine(WaitingRuns& runs, size_t seed)
{
    const WaitingRun first = runs.Take(BaseOfSeed(runs, seed));
    TextLine line;
    line.left = first.box.x1;
    line.bottom = first.box.y1;
    line.right = first.box.x2;
    line.top = first.box.y2;
    line.baseline = first.origin.y;
    std::vector<CPhrase*> lineRuns{first.run};
    // Those found to the left, nearest first.
    std::vector<CPhrase*> leftRuns;

    WaitingRun edge = first;
    while (const std::optional<size_t> found = FindLeftNeighbour(runs, line, edge)) {
        const WaitingRun run = runs.Take(*found);
        edge = run;
        leftRuns.push_back(run.run);
        line.left = run.box.x1;
        line.bottom = std::min(line.bottom, run.box.y1);
        line.top = std::max(line.top, run.box.y2);
        line.baseline = run.origin.y;
    }
    lineRuns.insert(lineRuns.begin(), leftRuns.rbegin(), leftRuns.rend());
    edge = first;
    while (const std::optional<size_t> found = FindRightNeighbour(runs, line, edge)) {
        const WaitingRun run = runs.Take(*found);
        edge = run;
        lineRuns.push_back(run.run);
        line.right = run.box.x2;
        line.bottom = std::min(line.bottom, run.box.y1);
        line.top = std::max(line.top, run.box.y2);
    }
    TakeShiftedRuns(runs, line, lineRuns);

    SplitRunsAtSpaces(lineRuns, runs.Split());
    line.words = BuildLineWords(lineRuns, line.baseline);
    line.textRight = line.left;
    for (size_t w = 0; w < line.words.size(); ++w) {
        const Word& word = line.words[w];
        line.textRight += word.GetSize().width;
        if (w + 1 < line.words.size())
            line.textRight += word.GetTrailer().GetSize().width + word.GetTrailer().GetGapAfter();
    }
    return line;
}

SplitRuns::~SplitRuns()
{
    try {
        Insert();
    } catch (...) {
        // Only an allocation can fail here; the runs not inserted are lost with the page's edit.
    }
}

void SplitRuns::Add(TextObject::Insertion insertion)
{
    TextObject* textObject = insertion.after->GetTextObject();
    m_waiting[textObject].push_back(std::move(insertion));
}

void SplitRuns::Insert()
{
    for (auto& [textObject, batches] : m_waiting)
        textObject->InsertAfterEach(std::move(batches));
    m_waiting.clear();
}

void SplitRunsAtSpaces(std::vector<CPhrase*>& runs, SplitRuns& split)
{
    // Each run is cut at all its spaces at once (cutting a long run space by space would cost
    // the square of its length), and its pieces wait for their text object's one pass.
    std::vector<CPhrase*> cut;
    cut.reserve(runs.size());
    std::vector<int32_t> cuts;
    for (CPhrase* run : runs) {
        cut.push_back(run);
        // A space stands alone: cut before it (unless it starts the run or follows a space) and
        // after it (unless it ends the run).
        cuts.clear();
        const int32_t count = run->GetSymbolCount();
        for (int32_t i = 0; i < count && count > 1; ++i) {
            if (!run->GetSymbol(i).IsSpace())
                continue;
            if (i > 0 && (cuts.empty() || cuts.back() != i))
                cuts.push_back(i);
            if (i + 1 < count)
                cuts.push_back(i + 1);
        }
        if (cuts.empty())
            continue;
        // A run outside any text object cannot be cut: the error passes out, and the runs cut
        // before it still go into their text objects.
        std::vector<std::unique_ptr<CPhrase>> pieces = run->SplitOff(cuts);
        for (const std::unique_ptr<CPhrase>& piece : pieces)
            cut.push_back(piece.get());
        split.Add({run, std::move(pieces)});
    }
    runs = std::move(cut);
}

std::vector<Word> BuildLineWords(const std::vector<CPhrase*>& runs, float baseline)
{
    std::vector<Word> words;
    size_t at = 0;
    while (at < runs.size()) {
        CPhrase* first = runs[at++];
        if (first->GetSymbolCount() > 0 && first->GetSymbol(0).IsSpace()) {
            WordTrailer trailer;
            trailer.InitSimple(first, first->GetOrigin().y - baseline);
            words.emplace_back(std::move(trailer));
        } else {
            std::vector<WordPart> parts{WordPart(first->GetOrigin().y - baseline, first)};
            CPhrase* previous = first;
            Point previousOrigin = first->GetOrigin();
            float previousWidth = first->GetSize().width;
            std::optional<WordTrailer> trailer;
            while (at < runs.size()) {
                CPhrase* next = runs[at];
                const Point origin = next->GetOrigin();
                const float gap = origin.x - (previousOrigin.x + previousWidth);
                if (gap > WordBreakGap(*previous, *next))
                    break;
                parts.back().SetGapAfter(gap);
                ++at;
                if (IsSpaceRun(*next)) {
                    trailer.emplace();
                    trailer->InitSimple(next, origin.y - baseline);
                    break;
                }
                parts.emplace_back(origin.y - baseline, next);
                previous = next;
                previousOrigin = origin;
                previousWidth = next->GetSize().width;
            }
            if (!trailer)
                trailer = WordTrailer::SyntheticSpace(*previous, previousOrigin.y - baseline);
            words.emplace_back(std::move(parts), std::move(*trailer));
        }
        if (words.size() > 1) {
            // The gap after a word reaches from its trailing space to the next word.
            Word& before = words[words.size() - 2];
            const float right = before.GetTrailingSymbol().GetRect().x2;
            before.GetTrailer().SetGapAfter(words.back().GetBounds().x1 - right);
        }
    }
    return words;
}

} // namespace Zelk
