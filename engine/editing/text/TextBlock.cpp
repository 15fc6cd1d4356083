#include "engine/editing/text/TextBlock.h"

#include <algorithm>
#include <cmath>

#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/document/pages/BasePage.h"

namespace Zelk {

void Word::AddSymbol(CPhrase* phrase, int32_t index)
{
    if (m_parts.empty() || m_parts.back().phrase != phrase)
        m_parts.push_back(Part{phrase, {}});
    m_parts.back().symbols.Add(SymbolRef(phrase, index));
}

CUString Word::GetText() const
{
    std::u16string text;
    for (const Part& part : m_parts)
        for (int32_t i = 0; i < part.symbols.Size(); ++i)
            text.push_back(part.symbols[i].GetChar());
    text.push_back(u' ');
    return CUString(text);
}

std::vector<Quadrangle> Word::GetSymbolQuads() const
{
    std::vector<Quadrangle> quads;
    for (const Part& part : m_parts)
        for (int32_t i = 0; i < part.symbols.Size(); ++i)
            quads.push_back(part.phrase->MapRect(part.symbols[i].GetRect()));
    if (m_trailing)
        quads.push_back(m_trailing->GetPhrase()->MapRect(m_trailing->GetRect()));
    return quads;
}

CUString TextBlock::GetText() const
{
    std::u16string text;
    for (const Paragraph& paragraph : paragraphs) {
        if (paragraph.empty())
            continue;
        for (const Word& word : paragraph)
            text += word.GetText().View();
        text.back() = u'\r';
        text.push_back(u'\n');
    }
    return CUString(text);
}

std::vector<Quadrangle> TextBlock::GetSymbolQuads() const
{
    std::vector<Quadrangle> quads;
    for (const Word* word : GetWords()) {
        std::vector<Quadrangle> own = word->GetSymbolQuads();
        quads.insert(quads.end(), own.begin(), own.end());
    }
    return quads;
}

std::vector<const Word*> TextBlock::GetWords() const
{
    std::vector<const Word*> words;
    for (const Paragraph& paragraph : paragraphs)
        for (const Word& word : paragraph)
            words.push_back(&word);
    return words;
}

Point TextBlock::LocalToPage(const Point& point) const
{
    Point p = point;
    if (mirrored)
        p.y = -p.y;
    Matrix turn;
    turn.Rotate(rotation, false);
    turn.TransformPoint(p);
    return p;
}

Quadrangle TextBlock::LocalToPage(const Rectangle& rectangle) const
{
    Quadrangle corners(rectangle);
    for (Point& corner : corners.points)
        corner = LocalToPage(corner);
    return corners;
}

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

void AddLineWords(const Line& line, TextBlock::Paragraph& paragraph)
{
    Word word;
    const auto finish = [&](std::optional<SymbolRef> trailing) {
        if (word.IsEmpty())
            return;
        word.SetTrailingSymbol(trailing);
        paragraph.push_back(std::move(word));
        word = Word();
    };
    for (size_t r = 0; r < line.runs.size(); ++r) {
        const PlacedRun& run = line.runs[r];
        if (r > 0 && run.origin.x - line.runs[r - 1].right > 0.2f * std::max(run.fontSize, 1.0f))
            finish(std::nullopt);
        for (int32_t i = 0; i < run.phrase->GetSymbolCount(); ++i) {
            if (run.phrase->GetSymbol(i).IsSpace())
                finish(SymbolRef(run.phrase, i));
            else
                word.AddSymbol(run.phrase, i);
        }
    }
    finish(std::nullopt);
}

} // namespace

TextBlockList BuildTextBlocks(BasePage& page)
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

    TextBlockList blocks;
    const Line* previous = nullptr;
    float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
    const auto close = [&] {
        if (blocks.empty())
            return;
        TextBlock& block = *blocks.back();
        block.x = left;
        block.y = top;
        block.width = right - left;
        block.height = top - bottom;
    };
    for (const Line& line : lines) {
        TextBlock::Paragraph paragraph;
        AddLineWords(line, paragraph);
        if (paragraph.empty())
            continue;
        if (!previous || !ContinuesBlock(*previous, line)) {
            close();
            auto block = std::make_unique<TextBlock>();
            block->rotation = line.runs.front().rotation;
            block->mirrored = line.runs.front().mirrored;
            blocks.push_back(std::move(block));
            left = line.left, right = line.right, top = line.top, bottom = line.bottom;
        } else {
            left = std::min(left, line.left), right = std::max(right, line.right);
            top = std::max(top, line.top), bottom = std::min(bottom, line.bottom);
        }
        blocks.back()->paragraphs.push_back(std::move(paragraph));
        previous = &line;
    }
    close();
    return blocks;
}

} // namespace Zelk
