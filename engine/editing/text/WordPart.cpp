#include "engine/editing/text/WordPart.h"

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"

namespace Zelk {

WordPart::WordPart(float offset, CPhrase* phrase) : m_offset(offset), m_phrase(phrase)
{
    m_refs.Reserve(phrase->GetSymbolCount());
    for (int32_t k = 0; k < phrase->GetSymbolCount(); ++k)
        m_refs.Add(SymbolRef(phrase, k));
}

void WordPart::MoveTo(const Point& point)
{
    const Point target{point.x, point.y + m_offset};
    // Exactly: a run already in place is left untouched. The clips of its text object stay: they
    // belong to the page, not to where the text stands, and dropping them would show what they
    // hide. The run keeps nothing that depends on its place (its outlines are in its own space).
    if (m_phrase->GetOrigin() == target)
        return;
    m_phrase->MoveTo(target);
}

int32_t WordPart::GetPhraseIndex() const
{
    const TextObject* text = m_phrase->GetTextObject();
    return text ? text->IndexOfPhrase(m_phrase) : -1;
}

Extent WordPart::GetSize() const
{
    return m_phrase->GetSize();
}

float WordPart::GetAscent() const
{
    return m_phrase->GetAscent() + m_offset;
}

float WordPart::GetDescent() const
{
    return m_phrase->GetDescent() + m_offset;
}

// ---- The run's edits ----

void WordPart::InsertCharAt(char16_t c, int32_t index)
{
    if (index < 0 || index > m_refs.Size())
        throw SymbolRefList::ZelkListException{};
    m_phrase->InsertSymbol(c, index);
    for (int32_t k = index; k < m_refs.Size(); ++k)
        m_refs[k].Next();
    m_refs.InsertAt(index, SymbolRef(m_phrase, index));
    m_phrase->UpdateSymbolMetrics();
}

void WordPart::AppendSymbol(const CSymbol& symbol)
{
    const int32_t index = m_phrase->GetSymbolCount();
    m_phrase->AddSymbol(symbol);
    m_refs.Add(SymbolRef(m_phrase, index));
    m_phrase->UpdateSymbolMetrics();
}

CSymbol WordPart::RemoveSymbol(int32_t index)
{
    // Both lists are checked first, so that a bad index changes neither.
    if (index < 0 || index >= m_refs.Size() || index >= m_phrase->GetSymbolCount())
        throw SymbolRefList::ZelkListException{};
    m_refs.RemoveAt(index);
    for (int32_t k = index; k < m_refs.Size(); ++k)
        m_refs[k].Previous();
    CSymbol symbol = m_phrase->TakeSymbolAt(index);
    m_phrase->UpdateSymbolMetrics();
    return symbol;
}

void WordPart::DeleteSymbol(int32_t index)
{
    RemoveSymbol(index);
}

} // namespace Zelk
