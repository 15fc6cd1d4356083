/*
 * Answers the bookmark manager's requests by passing them to the document view, and runs the one
 * exchange that takes two steps, picking a destination for a bookmark. StartDestinationPick()
 * notes the bookmark in s_pending and opens the pick dialog; FinishPendingPick() later takes that
 * note and sets the action. There is one note for all views, so a new pick replaces one still
 * waiting.
 */
#include "app/panes/ViewBookmarks.h"

#include <utility>

#include "app/commands/core/ActionStore.h"
#include "app/commands/core/services/PermissionGate.h"
#include "app/operations/ActionEditors.h"
#include "app/shell/core/texts/Languages.h"
#include "app/view/DocumentView.h"
#include "engine/document/navigation/PDFActionTree.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kSaveId = 57603;
constexpr uint32_t kUndoId = 57643;
constexpr uint32_t kRedoId = 57644;
constexpr int32_t kModifyContents = 8;
constexpr uint32_t kUntitledText = 4619;

// The bookmark whose destination is being picked: its manager's binding, held weakly, and the node.
struct PendingPick
{
    // Weak, so a pick left open does not keep the binding alive.
    std::weak_ptr<BookmarkBinding> binding;
    // A plain pointer that may outlive its node, so Contains() must confirm it before it is used.
    PDFOutlineNode* node = nullptr;
    // The chain the pick dialog was given: a pick into another chain is not the bookmark's.
    const PDFActionTree* tree = nullptr;
};
PendingPick s_pending;

} // namespace

// Null both when the view has no document and when its document is not loaded yet.
Zelk::Document* DocumentBookmarks::GetEngineDocument()
{
    App::PDFDocument* document = m_view.GetDocument();
    return document && document->IsLoaded() ? document->GetEngineDocument() : nullptr;
}

void DocumentBookmarks::OnEditRecorded()
{
    if (App::PDFDocument* document = m_view.GetDocument())
        document->SetModifiedFlag(true);
    // Refreshed after the modified flag is set, so an action whose state depends on the flag sees
    // the new value.
    for (uint32_t id : {kSaveId, kUndoId, kRedoId})
        App::ActionStore::Instance().Refresh(id);
}

void DocumentBookmarks::GoToDestination(const CPDF_Destination& destination)
{
    m_view.GoToDestination(destination);
}

void DocumentBookmarks::ExecuteActions(const PDFActionTree& actions)
{
    m_view.ExecuteAction(actions, true);
}

void DocumentBookmarks::InvalidateAnnotations()
{
    m_view.InvalidateAnnotations(false);
}

bool DocumentBookmarks::MayModify()
{
    return m_view.GetPermissionGate().IsAllowed(kModifyContents, true);
}

std::u16string DocumentBookmarks::GetUntitledText()
{
    return App::LoadLocalizedString(kUntitledText);
}

void DocumentBookmarks::StartDestinationPick(BookmarkManager& manager, PDFOutlineNode* node)
{
    PDFOutlineHierarchy* outline = manager.GetOutline();
    if (!outline)
        return;
    std::shared_ptr<PDFActionTree> tree;
    try {
        tree = outline->GetActions(node);
    } catch (const CZelk_Exception&) {
    }
    // Reached with no tree when the item has no actions or when reading them threw. Either way the
    // dialog gets an empty chain over the outline's catalog.
    if (!tree)
        tree = std::make_shared<PDFActionTree>(outline->GetActionCatalog());
    // Noted before the dialog is shown, so a pick made at any moment from then on finds it. The
    // tree is kept as a bare address, which FinishPendingPick() compares and does not follow.
    s_pending = {manager.GetBinding(), node, tree.get()};
    SelectDestinationDialog::GetInstance().Show(tree, &m_view, nullptr);
    m_view.SetMode(SelectDestinationDialog::kPickingMode);
    SelectDestinationDialog::SetPicking(true);
    m_view.SetFocus();
}

bool DocumentBookmarks::FinishPendingPick(const PDFActionTree& tree,
                                          const std::function<void(PDFActionTree&)>& append)
{
    if (!s_pending.node || s_pending.tree != &tree)
        return false;
    // Takes the note and clears it in one step, so the pick is over before append and SetAction()
    // run.
    const PendingPick pick = std::exchange(s_pending, PendingPick{});
    // The picked destination replaces the item's actions.
    PDFActionTree picked(tree.GetCatalog());
    append(picked);
    // The checks go from the outside in: the binding still exists, it still has a manager, and the
    // outline still holds the node. If one fails the action is dropped, yet the result is true,
    // because the pick did belong to a bookmark.
    if (const auto binding = pick.binding.lock();
        binding && binding->manager && binding->manager->Contains(pick.node))
        binding->manager->SetAction(pick.node, picked);
    return true;
}

} // namespace Zelk::Gui
