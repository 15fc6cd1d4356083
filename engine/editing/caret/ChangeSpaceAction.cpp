/*
 * Gives a word's trailing space the states copied at construction, and gives back the ones it had
 * before. Do looks up the target's trailer, saves its states and offset and then assigns the new
 * ones; Undo passes the saved ones through the same Assign and leaves nothing saved. The two must
 * alternate: a second Do in a row would save the new states over the old.
 */
#include "engine/editing/caret/ChangeSpaceAction.h"

#include "engine/editing/page/PageEditPause.h"
#include "engine/editing/text/Word.h"
#include "engine/editing/text/WordPart.h"
#include "engine/editing/text/WordTrailer.h"

namespace Zelk {

ChangeSpaceAction::ChangeSpaceAction(const TextIterator& target, const WordPart& model)
    : RollableAction(true, target.GetPageIndex()), m_target(target),
      m_newTextState(model.GetPhrase()->GetTextState()), m_newState(model.GetPhrase()->GetState()),
      m_newOffset(model.GetOffset())
{
}

ChangeSpaceAction::ChangeSpaceAction(const TextIterator& target, const WordTrailer& model)
    : RollableAction(true, target.GetPageIndex()), m_target(target),
      m_newTextState(model.GetPhrase()->GetTextState()), m_newState(model.GetPhrase()->GetState()),
      m_newOffset(model.GetOffset())
{
}

ChangeSpaceAction::~ChangeSpaceAction() = default;

void ChangeSpaceAction::Assign(CPhrase& run, const CText_Params& textState, const GraphicsState& state)
{
    // Both states go in before the symbol is renewed, because the insertion below has to work with
    // the new font.
    run.TextStateRef() = textState;
    run.GetState() = state;
    // An empty run raises here, its states already assigned.
    run.DeleteSymbolAt(0);
    run.InsertSymbol(32, 0);
}

void ChangeSpaceAction::Do(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    WordTrailer& trailer = m_target.GetWord().GetTrailer();
    CPhrase& run = *trailer.GetPhrase();
    m_savedTextState = std::make_unique<CText_Params>(run.GetTextState());
    m_savedState = std::make_unique<GraphicsState>(run.GetState());
    m_savedOffset = trailer.GetOffset();
    Assign(run, m_newTextState, m_newState);
    trailer.SetOffset(m_newOffset);
}

void ChangeSpaceAction::Undo(Document* document)
{
    // Nothing was kept by a Do.
    if (!m_savedTextState || !m_savedState)
        return;
    const PageEditPause pause(document, pageIndex);
    WordTrailer& trailer = m_target.GetWord().GetTrailer();
    CPhrase& run = *trailer.GetPhrase();
    // Moved out before the assignment, so a second Undo finds nothing and returns, even if this
    // one raised.
    const std::unique_ptr<CText_Params> textState = std::move(m_savedTextState);
    const std::unique_ptr<GraphicsState> state = std::move(m_savedState);
    Assign(run, *textState, *state);
    trailer.SetOffset(m_savedOffset);
}

} // namespace Zelk
