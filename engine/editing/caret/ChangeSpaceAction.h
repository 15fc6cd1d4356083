#pragma once

// ChangeSpaceAction: the undoable change of the formatting of a word's trailing space, which
// takes the text state, the graphics state and the offset of a neighbouring run when words are
// split or joined; its space symbol is made again so that it is encoded and measured in the new
// font. The action holds the new states by value and owns the copies of the old ones while it is
// done; the target's page list is borrowed.
#include <memory>

#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/text/Text_Params.h"
#include "engine/editing/text/TextIterator.h"
#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class WordPart;
class WordTrailer;

class ChangeSpaceAction : public RollableAction
{
public:
    // Raised when the trailing run has no symbol to renew, after its states have been assigned.
    using ZelkListException = CPhrase::Symbols::ZelkListException;

    // The word at the target (its page, block, paragraph and word) takes the states of the
    // model's run and the model's offset.
    ChangeSpaceAction(const TextIterator& target, const WordPart& model);
    ChangeSpaceAction(const TextIterator& target, const WordTrailer& model);
    ~ChangeSpaceAction() override;

    // Do keeps the trailing run's states and the word's trailing offset and gives it the new
    // ones; Undo gives back what it kept. With a document, the page's rendering is held off
    // meanwhile.
    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    // The trailing run takes the states, and its space symbol is made again in them.
    static void Assign(CPhrase& run, const CText_Params& textState, const GraphicsState& state);

    TextIterator m_target;
    CText_Params m_newTextState;
    GraphicsState m_newState;
    float m_newOffset;
    std::unique_ptr<CText_Params> m_savedTextState;
    std::unique_ptr<GraphicsState> m_savedState;
    float m_savedOffset = 0.0f;
};

} // namespace Zelk
