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

// ---- The run's edits through a word part ----

void CPhrase::InsertCharAt(WordPart& part, char16_t c, int32_t index)
{
    CPhrase& run = *part.GetPhrase();
    SymbolRefList& refs = part.GetSymbolRefs();
    if (index < 0 || index > refs.Size())
        throw SymbolRefList::ZelkListException{};
    run.InsertSymbol(c, index);
    for (int32_t k = index; k < refs.Size(); ++k)
        refs[k].Next();
    refs.InsertAt(index, SymbolRef(&run, index));
    run.UpdateSymbolMetrics();
}

void CPhrase::AppendSymbol(WordPart& part, const CSymbol& symbol)
{
    CPhrase& run = *part.GetPhrase();
    const int32_t index = run.GetSymbolCount();
    run.AddSymbol(symbol);
    part.GetSymbolRefs().Add(SymbolRef(&run, index));
    run.UpdateSymbolMetrics();
}

CSymbol CPhrase::RemoveSymbol(WordPart& part, int32_t index)
{
    CPhrase& run = *part.GetPhrase();
    SymbolRefList& refs = part.GetSymbolRefs();
    // Both lists are checked first, so that a bad index changes neither.
    if (index < 0 || index >= refs.Size() || index >= run.GetSymbolCount())
        throw SymbolRefList::ZelkListException{};
    refs.RemoveAt(index);
    for (int32_t k = index; k < refs.Size(); ++k)
        refs[k].Previous();
    CSymbol symbol = run.m_symbols.RemoveAt(index);
    run.UpdateSymbolMetrics();
    return symbol;
}

void CPhrase::DeleteSymbol(WordPart& part, int32_t index)
{
    RemoveSymbol(part, index);
}

} // namespace Zelk
