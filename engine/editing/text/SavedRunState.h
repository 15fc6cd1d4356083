#pragma once

// SavedRunState: what the word and part actions keep of a run while it is out of the page, so
// that they can make a new run like it: the text object it belonged to (borrowed), the index to
// insert the new run at, owned copies of its text and graphics states, and the offset and gap
// after to give the new part or trailing space. Nothing is saved: null pointers, index −1 and
// both measures at kNothingSaved.
#include <cstdint>
#include <memory>

#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/text/Text_Params.h"

namespace Zelk {

class CPhrase;
class TextObject;

struct SavedRunState
{
    static constexpr float kNothingSaved = -1000.0f;

    // Copies of the run's states, its text object and the given index, offset and gap after; an
    // earlier save is dropped first.
    void Save(const CPhrase& run, int32_t index, float offset, float gapAfter);
    void Save(TextObject* textObject, int32_t index, const CText_Params& textState,
              const GraphicsState& graphicsState, float offset, float gapAfter);
    // A new run without symbols from the saved states, put into the saved text object's run list at
    // the saved index (the count appends). Raises the run list's ZelkListException for an index
    // outside it (nothing inserted) or when nothing is saved.
    CPhrase& InsertNewRun() const;
    // Back to nothing saved.
    void Clear();
    bool IsSaved() const { return textObject != nullptr; }

    TextObject* textObject = nullptr;
    int32_t runIndex = -1;
    std::unique_ptr<CText_Params> textState;
    std::unique_ptr<GraphicsState> graphicsState;
    float offset = kNothingSaved;
    float gapAfter = kNothingSaved;
};

} // namespace Zelk
