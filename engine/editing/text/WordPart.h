#pragma once

// WordPart: the symbols of one text run inside a word of the editor's word model: the run (not
// owned; its text object owns it), one reference per symbol of the run in order (entry k refers to
// symbol k), the gap from its end to what follows it in the word, and its baseline's offset from
// the line's baseline. The part edits its run's symbols too, keeping its references in step.
#include <cstdint>
#include <memory>

#include "engine/editing/text/SymbolRef.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class CPhrase;
class CSymbol;

class WordPart
{
public:
    // No gap after, with a reference to every symbol of the run.
    WordPart(float offset, CPhrase* phrase);

    // Moves the run so that its origin is (P.x, P.y + offset) in its upright frame; nothing at all
    // when the run is there already (exactly). The clips of its text object stay as they are.
    void MoveTo(const Point& point);
    // The run's index in its text object; −1 when it is in none.
    int32_t GetPhraseIndex() const;
    Extent GetSize() const;
    // The run's ascent or descent plus the offset.
    float GetAscent() const;
    float GetDescent() const;
    bool HasPhrase(const CPhrase* phrase) const { return m_phrase == phrase; }

    CPhrase* GetPhrase() const { return m_phrase; }
    SymbolRefList& GetSymbolRefs() { return m_refs; }
    const SymbolRefList& GetSymbolRefs() const { return m_refs; }
    int32_t Size() const { return m_refs.Size(); }
    // ZelkListException for a position outside the list.
    SymbolRef& GetSymbolRef(int32_t position) { return m_refs.At(position); }
    const SymbolRef& GetSymbolRef(int32_t position) const { return m_refs.At(position); }

    // The distance from the end of the run to the next part of the word, or to its trailing
    // space after the last part; 0 when they touch.
    float GetGapAfter() const { return m_gapAfter; }
    void SetGapAfter(float gap) { m_gapAfter = gap; }
    float GetOffset() const { return m_offset; }
    void SetOffset(float offset) { m_offset = offset; }

    // Edits of the part's run, whose symbol references the part keeps in step; each measures the
    // run again at the end.
    //
    // Inserts a symbol for c at the index, and a reference to it at that position.
    void InsertCharAt(char16_t c, int32_t index);
    // Appends the symbol, owned by the run from then on, and a reference to it.
    void AppendSymbol(const CSymbol& symbol);
    // Takes the symbol at the index out of the run and its reference out of the part; the caller
    // owns the symbol. ZelkListException for an index outside the part or the run, nothing changed.
    CSymbol RemoveSymbol(int32_t index);
    // As RemoveSymbol, the symbol deleted.
    void DeleteSymbol(int32_t index);

private:
    float m_gapAfter = 0.0f;
    float m_offset;
    CPhrase* m_phrase;
    SymbolRefList m_refs;
};

} // namespace Zelk
