#include "engine/editing/text/SymbolRef.h"

#include <locale>

#include "engine/content/text/Phrase.h"

namespace Zelk {

CSymbol& SymbolRef::Symbol() const
{
    return m_phrase->GetSymbol(m_index);
}

char16_t SymbolRef::GetChar() const
{
    return static_cast<char16_t>(Symbol().unicode & 0xFFFFu);
}

bool SymbolRef::EqualsIgnoringCase(char16_t c) const
{
    // The units are widened to wchar_t (32 bits here) for the locale's facet; a surrogate half
    // stays itself.
    const auto& facet = std::use_facet<std::ctype<wchar_t>>(std::locale());
    return facet.tolower(static_cast<wchar_t>(GetChar())) == facet.tolower(static_cast<wchar_t>(c));
}

bool SymbolRef::IsSelected() const
{
    return Symbol().selected;
}

void SymbolRef::SetSelected(bool selected)
{
    Symbol().selected = selected;
}

Rectangle SymbolRef::GetRect() const
{
    return m_phrase->GetSymbolRect(m_index);
}

} // namespace Zelk
