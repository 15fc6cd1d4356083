#include "engine/editing/text/TextBlockBuilder.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <utility>

#include "engine/content/elements/Marked_Content.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/editing/text/TextBlock.h"
#include "engine/editing/text/TextLine.h"

namespace Zelk {

namespace {

// The runs of one orientation: those that read along rows, and those in a font that writes
// vertically, which are never laid out as rows.
struct RunGroup
{
    std::vector<WaitingRun> rows;
    std::vector<CPhrase*> columns;
};

// Upright before mirrored, then by ascending whole degrees.
using GroupKey = std::pair<bool, int32_t>;
using RunGroups = std::map<GroupKey, RunGroup>;

// Rounded half away from zero.
int32_t WholeDegrees(float angle)
{
    return static_cast<int32_t>(angle >= 0.0f ? std::floor(angle + 0.5f) : std::ceil(angle - 0.5f));
}

// A matrix that squashes the run flat or holds no number gives no angle and no place: the run
// stays out of the blocks (its angle would be no integer, its place would break the sort).
bool HasUsableMatrix(const CPhrase& run)
{
    float a, b, c, d, e, f;
    run.GetCtm().GetValues(a, b, c, d, e, f);
    for (const float value : {a, b, c, d, e, f})
        if (!std::isfinite(value))
            return false;
    const float determinant = a * d - b * c;
    return std::isfinite(determinant) && determinant != 0.0f;
}

void CollectRuns(PageElementSequence& sequence, RunGroups& groups)
{
    for (int32_t i = 0; i < sequence.Count(); ++i) {
        PageElement& element = *sequence.At(i);
        if (element.IsMarkedBlock()) {
            // Optional content the document hides is not read either.
            if (element.GetKind() == kElementMarkedBlockWithProperties &&
                static_cast<const BDCElement&>(element).IsHidden())
                continue;
            CollectRuns(static_cast<PageElementSequence&>(element), groups);
            continue;
        }
        if (element.GetKind() != kElementTextObject)
            continue;
        auto& text = static_cast<TextObject&>(element);
        for (int32_t r = 0; r < text.Count();) {
            CPhrase& run = *text.At(r);
            if (run.GetSymbolCount() == 0) {
                // The next run takes its index.
                text.DeletePhraseAt(r);
                continue;
            }
            ++r;
            if (!HasUsableMatrix(run))
                continue;
            const MatrixDecomposition parts = run.GetCtm().Decompose();
            RunGroup& group = groups[{parts.mirrored, WholeDegrees(parts.rotation)}];
            if (run.IsVertical()) {
                group.columns.push_back(&run);
                continue;
            }
            const WaitingRun waiting = MeasureWaitingRun(run);
            if (waiting.IsFinite())
                group.rows.push_back(waiting);
        }
    }
}

// A paragraph under construction.
struct ParagraphBuilder
{
    ParagraphAttributes attributes;
    float width = 0.0f;
    // The height under the line spacing rule, without the space before.
    float height = 0.0f;
    TextLine first;
    std::vector<TextLine> more;
    float firstLeft = 0.0f;
    float otherLeft = 0.0f;
    float maxRight = 0.0f;
    bool leftAligned = false;
    bool rightAligned = false;
    // Over the pairs of following lines after the first (each line and the one under it): the
    // least right edge a wrap would have made on the upper line, and the greatest left edge.
    // A pair wraps when the first is within the paragraph's right edge or the second within its
    // left band, which only grow and shrink: the pairs are not walked again for each new line.
    float pairsLeastRight = std::numeric_limits<float>::infinity();
    float pairsGreatestLeft = -std::numeric_limits<float>::infinity();
    // The baselines of the first and the last line, the last line's descent, and the most any
    // line's ascent and the descent of the line above it need between their baselines.
    float firstBaseline = 0.0f;
    float lastBaseline = 0.0f;
    float lastDescent = 0.0f;
    float stack = -std::numeric_limits<float>::infinity();

