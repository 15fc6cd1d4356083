#include "engine/editing/text/TextBlockVector.h"

#include <algorithm>
#include <cmath>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/pages/BasePage.h"

namespace Zelk {

namespace {

// One run as the builder places it, in its upright frame.
struct PlacedRun
{
    CPhrase* phrase;
    Point origin;
    float right;
    float ascent;
    float descent;
    float fontSize;
    float rotation;
    bool mirrored;
};

struct Line
{
    std::vector<PlacedRun> runs;
    float left, right, top, bottom, baseline, fontSize;
};

// The page's runs with symbols, in painting order.
std::vector<PlacedRun> CollectRuns(const PageElementSequence& elements)
{
    std::vector<PlacedRun> runs;
    elements.ForEachLeaf([&](PageElement& element) {
        if (element.GetKind() != kElementTextObject)
            return;
        for (const auto& owned : static_cast<TextObject&>(element).GetPhrases()) {
            CPhrase* phrase = owned.get();
            if (phrase->GetSymbolCount() == 0)
                continue;
            const Point origin = phrase->GetOrigin();
            runs.push_back(PlacedRun{phrase, origin, origin.x + phrase->GetSize().width, phrase->GetAscent(),
                                     phrase->GetDescent(), phrase->GetScaledFontSize(), phrase->GetRotation(),
                                     phrase->IsMirrored()});
        }
    });
    return runs;
}

bool SameFrame(const PlacedRun& a, const PlacedRun& b)
{
    return std::fabs(a.rotation - b.rotation) < 0.5f && a.mirrored == b.mirrored;
}

// Whether the run continues the line: the same frame, its baseline within a fifth of the font
// size, and starting neither before the line's end nor more than three font sizes past it.
bool ContinuesLine(const Line& line, const PlacedRun& run)
{
    const PlacedRun& last = line.runs.back();
    const float size = std::max({last.fontSize, run.fontSize, 1.0f});
    return SameFrame(last, run) && std::fabs(run.origin.y - line.baseline) <= 0.2f * size &&
           run.origin.x >= last.right - 0.5f * size && run.origin.x <= last.right + 3.0f * size;
}

// Whether the line goes below the block's last line: the same frame, at most one and a half line
// heights lower, and overlapping it across.
bool ContinuesBlock(const Line& previous, const Line& line)
{
    if (!SameFrame(previous.runs.front(), line.runs.front()))
        return false;
    const float step = previous.baseline - line.baseline;
    const float size = std::max({previous.fontSize, line.fontSize, 1.0f});
    return step > 0.0f && step <= 1.5f * size * 1.2f && line.left < previous.right &&
           line.right > previous.left;
}

// The words of one line: they end at spaces (their trailing symbols) and at gaps between runs
// wider than a fifth of the font size; a word that ends without a space gets a synthetic one.
// A space that ends no word (one of several in a row) is left out.
void AddLineWords(const Line& line, Paragraph& paragraph)
{
    std::vector<WordPart> parts;
    const auto offsetOf = [&](const CPhrase* phrase) { return phrase->GetOrigin().y - line.baseline; };
    const auto finish = [&](const SymbolRef* space) {
        if (parts.empty())
            return;
        WordTrailer trailer;
        if (space) {
            trailer.InitSimple(space->GetPhrase(), offsetOf(space->GetPhrase()));
            trailer.SetSymbol(*space);
        } else {
            CPhrase& last = *parts.back().GetPhrase();
            trailer = WordTrailer::SyntheticSpace(last, offsetOf(&last));
        }
        paragraph.GetWords().emplace_back(std::move(parts), std::move(trailer));
        parts.clear();
    };
    for (size_t r = 0; r < line.runs.size(); ++r) {
        const PlacedRun& run = line.runs[r];
        if (r > 0 && run.origin.x - line.runs[r - 1].right > 0.2f * std::max(run.fontSize, 1.0f))
            finish(nullptr);
        for (int32_t i = 0; i < run.phrase->GetSymbolCount(); ++i) {
            if (run.phrase->GetSymbol(i).IsSpace()) {
                const SymbolRef space(run.phrase, i);
                finish(&space);
                continue;
            }
            if (parts.empty() || parts.back().GetPhrase() != run.phrase) {
                // The part covers only the symbols of this word, not the whole run.
                parts.emplace_back(offsetOf(run.phrase), run.phrase);
                parts.back().GetSymbolRefs().Clear();
            }
            parts.back().GetSymbolRefs().Add(SymbolRef(run.phrase, i));
        }
    }
    finish(nullptr);
}

// The blocks of the page's runs in content order: runs on one baseline that follow each other
// make a line (one paragraph), lines close below one another and overlapping across make a block.
void BuildBlocks(BasePage& page, TextBlockVector& blocks, const TextBuildProgress& progress)
{
    const std::vector<PlacedRun> runs = CollectRuns(page.GetElements());

    std::vector<Line> lines;
    for (const PlacedRun& run : runs) {
        const float top = run.origin.y + run.ascent;
        const float bottom = run.origin.y - std::fabs(run.descent);
        if (!lines.empty() && ContinuesLine(lines.back(), run)) {
            Line& line = lines.back();
            line.runs.push_back(run);
            line.right = std::max(line.right, run.right);
            line.left = std::min(line.left, run.origin.x);
            line.top = std::max(line.top, top);
            line.bottom = std::min(line.bottom, bottom);
            line.fontSize = std::max(line.fontSize, run.fontSize);
        } else {
            lines.push_back(Line{{run}, run.origin.x, run.right, top, bottom, run.origin.y, run.fontSize});
        }
    }

    // Each line with a word becomes one paragraph; lines that follow each other make a block.
    struct LineWords
    {
        const Line* line;
        Paragraph paragraph;
    };
    std::vector<std::vector<LineWords>> groups;
    const Line* previous = nullptr;
    for (const Line& line : lines) {
        Paragraph paragraph{ParagraphAttributes()};
        AddLineWords(line, paragraph);
        if (paragraph.GetWordCount() == 0)
            continue;
        if (!previous || !ContinuesBlock(*previous, line))
            groups.emplace_back();
        groups.back().push_back(LineWords{&line, std::move(paragraph)});
        previous = &line;
    }

    for (std::vector<LineWords>& group : groups) {
        float left = group.front().line->left, right = group.front().line->right;
        float top = group.front().line->top, bottom = group.front().line->bottom;
        for (const LineWords& entry : group) {
            left = std::min(left, entry.line->left), right = std::max(right, entry.line->right);
            top = std::max(top, entry.line->top), bottom = std::min(bottom, entry.line->bottom);
        }
        const PlacedRun& first = group.front().line->runs.front();
        TextBlock block({left, top}, right - left, std::round(first.rotation), first.mirrored);
        float paragraphTop = top;
        for (LineWords& entry : group) {
            ParagraphAttributes& attributes = entry.paragraph.GetAttributes();
            attributes.left = left;
            attributes.top = paragraphTop;
            attributes.spaceBefore = std::max(0.0f, paragraphTop - entry.line->top);
            entry.paragraph.SetHeight(entry.line->top - entry.line->bottom);
            entry.paragraph.GetLineStarts().push_back(0);
            block.GetParagraphs().push_back(std::move(entry.paragraph));
            paragraphTop = entry.line->bottom;
        }
        block.SetHeight(top - bottom);
        blocks.Add(std::move(block));
        if (progress)
            progress(100.0f / static_cast<float>(groups.size()));
    }
    if (groups.empty() && progress)
        progress(100.0f);
}

} // namespace

void BuildTextBlocks(BasePage& page, const TextBuildProgress& progress)
{
    if (page.AreTextBlocksBuilt())
        return;
    auto blocks = std::make_unique<TextBlockVector>();
    BuildBlocks(page, *blocks, progress);
    page.SetTextSlot(std::move(blocks));
    page.SetTextBlocksBuilt(true);
}

TextBlockVector& GetTextBlocks(BasePage& page)
{
    BuildTextBlocks(page);
    // Only this layer fills the slot, always with a block vector.
    return static_cast<TextBlockVector&>(*page.GetTextSlot());
}

TextBlock& GetTextBlock(BasePage& page, int32_t index)
{
    return GetTextBlocks(page).At(index);
}

void InsertTextBlock(BasePage& page, int32_t index, const TextBlock& block)
{
    GetTextBlocks(page).InsertAt(index, block);
}

} // namespace Zelk
