#pragma once

// PDFOutlineActions: the bookmarks pane's edits of an outline, each made as an undoable action
// and returned, not performed: the caller performs it and records it in the document's undo
// history. Every change of an item is a ChangeDictionaryEntryAction on the item's dictionary in
// the file's cache, and the insert, remove and move composites also change the outline's node
// tree, so that undo and redo restore both together. Actions are built from the outline as it
// stands and are to be performed in the order they are built; the hierarchy is borrowed and must
// outlive them.
#include <cstdint>
#include <memory>

#include "engine/document/navigation/PDFOutlineHierarchy.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class PDFActionTree;

class PDFOutlineActions
{
public:
    // The item links an edit may set.
    enum Link : int32_t
    {
        kFirst,
        kLast,
        kNext,
        kPrev,
        kParent,
    };

    explicit PDFOutlineActions(PDFOutlineHierarchy& hierarchy) : m_hierarchy(&hierarchy) {}

    // Title as the text's UTF-16BE bytes after the byte-order mark.
    std::unique_ptr<RollableAction> CreateSetTitleAction(const PDFOutlineNode* node, const CUString& title);
    // C as three reals R/255, G/255, B/255 of the value 0xRRGGBB.
    std::unique_ptr<RollableAction> CreateSetColorAction(const PDFOutlineNode* node, uint32_t rgb);
    // F, the style flags.
    std::unique_ptr<RollableAction> CreateSetFlagsAction(const PDFOutlineNode* node, int32_t flags);
    // Writes the chain now (new objects of the file) and returns the change of A to its first
    // action; an empty chain removes A.
    std::unique_ptr<RollableAction> CreateSetActionAction(const PDFOutlineNode* node,
                                                          const PDFActionTree& actions);
    std::unique_ptr<RollableAction> CreateSetCountAction(const PDFOutlineNode* node, int32_t count);
    // One link of the node's dictionary (the Outlines dictionary for null) to a copy of the
    // target's reference (the root node's is that of the Outlines dictionary), or removed when the
    // target is null.
    std::unique_ptr<RollableAction> CreateSetLinkAction(const PDFOutlineNode* node, Link link,
                                                        const PDFOutlineNode* target);
    std::unique_ptr<RollableAction> CreateSetFirstAction(const PDFOutlineNode* node,
                                                         const PDFOutlineNode* target)
    {
        return CreateSetLinkAction(node, kFirst, target);
    }
    std::unique_ptr<RollableAction> CreateSetLastAction(const PDFOutlineNode* node,
                                                        const PDFOutlineNode* target)
    {
        return CreateSetLinkAction(node, kLast, target);
    }
    std::unique_ptr<RollableAction> CreateSetNextAction(const PDFOutlineNode* node,
                                                        const PDFOutlineNode* target)
    {
        return CreateSetLinkAction(node, kNext, target);
    }
    std::unique_ptr<RollableAction> CreateSetPrevAction(const PDFOutlineNode* node,
                                                        const PDFOutlineNode* target)
    {
        return CreateSetLinkAction(node, kPrev, target);
    }
    std::unique_ptr<RollableAction> CreateSetParentAction(const PDFOutlineNode* node,
                                                          const PDFOutlineNode* target)
    {
        return CreateSetLinkAction(node, kParent, target);
    }

    // The Count changes of a walk up from the start node (null for the root) by the delta: each
    // open item's Count grows by it, a closed item's (negative) Count shrinks by it and ends the
    // walk, which also ends below the root unless it starts there.
    std::unique_ptr<MultipleAction> CreateUpdateCountsAction(const PDFOutlineNode* start, int32_t delta);

    // A new empty item under the parent (null for the root) after the sibling (null: first).
    // Null when the sibling is not a child of the parent. The new item's dictionary is added to
    // the file at once; its node is the tree's once the action is performed.
    std::unique_ptr<MultipleAction> CreateInsertNodeAction(const PDFOutlineNode* parent,
                                                           const PDFOutlineNode* after);
    // Unlinks the item (with its subtree) from its siblings and parent and takes its node out of
    // the tree; its own dictionary is left as it was. Null for a null node.
    std::unique_ptr<MultipleAction> CreateRemoveNodeAction(const PDFOutlineNode* node);
    // Moves the item (with its subtree) under the new parent (null for the root) after the
    // sibling (null: first). A move to where the item already is gives an action that changes
    // nothing. Null (refused) for a place inside the item's own subtree or a sibling that is not
    // a child of the new parent.
    std::unique_ptr<MultipleAction> CreateMoveNodeAction(const PDFOutlineNode* parent,
                                                         const PDFOutlineNode* after,
                                                         const PDFOutlineNode* node);

private:
    std::unique_ptr<RollableAction> SetEntry(const PDFOutlineNode* node, const char* key,
                                             std::unique_ptr<PDFObject> value);
    // The count changes of the walks, one part per touched dictionary with its final value.
    std::unique_ptr<MultipleAction> CountsAction(const std::vector<PDFOutlineHierarchy::CountWalk>& walks);
    // Unlinking a node from its siblings and parent (the first steps of a remove and a move).
    void AddUnlink(MultipleAction& action, PDFOutlineNode* node, PDFOutlineNode* parent);

    PDFOutlineHierarchy* m_hierarchy;
};

} // namespace Zelk
