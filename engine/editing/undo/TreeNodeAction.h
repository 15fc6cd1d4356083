#pragma once

// TreeNodeAction and MoveTreeNodeAction: undoable edits of the shape of a Tree (the outline's
// items, say): putting a node with its subtree into the tree, taking it out, or moving it. While
// a node is out of its tree the action owns it; while it is in, the tree does, and the action
// only points at it. The parent and sibling an action keeps are borrowed: the tree must outlive
// the actions that edit it. Both answer page -1 without a point after undo and redo.
#include <memory>
#include <utility>

#include "engine/editing/undo/RollableAction.h"
#include "engine/objects/base/Tree.h"

namespace Zelk {

template <class T>
class TreeNodeAction : public RollableAction
{
public:
    using Node = typename Tree<T>::Node;

    // An insertion: makes a node of no tree holding the value, owned by the action until Do links
    // it right before the sibling (under the sibling's parent), or as the parent's last child when
    // the sibling is null.
    TreeNodeAction(Node* parent, Node* sibling, const T& value)
        : RollableAction(true, -1), m_owned(Tree<T>::MakeNode(value)), m_node(m_owned.get()),
          m_parent(parent), m_sibling(sibling)
    {
    }
    // A removal of a node of the tree: Do takes it out with its subtree, remembering its parent
    // and its next sibling, so that Undo puts it back in the same place.
    explicit TreeNodeAction(Node* node) : RollableAction(false, -1), m_node(node) {}

    void Do(Document*) override { forward ? Link() : Unlink(); }
    void Undo(Document*) override { forward ? Unlink() : Link(); }

    // The node inserted or removed (in the tree or held by the action).
    Node* GetNode() const { return m_node; }
    bool OwnsNode() const { return m_owned != nullptr; }

private:
    // A second Link or Unlink in a row (a recorder that performed the edit and then called Do)
    // finds the node already where it should be and leaves it.
    void Link()
    {
        if (m_owned)
            Tree<T>::InsertBefore(std::move(m_owned), m_parent, m_sibling);
    }
    void Unlink()
    {
        if (m_owned || !m_node->Parent())
            return;
        m_parent = m_node->Parent();
        m_sibling = m_node->Next();
        m_owned = Tree<T>::Remove(m_node);
    }

    std::unique_ptr<Node> m_owned;
    Node* m_node;
    Node* m_parent = nullptr;
    Node* m_sibling = nullptr;
};

template <class T>
class MoveTreeNodeAction : public RollableAction
{
public:
    using Node = typename Tree<T>::Node;

    // Do moves the node (with its subtree) right before the target sibling (under its parent), or
    // to the end of the target parent's children when the sibling is null. The target must not lie
    // in the node's own subtree, and the sibling must not be the node.
    MoveTreeNodeAction(Node* parent, Node* sibling, Node* node)
        : RollableAction(true, -1), m_node(node), m_parent(parent), m_sibling(sibling)
    {
    }

    // Do and Undo are one step: move the node to the stored place and store the place it came
    // from, so that each call takes back the one before.
    void Do(Document*) override { Swap(); }
    void Undo(Document*) override { Swap(); }

private:
    void Swap()
    {
        Node* parent = m_node->Parent();
        Node* sibling = m_node->Next();
        Tree<T>::InsertBefore(Tree<T>::Remove(m_node), m_parent, m_sibling);
        m_parent = parent;
        m_sibling = sibling;
    }

    Node* m_node;
    Node* m_parent;
    Node* m_sibling;
};

} // namespace Zelk
