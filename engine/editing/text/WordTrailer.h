#pragma once

// WordTrailer: the space that ends a word of the text blocks, with what travels with it: the
// symbol, the vertical offset of its run from the line's baseline, the gap to the next word of
// the line, whether it ended its line, and, for a space the page does not have, the synthetic run that holds
// it (owned jointly by every copy of the trailer) and the page run beside which it stands (borrowed). A
// trailing space of the page is only borrowed; its text object owns it.
#include <cstdint>
#include <memory>

#include "engine/editing/text/SymbolRef.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class CPhrase;

class WordTrailer
{
public:
    WordTrailer() = default;

    // The symbol 0 of the owned run, which stands next to the host; no gap after.
    void Init(CPhrase* host, float offset, std::shared_ptr<CPhrase> owner);
    // Symbol 0 of a run of a text object, borrowed; no host, no gap after.
    void InitSimple(CPhrase* phrase, float offset);
    // A space the page lacks after its word's last run: a copy of that run's text state with
    // one measured space (code 32), its origin at the end of the run. The new run is in no run
    // list and is never written; it lives as long as some copy of the trailer holds it.
    static WordTrailer SyntheticSpace(CPhrase& lastRun, float offset);

    // Without an owned run: the run's index in its text object (−1 when absent). With one: where
    // it is to go, the index of the host in the run's text object, or that object's run count
    // when the host is not there; −1 when the run has no text object.
    int32_t GetPhraseIndex() const;
    // Moves the run so that its origin is (P.x, P.y + offset) in its upright frame.
    void MoveTo(const Point& point);
    Extent GetSize() const;
    // The run's ascent or descent plus the offset.
    float GetAscent() const;
    float GetDescent() const;

    const SymbolRef& GetSymbol() const { return m_symbol; }
    // Another symbol in its place; the other fields stay.
    void SetSymbol(const SymbolRef& symbol) { m_symbol = symbol; }
    CPhrase* GetPhrase() const { return m_symbol.GetPhrase(); }
    bool HasOwner() const { return m_owner != nullptr; }
    const std::shared_ptr<CPhrase>& GetOwner() const { return m_owner; }
    CPhrase* GetHost() const { return m_host; }
    float GetOffset() const { return m_offset; }
    void SetOffset(float offset) { m_offset = offset; }
    float GetGapAfter() const { return m_gapAfter; }
    void SetGapAfter(float gap) { m_gapAfter = gap; }
    // Whether the word ended its line of a justified paragraph as the page set it.
    bool EndsLine() const { return m_endsLine; }
    void SetEndsLine(bool ends) { m_endsLine = ends; }

private:
    SymbolRef m_symbol{nullptr, 0};
    float m_offset = 0.0f;
    std::shared_ptr<CPhrase> m_owner;
    CPhrase* m_host = nullptr;
    float m_gapAfter = 0.0f;
    bool m_endsLine = false;
};

} // namespace Zelk
