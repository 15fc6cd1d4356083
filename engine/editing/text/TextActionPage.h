#pragma once

// What the text actions share: the page a position names, loaded and with its text blocks built,
// the marking of a page as changed, and the two-way action whose forward flag says whether Do
// inserts (true) or removes (false).
#include <cstdint>

#include "engine/editing/text/TextIterator.h"
#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class Page;

// The position's page, loaded, its text blocks built; the page list's ZelkListException for a
// page index that names no page.
Page& TextTargetPage(const TextIterator& target);
// The page is modified (its content is written anew on save) and is drawn again.
void MarkTextPageChanged(Page& page);

class TwoWayTextAction : public RollableAction
{
public:
    // Do inserts when forward is true and removes otherwise; Undo the other. With a document, the
    // document's rendering is held off the action's page meanwhile (undo and redo may act on a
    // page the view does not show, and the render thread must not draw runs being changed).
    void Do(Document* document) override;
    void Undo(Document* document) override;

protected:
    using RollableAction::RollableAction;
    virtual void Insert() = 0;
    virtual void Remove() = 0;

private:
    void Step(Document* document, bool insert);
};

} // namespace Zelk
