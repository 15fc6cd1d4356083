#pragma once

// TextRunRef: a text run placed in a line of the editor's line layout: the run, its place in the
// line and its baseline's offset from the line's baseline. A run the editor has made but not yet
// put into its text object is kept alive by the record (shared with the editor), together with
// the run of the text object next to which it is to stand; any other run is only borrowed.
#include <cstdint>
#include <memory>

#include "engine/objects/geometry/Point.h"

namespace Zelk {

class CPhrase;

class TextRunRef
{
public:
    TextRunRef() = default;

    // The kept run, standing next to the anchor; x 0.
    void Init(CPhrase* anchor, float offsetY, std::shared_ptr<CPhrase> phrase);
    // A run of a text object, borrowed; no anchor, x 0.
    void InitSimple(CPhrase* phrase, float offsetY);

    // Without a kept run: the run's index in its text object (−1 when absent). With one: where it
    // is to go, the index of the anchor in the run's text object, or that object's run count when
    // the anchor is not there; −1 when the run has no text object.
    int32_t GetPhraseIndex() const;
    // Moves the run so that its origin is (P.x, P.y + offsetY) in its upright frame.
    void MoveTo(const Point& point);
    Extent GetSize() const;
    // The run's ascent or descent plus offsetY.
    float GetAscent() const;
    float GetDescent() const;
    // x plus the run's width.
    float GetRight() const;

    bool HasKeptPhrase() const { return m_keptPhrase != nullptr; }
    std::shared_ptr<CPhrase> GetKeptPhrase() const { return m_keptPhrase; }
    CPhrase* GetPhrase() const { return m_phrase; }
    CPhrase* GetAnchor() const { return m_anchor; }
    float GetOffsetY() const { return m_offsetY; }
    void SetOffsetY(float offsetY) { m_offsetY = offsetY; }
    float GetX() const { return m_x; }
    void SetX(float x) { m_x = x; }

private:
    CPhrase* m_phrase = nullptr;
    float m_offsetY = 0.0f;
    std::shared_ptr<CPhrase> m_keptPhrase;
    CPhrase* m_anchor = nullptr;
    float m_x = 0.0f;
};

} // namespace Zelk
