/*
 * Reads and changes a symbol through its run and index. The accessors look the symbol up anew on
 * each call, so they see the run's present content.
 */
#include "engine/editing/text/SymbolRef.h"

#include <unicode/uchar.h>

#include "engine/content/text/Phrase.h"

namespace Zelk {

CSymbol& SymbolRef::Symbol() const
{
    return m_phrase->GetSymbol(m_index);
}

char16_t SymbolRef::GetChar() const
{
    // A value above the basic plane is cut, not split: U+1F600 gives 0xF600.
    return static_cast<char16_t>(Symbol().unicode & 0xFFFFu);
}

void SymbolRef::AppendText(std::u16string& text) const
{
    m_phrase->AppendSymbolText(Symbol(), text);
}

char16_t LowerCaseUnit(char16_t unit)
{
    // A lower-case letter of the basic plane has its upper-case form there too.
    const UChar32 lower = u_tolower(static_cast<UChar32>(unit));
    return lower <= 0xFFFF ? static_cast<char16_t>(lower) : unit;
}

bool SymbolRef::EqualsIgnoringCase(char16_t c) const
{
    // Lowering both sides lets the caller pass either case.
    return LowerCaseUnit(GetChar()) == LowerCaseUnit(c);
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
