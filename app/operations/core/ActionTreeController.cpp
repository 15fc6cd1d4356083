/*
 * Turns the top-level chain of an action tree into list rows and feeds the tree control's events
 * back into the selection kept here. Rows are found by walking from GetFirstNode along Next, so
 * the nodes are raw pointers into the tree that m_tree keeps alive. A kind becomes a text in two
 * steps, GetTextId and then GetText. A selection change has no effect until SetView has been
 * called, and the listener runs last, when the new selection is already in place.
 */
#include "app/operations/core/ActionTreeController.h"

#include "app/panes/core/TreeViewCore.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/document/navigation/PDFActionLaunch.h"

namespace Zelk::App {

namespace {

constexpr uint32_t kTextGoTo = 5576;       // "Go to a Page"
constexpr uint32_t kTextLaunch = 5574;     // "Open a File"
constexpr uint32_t kTextUri = 5555;        // "Open a Web Page"
constexpr uint32_t kTextJavaScript = 7300; // "JavaScript"

} // namespace

ActionTreeController::ActionTreeController(std::shared_ptr<PDFActionTree> tree) : m_tree(std::move(tree))
{
    // Both start on the first action; with no tree or an empty chain GetFirstNode gives null and
    // nothing is selected.
    m_selected = m_top = GetFirstNode();
}

bool ActionTreeController::IsEmpty() const
{
    return !GetFirstNode();
}

ActionTreeController::Node* ActionTreeController::GetFirstNode() const
{
    return m_tree ? m_tree->Root()->FirstChild() : nullptr;
}

int32_t ActionTreeController::GetVisibleCount(const Node* first) const
{
    int32_t count = 0;
    for (; first; first = first->Next())
        ++count;
    return count;
}

uint32_t ActionTreeController::GetTextId(const Node* node) const
{
    if (!node || !node->Value())
        return 0;
    switch (node->Value()->GetKind()) {
    case kActionGoTo:
        return kTextGoTo;
    case kActionLaunch:
        return kTextLaunch;
    case kActionURI:
        return kTextUri;
    case kActionJavaScript:
        return kTextJavaScript;
    default:
        return 0;
    }
}

std::u16string ActionTreeController::GetText(const Node* node) const
{
    const uint32_t id = GetTextId(node);
    return id ? LoadLocalizedString(id) : std::u16string();
}

std::vector<ActionTreeController::Node*> ActionTreeController::GetRows() const
{
    std::vector<Node*> rows;
    for (Node* node = GetFirstNode(); node; node = node->Next())
        rows.push_back(node);
    return rows;
}

bool ActionTreeController::GetScript(const Node* node, std::string& script) const
{
    // Class and kind must both agree, since the kind alone does not prove that the object has a
    // script. A null node ends as a null action too, and script stays unchanged when the result is
    // false.
    const auto* action = node ? dynamic_cast<const PDFActionJavaScript*>(node->Value().get()) : nullptr;
    if (!action || action->GetKind() != kActionJavaScript)
        return false;
    const CAString text = action->GetScript();
    script.assign(text.GetData(), static_cast<size_t>(text.GetLength()));
    return true;
}

void ActionTreeController::ReplaceScript(Node* node, const std::string& script)
{
    if (!node || !m_tree)
        return;
    // Only this node's pointer changes, so another tree holding the same action keeps the old
    // script.
    node->Value() = std::make_shared<PDFActionJavaScript>(
        CAString(script.data(), static_cast<int32_t>(script.size())), m_tree->GetCatalog());
}

uint32_t ActionTreeController::GetTextColour(TreeNode node)
{
    return IsSelected(ToNode(node)) ? kSelectedTextColor : kTextColor;
}

void ActionTreeController::OnSelectionChanged(TreeNode)
{
    if (!m_view)
        return;
    m_selected = ToNode(m_view->GetSelected());
    // The rows the tree scrolled to stay where they are.
    if (m_view->GetFirstVisible())
        m_top = ToNode(m_view->GetFirstVisible());
    if (m_onSelection)
        m_onSelection();
}

void ActionTreeController::OnDoubleClick(const TreeHit& hit)
{
    if ((hit.flags & kTreeHitItem) && hit.node && m_onDoubleClick)
        m_onDoubleClick(ToNode(hit.node));
}

std::shared_ptr<PDFActionTree> CopyActionTree(const PDFActionTree& tree)
{
    auto copy = std::make_shared<PDFActionTree>(tree.GetCatalog());
    for (const auto& action : tree.GetActions())
        PDFActionTree::AppendChild(action, copy->Root());
    return copy;
}

} // namespace Zelk::App
