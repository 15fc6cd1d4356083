#pragma once

// PageLayoutAction: the undoable bring-to-front and send-to-back of a page element (the view's
// z-order commands). Do steps the element through the page's painting order until it is last
// (first); Undo puts it back into the sequence that held it, at the position it had. The element
// and its container are borrowed from the page; the action owns the element only in the one case
// where Undo takes it out of the page without a container to put it back into.
#include <cstdint>
#include <memory>

#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class PageElement;
class PageElementSequence;

class PageLayoutAction : public RollableAction
{
public:
    // toFront: Do brings the element to the front, else sends it to the back. container and
    // position: the sequence that holds the element before the move and its index there.
    PageLayoutAction(bool toFront, int32_t pageIndex, PageElement& element, PageElementSequence* container,
                     int32_t position);
    ~PageLayoutAction() override;

    // BringToFront or SendToBack.
    void Do(Document* document) override;
    // Takes the element out of the page wherever it lies and puts it into the container at the
    // stored position (appended when the position is past the end). The page is not redrawn here:
    // the view redraws it when it shows the location.
    void Undo(Document* document) override;
    // Both: the page and, for a graphics object, its centre (0.5, 0.5) through its matrix.
    ActionLocation GetLocationAfterUndo() const override { return GetObjectCentre(); }
    ActionLocation GetLocationAfterRedo() const override { return GetObjectCentre(); }

    // Moves the element forward (backward) in the page's painting order until it is the last
    // (first) leaf, then redraws the page; an element no longer in the page only redraws it.
    // Raise the page list's ZelkListException when the index names no page.
    virtual void BringToFront(Document* document);
    virtual void SendToBack(Document* document);

    ActionLocation GetObjectCentre() const;

private:
    template <class Step> void MoveToEnd(Document* document, Step step);

    PageElement& m_element;
    PageElementSequence* m_container;
    int32_t m_position;
    // The element taken out by an Undo without a container: freed with the action, never while
    // the action could still name it.
    std::unique_ptr<PageElement> m_taken;
};

} // namespace Zelk
