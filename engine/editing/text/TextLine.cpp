#include "engine/editing/text/TextLine.h"

#include <algorithm>
#include <cmath>
#include <optional>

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

// The runs on the line's baseline (within a fifth of their height) whose left edge lies just
// beyond the line's right edge: less than a space past it, or two spaces when the run does not
// end in a space itself. The nearest wins, the earlier on a tie; the scan stops at the first run
// clearly below the line, as no later one in reading order can qualify.
std::optional<size_t> FindRightNeighbour(const std::vector<WaitingRun>& runs, const TextLine& line)
{
    std::optional<size_t> best;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < runs.size(); ++i) {
        const WaitingRun& run = runs[i];
        const float x = run.origin.x, y = run.origin.y;
        if (y < line.baseline - 0.2f * run.height)
            break;
        const float extra = run.endsInSpace ? 0.0f : run.space;
        if (y <= line.baseline + 0.2f * run.height && x >= line.left && x < line.right + run.space + extra &&
            x > line.right - run.space) {
            const float distance = Distance(line.baseline - y, line.right - x);
            if (!best || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
    }
    return best;
}

// The mirror image: runs whose right edge lies just before the line's left edge.
std::optional<size_t> FindLeftNeighbour(const std::vector<WaitingRun>& runs, const TextLine& line)
{
    std::optional<size_t> best;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < runs.size(); ++i) {
        const WaitingRun& run = runs[i];
        const float xr = run.origin.x + run.width, y = run.origin.y;
        if (y < line.baseline - 0.2f * run.height)
            break;
        const float extra = run.endsInSpace ? 0.0f : run.space;
        if (y <= line.baseline + 0.2f * run.height && xr <= line.right &&
            xr > line.left - run.space - extra && xr < line.left + run.space) {
            const float distance = Distance(line.baseline - y, line.left - xr);
            if (!best || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
    }
    return best;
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

float TextLine::Height() const
{
    return std::fabs(top - bottom);
}

TextLine BuildTextLine(std::vector<WaitingRun>& runs, size_t seed)
{
    const WaitingRun first = runs[seed];
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(seed));
    TextLine line;
    line.left = first.box.x1;
    line.bottom = first.box.y1;
    line.right = first.box.x2;
    line.top = first.box.y2;
    line.baseline = first.origin.y;
    std::vector<CPhrase*> lineRuns{first.run};

    while (const std::optional<size_t> found = FindLeftNeighbour(runs, line)) {
        const WaitingRun run = runs[*found];
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(*found));
        lineRuns.insert(lineRuns.begin(), run.run);
        line.left = run.box.x1;
        line.bottom = std::min(line.bottom, run.box.y1);
        line.top = std::max(line.top, run.box.y2);
        line.baseline = run.origin.y;
    }
    while (const std::optional<size_t> found = FindRightNeighbour(runs, line)) {
        const WaitingRun run = runs[*found];
        runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(*found));
        lineRuns.push_back(run.run);
        line.right = run.box.x2;
        line.bottom = std::min(line.bottom, run.box.y1);
        line.top = std::max(line.top, run.box.y2);
    }

    SplitRunsAtSpaces(lineRuns);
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

void SplitRunsAtSpaces(std::vector<CPhrase*>& runs)
{
    for (size_t i = 0; i < runs.size(); ++i) {
        CPhrase* run = runs[i];
        const int32_t count = run->GetSymbolCount();
        if (count <= 1)
            continue;
        const auto after = runs.begin() + static_cast<std::ptrdiff_t>(i) + 1;
        if (run->GetSymbol(0).IsSpace()) {
            // The space stays; the rest is visited next.
            runs.insert(after, run->SplitAt(1));
            continue;
        }
        int32_t space = 1;
        while (space < count && !run->GetSymbol(space).IsSpace())
            ++space;
        if (space == count)
            continue;
        CPhrase* tail = run->SplitAt(space);
        if (tail->GetSymbolCount() > 1) {
            CPhrase* rest = tail->SplitAt(1);
            runs.insert(after, {tail, rest});
        } else {
            runs.insert(after, tail);
        }
    }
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
                if (gap > 0.25f * SpaceWidthOf(*next))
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
