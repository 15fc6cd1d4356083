#pragma once

// PageElementAction: inserts or removes one element of a page element sequence at an index,
// undoably. The element is either in the sequence (owned by it) or out (owned by the action), so
// that it is deleted exactly once whichever state the action ends in. The sequence is borrowed
// and must outlive the action.
#include <cstdint>
#include <memory>

#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class PageElement;
class PageElementSequence;

class PageElementAction : public RollableAction
{
public:
    // Removes the element at the index on Do, puts it back on Undo.
    PageElementAction(PageElementSequence& sequence, int32_t index);
    // Inserts the element (in no sequence yet) at the index (0: first; the sequence's count:
    // last) on Do, takes it out again on Undo.
    PageElementAction(PageElementSequence& sequence, std::unique_ptr<PageElement> element, int32_t index = 0);
    ~PageElementAction() override;

    // Raise the element list's exception for a removal at an index outside the list; nothing
    // changes then. With a document, its rendering is held off meanwhile.
    void Do(Document* document) override;
    void Undo(Document* document) override;
    // No location: page -1 without point.
    ActionLocation GetLocationAfterUndo() const override { return {}; }
    ActionLocation GetLocationAfterRedo() const override { return {}; }

    // The element while it is out of the sequence; null while it is in.
    const PageElement* GetHeldElement() const { return m_element.get(); }
    int32_t GetIndex() const { return m_index; }

private:
    void InsertHeld();
    void RemoveAtIndex();

    PageElementSequence& m_sequence;
    int32_t m_index;
    std::unique_ptr<PageElement> m_element;
};

} // namespace Zelk
