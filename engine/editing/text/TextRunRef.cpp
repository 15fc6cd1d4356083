/*
 * Keeps a run together with its offset and x in the line, and adds the offset whenever it moves or
 * measures the run. Apart from GetPhraseIndex, the methods that use the run need one to be set
 * first.
 */
#include "engine/editing/text/TextRunRef.h"

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"

namespace Zelk {

void TextRunRef::Init(CPhrase* anchor, float offsetY, std::shared_ptr<CPhrase> phrase)
{
    // Read before the move below, which leaves the parameter empty.
    m_phrase = phrase.get();
    m_offsetY = offsetY;
    m_keptPhrase = std::move(phrase);
    m_anchor = anchor;
    m_x = 0.0f;
}

void TextRunRef::InitSimple(CPhrase* phrase, float offsetY)
{
    m_phrase = phrase;
    m_offsetY = offsetY;
    // GetPhraseIndex tells a borrowed run by the missing kept one.
    m_keptPhrase.reset();
    m_anchor = nullptr;
    m_x = 0.0f;
}

int32_t TextRunRef::GetPhraseIndex() const
{
    const TextObject* text = m_phrase ? m_phrase->GetTextObject() : nullptr;
    if (!text)
        return -1;
    if (!m_keptPhrase)
        return text->IndexOfPhrase(m_phrase);
    const int32_t anchor = text->IndexOfPhrase(m_anchor);
    // The run count serves as the index for appending.
    return anchor >= 0 ? anchor : text->Count();
}

void TextRunRef::MoveTo(const Point& point)
{
    m_phrase->MoveTo({point.x, point.y + m_offsetY});
}

Extent TextRunRef::GetSize() const
{
    return m_phrase->GetSize();
}

float TextRunRef::GetAscent() const
{
    return m_phrase->GetAscent() + m_offsetY;
}

float TextRunRef::GetDescent() const
{
    return m_phrase->GetDescent() + m_offsetY;
}

float TextRunRef::GetRight() const
{
    return GetSize().width + m_x;
}

} // namespace Zelk
