#pragma once

// ImageAction: the undoable insertion or removal of an image element of a page (the view's image
// commands). The element is either in its sequence, owned by the sequence, or out of it, owned by
// the action, so that it is deleted exactly once whichever state the action ends in. The
// sequence is borrowed and must outlive the action.
#include <cstdint>
#include <memory>

#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class PageElement;
class PageElementSequence;

class ImageAction : public RollableAction
{
public:
    // An insertion of a new element, in no sequence yet: Do appends it to the sequence (at the
    // count the sequence has now), Undo takes it out again.
    ImageAction(int32_t pageIndex, PageElementSequence& sequence, std::unique_ptr<PageElement> element);
    // A removal of an element of the sequence's own list, from its position there (-1 when the
    // sequence does not hold it, which makes the removal raise when performed).
    ImageAction(int32_t pageIndex, PageElementSequence& sequence, PageElement& element);
    ~ImageAction() override;

    // Insert for an insertion, Remove for a removal; Undo the other one.
    void Do(Document* document) override;
    void Undo(Document* document) override;
    // Both: the page and the image's centre, the point (0.5, 0.5) through its matrix.
    ActionLocation GetLocationAfterUndo() const override { return GetObjectCentre(); }
    ActionLocation GetLocationAfterRedo() const override { return GetObjectCentre(); }

    // Puts the element into the sequence at the index and redraws the page. Raises the element
    // list's ZelkListException for an index that no longer fits the list; nothing changes then.
    virtual void Insert(Document* document);
    // Takes the element out of the sequence at the index and redraws the page. Raises the element
    // list's ZelkListException, changing nothing, when the index is outside the list or the
    // element there is not the action's (the sequence changed behind the history's back).
    virtual void Remove(Document* document);

    ActionLocation GetObjectCentre() const;
    int32_t GetIndex() const { return m_index; }
    // Whether the element is out of the page, held by the action.
    bool IsOwned() const { return m_owned != nullptr; }

private:
    void InvalidatePage(Document* document) const;

    PageElementSequence& m_sequence;
    PageElement* m_element;
    int32_t m_index;
    std::unique_ptr<PageElement> m_owned;
};

} // namespace Zelk
