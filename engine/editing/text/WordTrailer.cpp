#include "engine/editing/text/WordTrailer.h"

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"

namespace Zelk {

void WordTrailer::Init(CPhrase* host, float offset, std::shared_ptr<CPhrase> owner)
{
    m_symbol = SymbolRef(owner.get(), 0);
    m_offset = offset;
    m_owner = std::move(owner);
    m_host = host;
    m_gapAfter = 0.0f;
    m_endsLine = false;
}

void WordTrailer::InitSimple(CPhrase* phrase, float offset)
{
    m_symbol = SymbolRef(phrase, 0);
    m_offset = offset;
    m_owner.reset();
    m_host = nullptr;
    m_gapAfter = 0.0f;
    m_endsLine = false;
}

WordTrailer WordTrailer::SyntheticSpace(CPhrase& lastRun, float offset)
{
    std::shared_ptr<CPhrase> space(lastRun.CloneEmpty());
    space->InsertSymbol(0x20, 0);
    // The gap between two words reads as a space, whatever the code the font draws it with reads
    // as (a typewriter font's space code holds its visible-space glyph, a subset has no space).
    space->GetSymbol(0).unicode = 0x20;
    Point end = lastRun.GetOrigin();
    end.x += lastRun.GetSize().width;
    space->MoveTo(end);
    WordTrailer trailer;
    trailer.Init(&lastRun, offset, std::move(space));
    return trailer;
}

int32_t WordTrailer::GetPhraseIndex() const
{
    const CPhrase* phrase = GetPhrase();
    const TextObject* text = phrase ? phrase->GetTextObject() : nullptr;
    if (!text)
        return -1;
    if (!m_owner)
        return text->IndexOfPhrase(phrase);
    const int32_t host = text->IndexOfPhrase(m_host);
    return host >= 0 ? host : text->Count();
}

void WordTrailer::MoveTo(const Point& point)
{
    GetPhrase()->MoveTo({point.x, point.y + m_offset});
}

Extent WordTrailer::GetSize() const
{
    return GetPhrase()->GetSize();
}

float WordTrailer::GetAscent() const
{
    return GetPhrase()->GetAscent() + m_offset;
}

float WordTrailer::GetDescent() const
{
    return GetPhrase()->GetDescent() + m_offset;
}

} // namespace Zelk
