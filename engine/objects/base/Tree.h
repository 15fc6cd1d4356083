#pragma once

// Tree: nodes holding shared values, linked to their parent, siblings and first and last
// child. A node owns its children; destroying a node detaches it from its parent and its
// siblings, then destroys its subtree depth first (without recursion, whatever its depth) and
// releases its value.
#include <memory>

namespace Zelk {

template <class T>
class Tree
{
public:
    class Node
    {
    public:
        Node* Parent() const { return m_parent; }
        Node* Next() const { return m_next; }
        Node* Prev() const { return m_prev; }
        Node* FirstChild() const { return m_firstChild; }
        Node* LastChild() const { return m_lastChild; }
        const T& Value() const { return m_value; }
        T& Value() { return m_value; }

        // Destroys all children, leaving the node childless: depth first, first child first, a
        // node after its subtree. The walk keeps its place in the links instead of on the call
        // stack, since the depth of a tree read from a file (a chain of actions) has no bound:
        // only leaves are destroyed, so no destructor reaches further down.
        void DeleteChildren()
        {
            Node* current = this;
            for (;;) {
                while (current->m_firstChild)
                    current = current->m_firstChild;
                if (current == this)
                    return;
                Node* parent = current->m_parent;
                Tree::Destroy(current);
                current = parent;
            }
        }

        Node(const Node&) = delete;
        Node& operator=(const Node&) = delete;

        ~Node()
        {
            Detach();
            DeleteChildren();
        }

    private:
        friend class Tree;
        Node() = default;
        explicit Node(T value) : m_value(std::move(value)) {}

        void Detach()
        {
            if (m_parent) {
                if (m_parent->m_firstChild == this)
                    m_parent->m_firstChild = m_next;
                if (m_parent->m_lastChild == this)
                    m_parent->m_lastChild = m_prev;
            }
            if (m_prev)
                m_prev->m_next = m_next;
            if (m_next)
                m_next->m_prev = m_prev;
            m_parent = m_next = m_prev = nullptr;
        }

        Node* m_parent = nullptr;
        Node* m_next = nullptr;
        Node* m_prev = nullptr;
        Node* m_firstChild = nullptr;
        Node* m_lastChild = nullptr;
        T m_value{};
    };

    Tree() = default;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    virtual ~Tree() = default;

    Node* Root() { return &m_root; }
    const Node* Root() const { return &m_root; }

    // Makes a new node holding a copy of the value as the parent's last child.
    static Node* AppendChild(const T& value, Node* parent)
    {
        return InsertBefore(MakeNode(value), parent, nullptr);
    }

    // Makes a new node holding a copy of the value as the parent's first child (its last child
    // too when it had none): loaders that meet children last to first build with it.
    static Node* InsertFirstChild(Node* parent, const T& value)
    {
        return InsertBefore(MakeNode(value), parent, parent->m_firstChild);
    }

    // A new node holding a copy of the value, in no tree: the caller owns it until it is linked.
    static std::unique_ptr<Node> MakeNode(const T& value) { return std::unique_ptr<Node>(new Node(value)); }

    // Links a node of no tree (with its subtree) right before the sibling, under the sibling's
    // parent; without a sibling, as the parent's last child. The parent's links own the node from
    // here on; Remove or Destroy takes it back. The sibling must be in a tree and must not be the
    // node or lie in its subtree.
    static Node* InsertBefore(std::unique_ptr<Node> owned, Node* parent, Node* sibling)
    {
        Node* node = owned.release();
        if (sibling)
            parent = sibling->m_parent;
        node->m_parent = parent;
        node->m_next = sibling;
        node->m_prev = sibling ? sibling->m_prev : parent->m_lastChild;
        if (node->m_prev)
            node->m_prev->m_next = node;
        else
            parent->m_firstChild = node;
        if (sibling)
            sibling->m_prev = node;
        else
            parent->m_lastChild = node;
        return node;
    }

    // Unlinks the node with its subtree from its tree and hands it to the caller. Never call it
    // on the root.
    static std::unique_ptr<Node> Remove(Node* node)
    {
        node->Detach();
        return std::unique_ptr<Node>(node);
    }

    // True when the node is the other one or lies in its subtree.
    static bool IsWithin(const Node* node, const Node* ancestor)
    {
        for (; node; node = node->m_parent)
            if (node == ancestor)
                return true;
        return false;
    }

    // Detaches the node and destroys it with its subtree. Never call it on the root.
    static void Destroy(Node* node) { std::unique_ptr<Node> owned(node); }

private:
    Node m_root;
};

} // namespace Zelk
