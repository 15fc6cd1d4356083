/*
 * Turns edits of a document outline into undoable actions without performing them. An outline
 * lives twice, as a tree of nodes and as dictionaries tied together by First, Last, Next, Prev and
 * Parent, so an insertion, removal or move combines link changes, a Count update and one tree
 * action. Single entries go through SetEntry, and visible counts through CountsAction. Neighbours
 * and counts are read from the tree while the action is built, so it should be performed before
 * the outline changes again.
 */
#include "engine/editing/outline/PDFOutlineActions.h"

#include <algorithm>
#include <limits>

#include "engine/document/navigation/PDFActionTree.h"
#include "engine/editing/undo/ChangeDictionaryEntryAction.h"
#include "engine/editing/undo/TreeNodeAction.h"

namespace Zelk {
namespace {

using OutlineValue = std::shared_ptr<PDFObjectReference>;

// Indexed by the Link value in CreateSetLinkAction, so the order here has to match that
// enumeration.
constexpr const char* kLinkKeys[] = {"First", "Last", "Next", "Prev", "Parent"};

// How many items leave or join the visible count of the parents when an item with the Count goes:
// itself and, when open, what it shows.
int32_t ShownWith(int32_t count)
{
    // A closed item (-3) or one without children (0) counts as 1, an open one showing 4 as 5. The
    // sum is made in 64 bits and capped, since adding 1 to the largest int32_t would overflow.
    return count < 0 ? 1
                     : static_cast<int32_t>(
                           std::min<int64_t>(int64_t{count} + 1, std::numeric_limits<int32_t>::max()));
}

} // namespace

std::unique_ptr<RollableAction> PDFOutlineActions::SetEntry(const PDFOutlineNode* node, const char* key,
                                                            std::unique_ptr<PDFObject> value)
{
    return std::make_unique<ChangeDictionaryEntryAction>(m_hierarchy->GetEditableDictionary(node),
                                                         CAString(key), std::move(value));
}

std::unique_ptr<RollableAction> PDFOutlineActions::CreateSetTitleAction(const PDFOutlineNode* node,
                                                                        const CUString& title)
{
    return SetEntry(node, "Title", std::make_unique<PDFObjectLiteral>(title));
}

std::unique_ptr<RollableAction> PDFOutlineActions::CreateSetColorAction(const PDFOutlineNode* node,
                                                                        uint32_t rgb)
{
    auto colour = std::make_unique<PDFObjectArray>();
    // Red, green and blue are taken from the top down and scaled to 0 to 1: 0xFF8000 gives 1,
    // about 0.502 and 0. Bits above the lowest 24 are ignored.
    for (int shift : {16, 8, 0})
        colour->Add(std::make_unique<PDFObjectReal>(static_cast<float>((rgb >> shift) & 0xFFu) / 255.0f));
    return SetEntry(node, "C", std::move(colour));
}

std::unique_ptr<RollableAction> PDFOutlineActions::CreateSetFlagsAction(const PDFOutlineNode* node,
                                                                        int32_t flags)
{
    return SetEntry(node, "F", std::make_unique<PDFObjectInt>(flags));
}

std::unique_ptr<RollableAction> PDFOutlineActions::CreateSetActionAction(const PDFOutlineNode* node,
                                                                         const PDFActionTree& actions)
{
    // The entry needs a value it owns alone, while this reference is shared, hence the clone. When
    // there is no reference, null is passed on as the value.
    const std::shared_ptr<PDFObjectReference> first = actions.SaveChain();
    return SetEntry(node, "A", first ? first->Clone() : nullptr);
}

std::unique_ptr<RollableAction> PDFOutlineActions::CreateSetCountAction(const PDFOutlineNode* node,
                                                                        int32_t count)
{
    return SetEntry(node, "Count", std::make_unique<PDFObjectInt>(count));
}

std::unique_ptr<RollableAction> PDFOutlineActions::CreateSetLinkAction(const PDFOutlineNode* node, Link link,
                                                                       const PDFOutlineNode* target)
{
    // Stays null for a missing target, which is how callers express that a link has no item at
    // that end, such as Next of the last one.
    std::unique_ptr<PDFObject> value;
    if (target && target->Value())
        value = target->Value()->Clone();
    return SetEntry(node, kLinkKeys[link], std::move(value));
}

// Plans all walks in one call, so that a move's loss and gain are worked out together, and writes
// only the counts that differ from what is stored.
std::unique_ptr<MultipleAction>
PDFOutlineActions::CountsAction(const std::vector<PDFOutlineHierarchy::CountWalk>& walks)
{
    auto action = std::make_unique<MultipleAction>();
    for (const PDFOutlineHierarchy::CountChange& change : m_hierarchy->PlanCounts(walks)) {
        // A walk that comes back to where it started (a move among siblings) writes nothing.
        const std::shared_ptr<PDFObjectDictionary> dictionary =
            m_hierarchy->GetEditableDictionary(change.node);
        // A missing Count, or one that is not an integer, is treated as 0: a planned 0 is skipped
        // and a planned 2 is written.
        const auto* count = dictionary ? ObjectCast<PDFObjectInt>(dictionary->Get("Count")) : nullptr;
        if (count ? count->GetInteger() == change.count : change.count == 0)
            continue;
        action->Add(std::make_unique<ChangeDictionaryEntryAction>(
            dictionary, CAString("Count"), std::make_unique<PDFObjectInt>(change.count)));
    }
    return action;
}

std::unique_ptr<MultipleAction> PDFOutlineActions::CreateUpdateCountsAction(const PDFOutlineNode* start,
                                                                            int32_t delta)
{
    return CountsAction({{start, delta}});
}

// Closes the gap around the node and leaves the node's own links alone. Taking B out of A, B, C
// sets A's Next to C and C's Prev to A; taking out an only child gives the parent a null First and
// Last.
void PDFOutlineActions::AddUnlink(MultipleAction& action, PDFOutlineNode* node, PDFOutlineNode* parent)
{
    PDFOutlineNode* prev = node->Prev();
    PDFOutlineNode* next = node->Next();
    action.Add(prev ? CreateSetNextAction(prev, next) : CreateSetFirstAction(parent, next));
    action.Add(next ? CreateSetPrevAction(next, prev) : CreateSetLastAction(parent, prev));
}

std::unique_ptr<MultipleAction> PDFOutlineActions::CreateInsertNodeAction(const PDFOutlineNode* parentNode,
                                                                          const PDFOutlineNode* afterNode)
{
    PDFOutlineNode* parent = m_hierarchy->NodeOrRoot(parentNode);
    PDFOutlineNode* after = const_cast<PDFOutlineNode*>(afterNode);
    // The sibling must be a child of the given parent, or the new links would join two different
    // lists.
    if (after && after->Parent() != parent)
        return nullptr;
    auto action = std::make_unique<MultipleAction>();
    // The tree's actions place a node before a sibling: "after A" is before A's next item, or
    // before the parent's first one when A is none (and at the end when that is none either).
    PDFOutlineNode* follower = after ? after->Next() : parent->FirstChild();
    auto insertion =
        std::make_unique<TreeNodeAction<OutlineValue>>(parent, follower, m_hierarchy->CreateItem()->Value());
    // Fetched before the insertion is moved into the compound action, as the pointer is empty
    // afterwards. The link actions below need the node.
    PDFOutlineNode* item = insertion->GetNode();

    action->Add(std::move(insertion));
    action->Add(CreateSetTitleAction(item, CUString()));
    action->Add(CreateSetParentAction(item, parent));
    // Each side is linked in both directions. Between A and B, the item gets Prev A and Next B, A
    // gets Next and B gets Prev; in an empty parent, First and Last both become the item.
    if (after) {
        action->Add(CreateSetPrevAction(item, after));
        action->Add(CreateSetNextAction(after, item));
    } else {
        action->Add(CreateSetFirstAction(parent, item));
    }
    if (follower) {
        action->Add(CreateSetNextAction(item, follower));
        action->Add(CreateSetPrevAction(follower, item));
    } else {
        action->Add(CreateSetLastAction(parent, item));
    }
    // A new item shows nothing below itself, so it adds just 1.
    action->Add(CountsAction({{parent, 1}}));
    return action;
}

std::unique_ptr<MultipleAction> PDFOutlineActions::CreateRemoveNodeAction(const PDFOutlineNode* target)
{
    PDFOutlineNode* node = const_cast<PDFOutlineNode*>(target);
    // A node without a parent, such as the root, cannot be taken out.
    if (!node || !node->Parent())
        return nullptr;
    PDFOutlineNode* parent = node->Parent();
    auto action = std::make_unique<MultipleAction>();
    AddUnlink(*action, node, parent);
    // Removing an open item that shows 4 others takes 5 from the parent's side, a closed one takes
    // 1.
    action->Add(CountsAction({{parent, -ShownWith(m_hierarchy->GetCount(node))}}));
    // The tree action comes last, after the steps that deal with the node's neighbours and its
    // count.
    action->Add(std::make_unique<TreeNodeAction<OutlineValue>>(node));
    return action;
}

std::unique_ptr<MultipleAction> PDFOutlineActions::CreateMoveNodeAction(const PDFOutlineNode* parentNode,
                                                                        const PDFOutlineNode* afterNode,
                                                                        const PDFOutlineNode* target)
{
    PDFOutlineNode* node = const_cast<PDFOutlineNode*>(target);
    if (!node || !node->Parent())
        return nullptr;
    PDFOutlineNode* parent = m_hierarchy->NodeOrRoot(parentNode);
    PDFOutlineNode* after = const_cast<PDFOutlineNode*>(afterNode);
    // Under itself or one of its own items the item would be cut off from the outline.
    if (PDFOutlineTree::IsWithin(parent, node) || (after && after->Parent() != parent))
        return nullptr;
    // Returned empty when the item is already in place, so callers can tell a move with nothing to
    // do from a refused one, which gives null.
    auto action = std::make_unique<MultipleAction>();
    PDFOutlineNode* oldParent = node->Parent();
    // Where it already is: linking it after itself or its own neighbour would tie it to itself.
    if (after == node || (parent == oldParent && after == node->Prev()))
        return action;

    AddUnlink(*action, node, oldParent);
    const int32_t shown = ShownWith(m_hierarchy->GetCount(node));
    // What the old parent loses the new one gains: an open item showing 4 gives -5 and 5.
    action->Add(CountsAction({{oldParent, -shown}, {parent, shown}}));
    action->Add(CreateSetParentAction(node, parent));
    // Read from the tree as it is before the move. It cannot be the node itself, since that would
    // mean the position it already has, which has returned above.
    PDFOutlineNode* follower = after ? after->Next() : parent->FirstChild();
    action->Add(after ? CreateSetNextAction(after, node) : CreateSetFirstAction(parent, node));
    // Skipped when the stored link is right already, as for a first child moved to the front of
    // another parent: it has no previous item before or after. The Next link below is treated the
    // same way.
    if (after != node->Prev())
        action->Add(CreateSetPrevAction(node, after));
    action->Add(follower ? CreateSetPrevAction(follower, node) : CreateSetLastAction(parent, node));
    if (follower != node->Next())
        action->Add(CreateSetNextAction(node, follower));
    // Brings the tree in line with the dictionary links, placing the node before the same
    // follower, or at the end when there is none.
    action->Add(std::make_unique<MoveTreeNodeAction<OutlineValue>>(parent, follower, node));
    return action;
}

} // namespace Zelk
