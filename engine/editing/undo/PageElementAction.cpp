#include "engine/editing/undo/PageElementAction.h"

#include "engine/content/elements/PageElementSequence.h"
#include "engine/editing/page/PageEditPause.h"

namespace Zelk {

PageElementAction::PageElementAction(PageElementSequence& sequence, int32_t index)
    : RollableAction(false, -1), m_sequence(sequence), m_index(index)
{
}

PageElementAction::PageElementAction(PageElementSequence& sequence, std::unique_ptr<PageElement> element,
                                     int32_t index)
    : RollableAction(true, -1), m_sequence(sequence), m_index(index), m_element(std::move(element))
{
}

PageElementAction::~PageElementAction() = default;

void PageElementAction::Do(Document* document)
{
    // The action knows no page: every rendering is held off while the sequence changes.
    const PageEditPause pause(document, -1);
    if (forward)
        InsertHeld();
    else
        RemoveAtIndex();
}

void PageElementAction::Undo(Document* document)
{
    const PageEditPause pause(document, -1);
    if (forward)
        RemoveAtIndex();
    else
        InsertHeld();
}

void PageElementAction::InsertHeld()
{
    if (!m_element)
        return;
    // At the index exactly: a removal undone puts the element back where it was.
    m_sequence.InsertAt(m_index, m_element);
}

void PageElementAction::RemoveAtIndex()
{
    m_element = m_sequence.RemoveAt(m_index);
}

} // namespace Zelk
