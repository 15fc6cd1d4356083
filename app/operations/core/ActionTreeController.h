#pragma once

// ActionTreeController: the rows of an action list over the top-level chain of an action tree:
// one row per action in running order, all at depth 0, with the text of the action's kind. The
// list's selection lives here, so that the window only draws and forwards clicks. Rows are never
// reordered by dragging: a drop changes nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/document/navigation/PDFActionTree.h"

namespace Zelk::App {

class ActionTreeController
{
public:
    using Node = PDFActionTree::Node;

    // Colour of a row's text (ARGB), and of the selected row's text.
    static constexpr uint32_t kTextColor = 0xFF000000;
    static constexpr uint32_t kSelectedTextColor = 0xFF15428B;

    explicit ActionTreeController(std::shared_ptr<PDFActionTree> tree);

    const std::shared_ptr<PDFActionTree>& GetTree() const { return m_tree; }

    bool IsEmpty() const;
    Node* GetParent(const Node*) const { return nullptr; }
    Node* GetFirstNode() const;
    Node* GetPrevVisible(const Node* node) const { return GetPrevSibling(node); }
    Node* GetNextVisible(const Node* node) const { return GetNextSibling(node); }
    // Rows from the node on, following next siblings (0 for none).
    int32_t GetVisibleCount(const Node* first) const;
    Node* GetPrevSibling(const Node* node) const { return node ? node->Prev() : nullptr; }
    Node* GetNextSibling(const Node* node) const { return node ? node->Next() : nullptr; }
    // Whether the node has children (never shown).
    bool HasChildren(const Node* node) const { return node && node->FirstChild(); }
    int32_t GetDepth(const Node* node) const { return node ? 0 : -1; }
    // The UI text id of the action's kind: go to a page, open a file, open a web page, script;
    // 0 for any other kind.
    uint32_t GetTextId(const Node* node) const;
    // The UI text of GetTextId in the current language; empty for 0.
    std::u16string GetText(const Node* node) const;
    // The rows in order.
    std::vector<Node*> GetRows() const;

    Node* GetSelected() const { return m_selected; }
    void Select(Node* node) { m_selected = node; }
    bool IsSelected(const Node* node) const { return node && node == m_selected; }
    // The first row shown at the top of the list.
    Node* GetTop() const { return m_top; }
    void SetTop(Node* node) { m_top = node; }

    bool MayDropOn(const Node* dragged, const Node* target) const { return dragged != target; }
    bool MayDrag(const Node*) const { return true; }
    void Drop(Node*, Node*) {}

    // The script of the row's action when it is a script action; nothing for other rows.
    bool GetScript(const Node* node, std::string& script) const;
    // Gives the row a new script action with the text (the action is shared with its previous
    // owners, so it is replaced rather than edited).
    void ReplaceScript(Node* node, const std::string& script);

private:
    std::shared_ptr<PDFActionTree> m_tree;
    Node* m_selected = nullptr;
    Node* m_top = nullptr;
};

// A new tree over the same actions, in the same order, bound to the same catalog: the editor's
// working copy, which leaves the original untouched until it is taken over.
std::shared_ptr<PDFActionTree> CopyActionTree(const PDFActionTree& tree);

} // namespace Zelk::App