    const TextLine& Last() const { return more.empty() ? first : more.back(); }
};

// The greatest ascent and the lowest descent of the line's words, as a paragraph's layout
// measures a line.
float LineAscent(const TextLine& line)
{
    float ascent = 0.0f;
    for (size_t w = 0; w < line.words.size(); ++w)
        ascent = w == 0 ? line.words[w].GetAscent() : std::max(ascent, line.words[w].GetAscent());
    return ascent;
}

float LineDescent(const TextLine& line)
{
    float descent = 0.0f;
    for (size_t w = 0; w < line.words.size(); ++w)
        descent = w == 0 ? line.words[w].GetDescent() : std::min(descent, line.words[w].GetDescent());
    return descent;
}

ParagraphBuilder StartParagraph(TextLine line)
{
    ParagraphBuilder paragraph;
    paragraph.attributes.left = line.left;
    paragraph.attributes.top = line.top;
    paragraph.firstLeft = line.left;
    paragraph.maxRight = line.textRight;
    paragraph.width = line.textRight - line.left;
    paragraph.height = line.Height();
    paragraph.firstBaseline = paragraph.lastBaseline = line.baseline;
    paragraph.lastDescent = LineDescent(line);
    paragraph.first = std::move(line);
    return paragraph;
}

// How far under a line's bottom, as a share of its height, the top of the line below may lie:
// body text set with a leading of up to one and a half times its size leaves about half a
// height between the lines (11-pt text 13.6 pt apart leaves 2.24 pt of a 10.9-pt line).
constexpr float kLineBelowReach = 0.6f;

// The line whose top lies under the upper line's bottom (within the reach above) and that
// overlaps it across, built from the nearest such run; a line without words when there is none.
// The scan stops at the first run whose top lies clearly lower; a row none of whose runs stops
// it is searched only where it can overlap the line, and not at all when no top in it lies under
// the upper line's.
TextLine FindLineBelow(const TextLine& upper, WaitingRuns& runs)
{
    const float height = upper.Height();
    const float reach = kLineBelowReach * height;
    const float lowest = upper.bottom - reach;
    std::optional<size_t> best;
    float bestDistance = 0.0f;
    const auto consider = [&](size_t i) {
        const WaitingRun& run = runs.At(i);
        const float top = run.origin.y + run.ascent;
        // Beyond a fifth of the upper line's height, the gap is measured against the lower run's
        // height too: a line of large type does not reach over the small lines under it.
        const float gap = std::max(0.2f * height, kLineBelowReach * std::min(height, run.height));
        if (top >= upper.bottom - gap && top <= upper.bottom + 0.2f * height && upper.top > top &&
            upper.left < run.origin.x + run.width && upper.right > run.origin.x) {
            const float distance = std::fabs(upper.bottom - top);
            if (!best || distance < bestDistance) {
                best = i;
                bestDistance = distance;
            }
        }
    };
    for (size_t i = runs.NextWaiting(0); i < runs.SlotCount(); i = runs.NextWaiting(i + 1)) {
        const WaitingRuns::Row& row = runs.RowOf(i);
        if (row.lowestTop >= lowest && (row.lowestTop >= upper.top || row.ordered)) {
            if (row.lowestTop < upper.top)
                for (size_t j = i; j < row.end && runs.At(j).origin.x < upper.right;
                     j = runs.NextWaiting(j + 1))
                    consider(j);
            i = row.end - 1;
            continue;
        }
        if (runs.At(i).origin.y + runs.At(i).ascent < lowest)
            break;
        consider(i);
    }
    return best ? BuildTextLine(runs, *best) : TextLine();
}

// The width of a line's first word: what a wrap would have moved from it to the line above.
float FirstWordWidth(const TextLine& line)
{
    const Rectangle bounds = line.words.front().GetBounds();
    return std::fabs(bounds.x2 - bounds.x1);
}

// Kind 0 (left) or 1 (right): whether no line break of the paragraph with the new line could have
// been a wrap of a word that fitted on the line above.
bool PassesWrapTest(const ParagraphBuilder& paragraph, const TextLine& line, int32_t kind)
{
    const auto fits = [&](const TextLine& upper, bool upperIsFirst, const TextLine& lower) {
        const float bandLeft = upperIsFirst ? paragraph.firstLeft : paragraph.otherLeft;
        const float width = FirstWordWidth(lower);
        return kind == 0 ? upper.textRight + width <= paragraph.maxRight : upper.left - width >= bandLeft;
    };
    const TextLine& second = paragraph.more.empty() ? line : paragraph.more.front();
    if (fits(paragraph.first, true, second))
        return false;
    if (kind == 0 ? paragraph.pairsLeastRight <= paragraph.maxRight
                  : paragraph.pairsGreatestLeft >= paragraph.otherLeft)
        return false;
    return paragraph.more.empty() || !fits(paragraph.more.back(), false, line);
}

// Rule 0: the top-to-top distance as a factor of the upper line's height; rule 1: the distance.
float SpacingRatio(uint32_t rule, const TextLine& upper, const TextLine& lower)
{
    if (rule == 0)
        return (upper.top - lower.top) / upper.Height();
    if (rule == 1)
        return upper.top - lower.top;
    return 0.0f;
}

struct Spacing
{
    uint32_t rule;
    float value;
    float height;
};

// Whether the new line keeps the paragraph's line spacing to the bit; the spacing with it in
// spacing.
bool PassesExactSpacingTest(const ParagraphBuilder& paragraph, const TextLine& line, Spacing& spacing)
{
    spacing = {paragraph.attributes.lineSpacingRule, paragraph.attributes.lineSpacing, paragraph.height};
    const TextLine& last = paragraph.Last();
    if (paragraph.more.empty()) {
        spacing.rule = 0;
        spacing.value = SpacingRatio(0, paragraph.first, line);
        spacing.height = spacing.value * (paragraph.first.Height() + line.Height());
        return std::isfinite(spacing.height);
    }
    if (paragraph.more.size() == 1) {
        if (SpacingRatio(spacing.rule, last, line) == spacing.value) {
            spacing.height += line.Height() * spacing.value;
            return true;
        }
        // Equal distances between lines of unequal heights: the distance itself is the spacing.
        spacing.rule = 1;
        spacing.value = paragraph.first.top - paragraph.more.front().top;
        spacing.height = 3.0f * spacing.value;
        return SpacingRatio(1, last, line) == spacing.value;
    }
    spacing.height += spacing.rule == 0 ? line.Height() * spacing.value : spacing.value;
    return SpacingRatio(spacing.rule, last, line) == spacing.value;
}

// How far a line's top may stand from where the paragraph's line pitch puts it: the rounding of
// positions written with two decimals, and no more, so that the layout moves no line that can be
// seen to move.
constexpr float kPitchTolerance = 0.005f;
// How far apart two edges may be that the layout puts at one place.
constexpr float kEdgeTolerance = 0.002f;

// Whether the new line stands one line pitch under the last, the pitch being the mean distance
// between the baselines of the paragraph's lines so far: lines whose mixed fonts give them
// unequal heights, and positions rounded as written, keep a paragraph of body text together.
// The spacing then is that pitch (rule 2), the mean over all the lines with the new one, and the
// height reaches from the paragraph's top to the new line's descent as the layout puts them (the
// first baseline an ascent under the top).
bool PassesPitchTest(const ParagraphBuilder& paragraph, const TextLine& line, Spacing& spacing)
{
    if (paragraph.more.empty())
        return false;
    const float lines = static_cast<float>(paragraph.more.size() + 1);
    const float pitch = (paragraph.firstBaseline - paragraph.lastBaseline) / (lines - 1.0f);
    if (!(pitch > 0.0f) ||
        !(std::fabs(paragraph.firstBaseline - lines * pitch - line.baseline) <= kPitchTolerance))
        return false;
    spacing.rule = 2;
    spacing.value = (paragraph.firstBaseline - line.baseline) / lines;
    spacing.height =
        LineAscent(paragraph.first) + paragraph.firstBaseline - line.baseline - LineDescent(line);
    return std::isfinite(spacing.height);
}

// Whether the new line keeps the paragraph's line spacing, exactly or by its pitch; the spacing
// with it in spacing.
bool PassesSpacingTest(const ParagraphBuilder& paragraph, const TextLine& line, Spacing& spacing)
{
    if (paragraph.attributes.lineSpacingRule == 2)
        return PassesPitchTest(paragraph, line, spacing);
    if (!PassesExactSpacingTest(paragraph, line, spacing))
        return PassesPitchTest(paragraph, line, spacing);
    if (!paragraph.more.empty())
        return true;
    // A second line is laid out a factor of the first line's height under it, measured by the
    // words (the first line's own box may stand a little higher or lower): where that puts it
    // elsewhere than it stands (lines of unequal heights, fonts whose boxes differ from their
    // words'), the distance between the baselines is the spacing.
    const float firstAscent = LineAscent(paragraph.first);
    const float shift = paragraph.attributes.top - firstAscent - paragraph.firstBaseline;
    const float laidOut = paragraph.attributes.top -
                          spacing.value * (firstAscent - LineDescent(paragraph.first)) - LineAscent(line);
    if (std::fabs(laidOut - (line.baseline + shift)) <= kPitchTolerance)
        return true;
    spacing.rule = 2;
    spacing.value = paragraph.firstBaseline - line.baseline;
    spacing.height = firstAscent + spacing.value - LineDescent(line);
    return spacing.value > 0.0f && std::isfinite(spacing.height);
}

// The size of the font the line starts in.
float StartingFontSize(const TextLine& line)
{
    for (const Word& word : line.words)
        if (word.GetPartCount() > 0)
            return word.GetParts().front().GetPhrase()->GetScaledFontSize();
    return 0.0f;
}

// Whether the line's first word is set in another font size than the paragraph's first line
// (more than a tenth apart): a heading over its body text, or a caption under it.
bool ChangesFontSize(const ParagraphBuilder& paragraph, const TextLine& line)
{
    const float first = StartingFontSize(paragraph.first);
    const float next = StartingFontSize(line);
    return std::fabs(first - next) > 0.1f * std::max(std::fabs(first), std::fabs(next));
}

// Whether two lines' edges stand at one place: as read, runs in different fonts or matrices
// give the same edge with a difference in the last bits.
bool SameEdge(float a, float b)
{
    return std::fabs(a - b) <= kEdgeTolerance;
}

// Takes the line into the paragraph when it continues it; a refused line changes nothing but the
// alignment statistics.
bool MergeLine(ParagraphBuilder& paragraph, TextLine& line)
{
    if (!(line.top < paragraph.attributes.top))
        return false;
    // A line without height would make the spacing ratio infinite and send the later lines to no
    // place at all.
    if (!(line.Height() > 0.0f) || !(paragraph.first.Height() > 0.0f))
        return false;

    if (paragraph.more.empty())
        paragraph.otherLeft = line.left;
    paragraph.leftAligned = paragraph.leftAligned && SameEdge(paragraph.otherLeft, line.left);
    paragraph.rightAligned = paragraph.rightAligned && SameEdge(paragraph.maxRight, line.textRight);
    paragraph.otherLeft = std::min(paragraph.otherLeft, line.left);
    paragraph.maxRight = std::max(paragraph.maxRight, line.textRight);

    const float indent = paragraph.firstLeft - paragraph.otherLeft;
    int32_t kind = -1;
    if (paragraph.leftAligned && PassesWrapTest(paragraph, line, 0))
        kind = 0;
    else if (paragraph.rightAligned && PassesWrapTest(paragraph, line, 1))
        kind = 1;
    if (kind < 0)
        return false;

    if (paragraph.more.empty() && ChangesFontSize(paragraph, line))
        return false;
    Spacing spacing{};
    if (!PassesSpacingTest(paragraph, line, spacing))
        return false;

    ParagraphAttributes& a = paragraph.attributes;
    const float oldLeft = a.left;
    a.left = std::min(a.left, line.left);
    paragraph.width = std::max(oldLeft + paragraph.width, line.textRight) - a.left;
    a.lineSpacingRule = spacing.rule;
    a.lineSpacing = spacing.value;
    paragraph.height = spacing.height;
    a.alignment = kind;
    a.firstLineIndent = indent;
    if (!paragraph.more.empty()) {
        const TextLine& upper = paragraph.more.back();
        const float width = FirstWordWidth(line);
        paragraph.pairsLeastRight = std::min(paragraph.pairsLeastRight, upper.textRight + width);
        paragraph.pairsGreatestLeft = std::max(paragraph.pairsGreatestLeft, upper.left - width);
    }
    paragraph.lastBaseline = line.baseline;
    paragraph.stack = std::max(paragraph.stack, LineAscent(line) - paragraph.lastDescent);
    paragraph.lastDescent = LineDescent(line);
    a.lineRoom = paragraph.stack;
    paragraph.more.push_back(std::move(line));
    return true;
}

// Grows the paragraph by the lines below it; the line that ends it when it ends at one that
// does not fit (a line without words when the block ends).
TextLine GrowParagraph(ParagraphBuilder& paragraph, WaitingRuns& runs)
{
    if (runs.IsEmpty())
        return {};
    TextLine line = FindLineBelow(paragraph.first, runs);
    if (line.words.empty())
        return {};
    paragraph.leftAligned = paragraph.rightAligned = true;
    while (MergeLine(paragraph, line)) {
        if (runs.IsEmpty())
            return {};
        line = FindLineBelow(paragraph.more.back(), runs);
        if (line.words.empty())
            return {};
    }
    return line;
}

// Whether some space between the line's words is not a plain word space of its font: a justified
// line's spaces are stretched or shrunk to reach the edge.
bool HasSetSpaces(const TextLine& line)
{
    for (size_t w = 0; w + 1 < line.words.size(); ++w) {
        const WordTrailer& trailer = line.words[w].GetTrailer();
        const CPhrase* space = trailer.GetPhrase();
        if (!space)
            continue;
        const float plain = space->GetWordSpace();
        if (std::fabs(trailer.GetSize().width + trailer.GetGapAfter() - plain) > 0.05f * plain)
            return true;
    }
    return false;
}

// Whether the paragraph is set justified: left aligned, every line but the last ending at its
// right edge (within the rounding of the positions a justified line's spaces are written with),
// and, with only one such line, its spaces set other than plain (a ragged paragraph's first line
// is often its widest).
bool IsJustified(const ParagraphBuilder& paragraph)
{
    constexpr float kJustifiedEdge = 0.3f;
    if (paragraph.more.empty() || paragraph.attributes.alignment != 0)
        return false;
    if (paragraph.maxRight - paragraph.first.textRight > kJustifiedEdge)
        return false;
    for (size_t k = 0; k + 1 < paragraph.more.size(); ++k)
        if (paragraph.maxRight - paragraph.more[k].textRight > kJustifiedEdge)
            return false;
    return paragraph.more.size() > 1 || HasSetSpaces(paragraph.first);
}

// The records of the paragraphs, placed in the block: the block spans them, each paragraph's
// space before reaches up to the one above, and its indents say where it stood.
TextBlock MakeBlock(std::vector<ParagraphBuilder>& paragraphs, float angle, bool mirrored)
{
    const float top = paragraphs.front().attributes.top;
    float left = paragraphs.front().attributes.left;
    float right = left + paragraphs.front().width;
    for (const ParagraphBuilder& p : paragraphs) {
        left = std::min(left, p.attributes.left);
        right = std::max(right, p.attributes.left + p.width);
    }
    TextBlock block({left, top}, right - left, angle, mirrored);
    float y = top;
    float height = 0.0f;
    for (ParagraphBuilder& p : paragraphs) {
        ParagraphAttributes& a = p.attributes;
        a.spaceBefore = y - a.top;
        const float total = p.height + a.spaceBefore;
        y -= total;
        a.leftIndent = a.left - left;
        a.rightIndent = p.more.empty() ? 0.0f : right - (a.left + p.width);
        a.justified = IsJustified(p);
        if (a.justified) {
            if (!p.first.words.empty())
                p.first.words.back().GetTrailer().SetEndsLine(true);
            for (TextLine& line : p.more)
                if (!line.words.empty())
                    line.words.back().GetTrailer().SetEndsLine(true);
        }
        a.left = left;
        Paragraph paragraph(a);
        paragraph.SetHeight(p.height);
        std::vector<Word>& words = paragraph.GetWords();
        words = std::move(p.first.words);
        for (TextLine& line : p.more)
            std::move(line.words.begin(), line.words.end(), std::back_inserter(words));
        block.GetParagraphs().push_back(std::move(paragraph));
        height += total;
    }
    block.SetHeight(height);
    block.Layout();
    return block;
}

// A run in a font that writes vertically stays where it is, a block of one word of one line.
TextBlock MakeColumnBlock(CPhrase& run, float angle, bool mirrored)
{
    const Rectangle box = run.GetBoundingRect();
    const float height = std::fabs(box.y2 - box.y1);
    TextBlock block({box.x1, box.y2}, std::fabs(box.x2 - box.x1), angle, mirrored);
    ParagraphAttributes attributes;
    attributes.left = box.x1;
    attributes.top = box.y2;
    Paragraph paragraph(attributes);
    paragraph.SetHeight(height);
    paragraph.GetWords().emplace_back(std::vector<WordPart>{WordPart(0.0f, &run)},
                                      WordTrailer::SyntheticSpace(run, 0.0f));
    paragraph.GetLineStarts().push_back(0);
    block.GetParagraphs().push_back(std::move(paragraph));
    block.SetHeight(height);
    return block;
}

// The block of a first line and the lines below it: the runs it takes leave the list.
TextBlock BuildTextBlock(TextLine first, WaitingRuns& runs, float angle, bool mirrored)
{
    std::vector<ParagraphBuilder> paragraphs;
    TextLine line = std::move(first);
    while (!line.words.empty()) {
        paragraphs.push_back(StartParagraph(std::move(line)));
        line = GrowParagraph(paragraphs.back(), runs);
    }
    return MakeBlock(paragraphs, angle, mirrored);
}

void BuildGroup(RunGroup& group, const GroupKey& key, float share, const std::function<void(TextBlock)>& add,
                const TextBuildProgress& progress)
{
    const float angle = static_cast<float>(key.second);
    const float total = static_cast<float>(group.rows.size() + group.columns.size());
    WaitingRuns runs(std::move(group.rows));
    while (!runs.IsEmpty()) {
        const size_t before = runs.WaitingCount();
        TextLine first = BuildTextLine(runs, runs.NextWaiting(0));
        add(BuildTextBlock(std::move(first), runs, angle, key.first));
        if (progress)
            progress(share * static_cast<float>(before - runs.WaitingCount()) / total);
    }
    runs.Split().Insert();
    for (CPhrase* run : group.columns) {
        add(MakeColumnBlock(*run, angle, key.first));
        if (progress)
            progress(share / total);
    }
}

} // namespace

void BuildTextBlocksOf(PageElementSequence& elements, const std::function<void(TextBlock)>& add,
                       const TextBuildProgress& progress)
{
    RunGroups groups;
    CollectRuns(elements, groups);
    if (groups.empty()) {
        // A page without text is done at once.
        if (progress)
            progress(100.0f);
        return;
    }
    const float share = 100.0f / static_cast<float>(groups.size());
    for (auto& [key, group] : groups) {
        if (group.rows.empty() && group.columns.empty()) {
            // Every run of the orientation was left out; its share is done all the same.
            if (progress)
                progress(share);
            continue;
        }
        BuildGroup(group, key, share, add, progress);
    }
}

} // namespace Zelk
