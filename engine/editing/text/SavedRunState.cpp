/*
 * Keeps enough of a run to build another like it later. Both Save forms end in the second one,
 * which fills all the fields together; InsertNewRun reads them without using them up, so one save
 * can serve several insertions, and Clear empties them.
 */
#include "engine/editing/text/SavedRunState.h"

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"

namespace Zelk {

void SavedRunState::Save(const CPhrase& run, int32_t index, float savedOffset, float savedGapAfter)
{
    Save(run.GetTextObject(), index, run.GetTextState(), run.GetState(), savedOffset, savedGapAfter);
}

void SavedRunState::Save(TextObject* text, int32_t index, const CText_Params& savedTextState,
                         const GraphicsState& savedGraphicsState, float savedOffset, float savedGapAfter)
{
    textObject = text;
    runIndex = index;
    // Copied into new objects, so later changes to the run's own states do not reach the saved
    // ones.
    textState = std::make_unique<CText_Params>(savedTextState);
    graphicsState = std::make_unique<GraphicsState>(savedGraphicsState);
    offset = savedOffset;
    gapAfter = savedGapAfter;
}

CPhrase& SavedRunState::InsertNewRun() const
{
    // Checked first: the run list would drop a run it refuses.
    if (!textObject || !textState || !graphicsState || runIndex < 0 || runIndex > textObject->Count())
        throw TextObject::Phrases::ZelkListException{runIndex};
    auto run = std::make_unique<CPhrase>(*graphicsState, textObject, *textState);
    // Taken before the move empties the pointer.
    CPhrase& inserted = *run;
    textObject->InsertAt(std::move(run), runIndex);
    return inserted;
}

void SavedRunState::Clear()
{
    textObject = nullptr;
    runIndex = -1;
    textState.reset();
    graphicsState.reset();
    offset = kNothingSaved;
    gapAfter = kNothingSaved;
}

} // namespace Zelk
