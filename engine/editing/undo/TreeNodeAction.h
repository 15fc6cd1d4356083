#pragma once

// TreeNodeAction and MoveTreeNodeAction: undoable edits of the shape of a Tree (the outline's
// items, say): putting a node with its subtree into the tree, taking it out, or moving it. While
// a node is out of its tree the action owns it; while it is in, the tree does, and the action
// only points at it. The tree must outlive the actions that edit it.
#include <memory>

#include "engine/editing/undo/RollableAction.h"
#include "engine/objects/base/Tree.h"

namespace Zelk {

template <class T>
class TreeNodeAction : public RollableAction
{
public:
    using Node = typename Tree<T>::Node;

    // An insertion: Do puts the node (in no tree; the action owns it until then) under the
    // parent right after the sibling, or first when the sibling is null.
    TreeNodeAction(Node* parent, Node* after, std::unique_ptr<Node> node)
        : RollableAction(true, -1), m_node(node.get()), m_owned(std::move(node)), m_parent(parent),
          m_after(after)
    {
    }
    // A removal: Do takes the node (in the tree) out, remembering its parent and its previous
    // sibling so that Undo puts it back in the same place.
    explicit TreeNodeAction(Node* node) : RollableAction(false, -1), m_node(node) {}

    void Do(Document*) override { forward ? PutIn() : TakeOut(); }
    void Undo(Document*) override { forward ? TakeOut() : PutIn(); }

    Node* GetNode() const { return m_node; }

private:
    void PutIn()
    {
        if (m_owned)
            Tree<T>::Insert(std::move(m_owned), m_parent, m_after);
    }
    void TakeOut()
    {
        if (m_owned || !m_node->Parent())
            return;
        m_parent = m_node->Parent();
        m_after = m_node->Prev();
        m_owned = Tree<T>::Remove(m_node);
    }

    Node* m_node;
    std::unique_ptr<Node> m_owned;
    Node* m_parent = nullptr;
    Node* m_after = nullptr;
};

template <class T>
class MoveTreeNodeAction : public RollableAction
{
public:
    using Node = typename Tree<T>::Node;

    // Do moves the node (with its subtree) under the new parent right after the sibling, or
    // first when the sibling is null. The place must not lie inside the node's own subtree, and
    // the sibling must not be the node.
    MoveTreeNodeAction(Node* parent, Node* after, Node* node)
        : RollableAction(true, -1), m_node(node), m_parent(parent), m_after(after)
    {
    }

    // Both move the node to the stored place and store the place it came from, so that each call
    // takes back the one before.
    void Do(Document*) override { Swap(); }
    void Undo(Document*) override { Swap(); }

private:
    void Swap()
    {
        Node* parent = m_node->Parent();
        Node* after = m_node->Prev();
        Tree<T>::Insert(Tree<T>::Remove(m_node), m_parent, m_after);
        m_parent = parent;
        m_after = after;
    }

    Node* m_node;
    Node* m_parent;
    Node* m_after;
};

} // namespace Zelk
