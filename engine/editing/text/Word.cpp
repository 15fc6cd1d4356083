/*
 * Answers for a whole word by walking its parts in order and then its trailing space, so text,
 * quads and placement all follow one sequence. Nothing is cached: measures are worked out from the
 * parts and their runs at each call. MoveTo changes the runs themselves, while taking or inserting
 * a part changes only this word's list.
 */
#include "engine/editing/text/Word.h"

#include <algorithm>
#include <cmath>

#include "engine/content/text/Phrase.h"

namespace Zelk {

CUString Word::GetText() const
{
    std::u16string text;
    for (const WordPart& part : m_parts)
        for (const SymbolRef& symbol : part.GetSymbolRefs())
            symbol.AppendText(text);
    text.push_back(u' ');
    return CUString(text);
}

std::vector<Quadrangle> Word::GetSymbolQuads() const
{
    std::vector<Quadrangle> quads;
    for (const WordPart& part : m_parts)
        for (const SymbolRef& symbol : part.GetSymbolRefs())
            quads.push_back(part.GetPhrase()->MapRect(symbol.GetRect()));
    // The trailer must refer to a run even when the word has no parts, as it is dereferenced
    // unchecked. The result has one quad more than the parts have symbols.
    const SymbolRef& trailing = GetTrailingSymbol();
    quads.push_back(trailing.GetPhrase()->MapRect(trailing.GetRect()));
    return quads;
}

WordPart Word::TakePart(int32_t index)
{
    if (index < 0 || index >= GetPartCount())
        throw ZelkListException{index};
    WordPart part = m_parts[static_cast<size_t>(index)];
    // The run stays in its text object and the returned copy still points to it; the gaps of the
    // remaining parts are not adjusted.
    m_parts.erase(m_parts.begin() + index);
    return part;
}

void Word::InsertPart(int32_t index, const WordPart& part)
{
    if (index < 0 || index > GetPartCount())
        throw ZelkListException{index};
    m_parts.insert(m_parts.begin() + index, part);
}

bool Word::UsesRun(const CPhrase* run) const
{
    return m_trailer.GetPhrase() == run ||
           std::any_of(m_parts.begin(), m_parts.end(),
                       [&](const WordPart& part) { return part.HasPhrase(run); });
}

Rectangle Word::GetBounds() const
{
    if (m_parts.empty()) {
        Rectangle box = GetTrailingSymbol().GetRect();
        box.x2 = box.x1;
        return box;
    }
    Rectangle bounds = m_parts.front().GetPhrase()->GetBoundingRect();
    for (const WordPart& part : m_parts) {
        const Rectangle box = part.GetPhrase()->GetBoundingRect();
        bounds.x1 = std::min(bounds.x1, box.x1);
        bounds.y1 = std::min(bounds.y1, box.y1);
        bounds.x2 = std::max(bounds.x2, box.x2);
        bounds.y2 = std::max(bounds.y2, box.y2);
    }
    return bounds;
}

Extent Word::GetSize() const
{
    if (m_parts.empty()) {
        const Rectangle box = GetTrailingSymbol().GetRect();
        return {0.0f, std::fabs(box.y2 - box.y1)};
    }
    float width = 0.0f;
    float ascent = m_parts.front().GetAscent(), descent = m_parts.front().GetDescent();
    for (const WordPart& part : m_parts) {
        // The last part's gap counts too: runs 30 and 20 wide with gaps 2 and 1 give 53.
        width += part.GetGapAfter() + part.GetSize().width;
        ascent = std::max(ascent, part.GetAscent());
        descent = std::min(descent, part.GetDescent());
    }
    // The trailing run is left out, unlike in GetAscent and GetDescent, so this can be less than
    // their difference.
    return {width, ascent - descent};
}

float Word::GetAscent() const
{
    float ascent = m_trailer.GetAscent();
    for (const WordPart& part : m_parts)
        if (part.GetAscent() >= ascent)
            ascent = part.GetAscent();
    return ascent;
}

float Word::GetDescent() const
{
    float descent = m_trailer.GetDescent();
    for (const WordPart& part : m_parts)
        if (part.GetDescent() <= descent)
            descent = part.GetDescent();
    return descent;
}

void Word::MoveTo(const Point& point)
{
    // A damaged file can give a layout a width or a spacing that is no number; its runs stay
    // where they are rather than carry the fault into the content written.
    const auto finite = [](float x, float y) { return std::isfinite(x) && std::isfinite(y); };
    float x = point.x;
    for (WordPart& part : m_parts) {
        if (finite(x, point.y + part.GetOffset()))
            part.MoveTo({x, point.y});
        // x advances even past a part left in place. From 100, runs 30 and 20 wide with gaps 2 and
        // 0 go to 100 and 132, the trailer to 152; once x is not finite, all that follows stays
        // put.
        x += part.GetGapAfter() + part.GetSize().width;
    }
    if (finite(x, point.y + m_trailer.GetOffset()))
        m_trailer.MoveTo({x, point.y});
}

} // namespace Zelk
