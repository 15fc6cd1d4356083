#include "engine/editing/text/Word.h"

#include "engine/content/text/Phrase.h"

namespace Zelk {

CUString Word::GetText() const
{
    std::u16string text;
    for (const WordPart& part : m_parts)
        for (const SymbolRef& symbol : part.GetSymbolRefs())
            text.push_back(symbol.GetChar());
    text.push_back(u' ');
    return CUString(text);
}

std::vector<Quadrangle> Word::GetSymbolQuads() const
{
    std::vector<Quadrangle> quads;
    for (const WordPart& part : m_parts)
        for (const SymbolRef& symbol : part.GetSymbolRefs())
            quads.push_back(part.GetPhrase()->MapRect(symbol.GetRect()));
    const SymbolRef& trailing = GetTrailingSymbol();
    quads.push_back(trailing.GetPhrase()->MapRect(trailing.GetRect()));
    return quads;
}

} // namespace Zelk
