/*
 * Edits an action chain by relinking or deleting sibling nodes of its tree, and keeps the
 * controller's selected and top rows in step. Each move or deletion starts from the selection and
 * does nothing without one. Nodes are moved, not copied, so pointers to a moved node stay good,
 * while a deleted node must first give up its place as the top row.
 */
#include "app/operations/core/ActionListModel.h"

namespace Zelk::App {

void ActionListModel::SetActions(std::shared_ptr<PDFActionTree> tree)
{
    m_controller = std::make_unique<ActionTreeController>(std::move(tree));
}

ActionButtons ActionListModel::GetButtons() const
{
    const int32_t count = m_controller ? m_controller->GetVisibleCount(m_controller->GetFirstNode()) : 0;
    ActionButtons buttons;
    buttons.add = m_kind != ActionKind::kNone;
    buttons.remove = buttons.removeAll = count >= 1;
    // Up and down go by the count and a selection, not by the position: with two rows and the
    // first selected both are on, and MoveUp then does nothing.
    buttons.up = buttons.down = count >= 2 && GetSelected();
    return buttons;
}

void ActionListModel::Select(Node* node)
{
    if (m_controller)
        m_controller->Select(node);
}

namespace {

// Appends through the tree's adder; false without a tree.
template <class Add>
bool AddTo(const std::shared_ptr<PDFActionTree>& tree, const std::string& text, Add add)
{
    // GetActions gives null without a controller too, so this one test covers both cases.
    if (!tree)
        return false;
    ((*tree).*add)(CAString(text.data(), static_cast<int32_t>(text.size())));
    return true;
}

} // namespace

bool ActionListModel::AddUri(const std::string& uri)
{
    return AddTo(GetActions(), uri, &PDFActionTree::AddURIAction);
}

bool ActionListModel::AddLaunch(const std::string& path)
{
    return AddTo(GetActions(), path, &PDFActionTree::AddLaunchAction);
}

bool ActionListModel::AddJavaScript(const std::string& script)
{
    return AddTo(GetActions(), script, &PDFActionTree::AddJavaScriptAction);
}

void ActionListModel::MoveUp()
{
    Node* node = GetSelected();
    Node* previous = node ? node->Prev() : nullptr;
    if (!previous)
        return;
    // Asked before the relinking, since afterwards previous stands below node. With rows A, B, top
    // A and B selected, the result is B, A with B on top.
    const bool wasTop = m_controller->GetTop() == previous;
    PDFActionTree::InsertBefore(PDFActionTree::Remove(node), nullptr, previous);
    if (wasTop)
        m_controller->SetTop(node);
}

void ActionListModel::MoveDown()
{
    Node* node = GetSelected();
    Node* next = node ? node->Next() : nullptr;
    if (!next)
        return;
    Node* parent = node->Parent();
    if (m_controller->GetTop() == node)
        m_controller->SetTop(next);
    // Going before next's successor puts node just behind next: A, B, C with A selected becomes B,
    // A, C. When next is the last there is no successor, and the parent tells where to append.
    PDFActionTree::InsertBefore(PDFActionTree::Remove(node), parent, next->Next());
}

void ActionListModel::Delete()
{
    Node* node = GetSelected();
    if (!node)
        return;
    Node* previous = node->Prev();
    // The top moves to a neighbour while node still exists; when node was the only action it
    // becomes null.
    if (m_controller->GetTop() == node)
        m_controller->SetTop(previous ? previous : node->Next());
    PDFActionTree::Destroy(node);
    // Deleting A from A, B, C has no previous sibling, so B, the new first action, is selected.
    m_controller->Select(previous ? previous : m_controller->GetFirstNode());
}

void ActionListModel::DeleteAll()
{
    if (!m_controller || !GetActions())
        return;
    GetActions()->Root()->DeleteChildren();
    // Both pointers may still refer to deleted nodes and have to be cleared together.
    m_controller->Select(nullptr);
    m_controller->SetTop(nullptr);
}

} // namespace Zelk::App
