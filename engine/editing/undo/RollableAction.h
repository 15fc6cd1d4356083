#pragma once

// RollableAction: the base of every undoable edit. An action switches the document between the
// state before its edit and the state after it (Undo and Do, any number of times, alternating)
// and says where the view should go after either. Actions are owned by the UndoHistory, or by the
// composite that holds them; ActionLocation is the plain value they answer with.
#include <cstdint>

#include "engine/objects/geometry/Point.h"

namespace Zelk {

class Document;

// Where the view goes after an undo or redo: a page index (−1 nothing to show; −3, −4 and −5 a
// header or footer block of all, even and odd pages) and a point of that page, or UnsetPoint.
struct ActionLocation
{
    static constexpr Point UnsetPoint{-9999.0f, -9999.0f};

    int32_t page = -1;
    Point point = UnsetPoint;

    bool HasPoint() const { return point != UnsetPoint; }
};

class RollableAction
{
public:
    // forward chooses the variant of a two-way action (true: the action inserts, or brings to
    // the front); pageIndex is the page the edit belongs to, −1 for none.
    RollableAction(bool forward, int32_t pageIndex) : forward(forward), pageIndex(pageIndex) {}
    virtual ~RollableAction() = default;
    RollableAction(const RollableAction&) = delete;
    RollableAction& operator=(const RollableAction&) = delete;

    // Performs the edit again (redo). The document is the one that owns the history; actions
    // on objects they hold themselves do not need it and accept null.
    virtual void Do(Document* document) = 0;
    // Reverts the edit.
    virtual void Undo(Document* document) = 0;
    // Read after the undo or redo they belong to. The base gives the page index without point.
    virtual ActionLocation GetLocationAfterUndo() const { return {pageIndex, ActionLocation::UnsetPoint}; }
    virtual ActionLocation GetLocationAfterRedo() const { return {pageIndex, ActionLocation::UnsetPoint}; }

    bool forward;
    int32_t pageIndex;
};

} // namespace Zelk
