#pragma once

// SymbolRef: the editor's reference to one symbol of a text run, by the run and the symbol's
// index; a plain value, copied freely, that owns nothing. SymbolRefList: the references of a
// word part, one per symbol of its run. The symbol is looked up through the run's checked list
// access on each use, so a reference that no longer fits raises ZelkListException.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/objects/base/ZelkList.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {

class CPhrase;
class CSymbol;

class SymbolRef
{
public:
    SymbolRef(CPhrase* phrase, int32_t index) : m_phrase(phrase), m_index(index) {}

    CPhrase* GetPhrase() const { return m_phrase; }
    int32_t GetIndex() const { return m_index; }
    void SetIndex(int32_t index) { m_index = index; }

    // The symbol's UTF-16 unit: the low 16 bits of its Unicode value.
    char16_t GetChar() const;
    bool EqualsChar(char16_t c) const { return GetChar() == c; }
    // Appends the symbol's whole text: a ligature's letters, both halves of a surrogate pair
    // (CPhrase::AppendSymbolText).
    void AppendText(std::u16string& text) const;
    // Both units lowered by LowerCaseUnit.
    bool EqualsIgnoringCase(char16_t c) const;
    bool IsSelected() const;
    void SetSelected(bool selected);
    // The symbol's box in the run's upright frame.
    Rectangle GetRect() const;
    // Steps to the symbol before or after, in place.
    void Previous() { --m_index; }
    void Next() { ++m_index; }

    friend bool operator==(const SymbolRef& a, const SymbolRef& b)
    {
        return a.m_phrase == b.m_phrase && a.m_index == b.m_index;
    }

private:
    CSymbol& Symbol() const;

    CPhrase* m_phrase;
    int32_t m_index;
};

// The unit's simple lower-case mapping by the Unicode character data, the same whatever locale
// the process runs in (É lowers to é under LANG=C too); a surrogate half stays itself.
char16_t LowerCaseUnit(char16_t unit);

class SymbolRefList : public ZelkList<SymbolRef>
{
public:
    int32_t Size() const { return Count(); }
};

} // namespace Zelk
