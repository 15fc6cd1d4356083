/*
 * Shows a document's outline in a tree view and turns the user's commands on it into undoable
 * edits. The tree asks for rows through opaque node handles, which are converted to outline nodes
 * and answered from the current document. An edit is collected in one MultipleAction, performed,
 * and then handed to Record, which puts it in the host's history. Around the change stand small
 * steps that restore selection, top row and painting. These steps, the manager and the pane meet
 * in a shared binding, which a step holds weakly and checks before it touches the tree.
 */
#include "app/panes/core/BookmarkManager.h"

#include <algorithm>
#include <iterator>

#include "app/panes/core/TreeViewCore.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/editing/outline/PDFOutlineActions.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/UndoHistory.h"
#include "engine/objects/base/Exceptions.h"

namespace Zelk::Gui {

using App::ToTreeNode;
using App::TreeNode;

namespace {

// Values for the actOnUndo argument of the tree steps, which pick the one direction in which a
// step acts.
constexpr bool kOnUndo = true;
constexpr bool kOnDo = false;

} // namespace

// ---- The undo steps.

BookmarkTreeStep::BookmarkTreeStep(Kind kind, std::weak_ptr<BookmarkBinding> binding, bool actOnUndo,
                                   PDFOutlineNode* node)
    : RollableAction(!actOnUndo, -1), m_kind(kind), m_binding(std::move(binding)), m_node(node)
{
}

// Runs on do and redo. A step made for undo stays silent here, so both kinds can stand in the same
// edit.
void BookmarkTreeStep::Do(Zelk::Document*)
{
    if (!ActsOnUndo())
        Act();
}

void BookmarkTreeStep::Undo(Zelk::Document*)
{
    if (ActsOnUndo())
        Act();
}

// A step in the history may outlive the manager or the pane, so it locks the binding and gives up
// quietly when either is gone.
void BookmarkTreeStep::Act()
{
    const std::shared_ptr<BookmarkBinding> binding = m_binding.lock();
    if (!binding || !binding->pane || !binding->manager)
        return;
    App::TreeViewCore& tree = binding->pane->GetTree();
    // The pane's tree may be showing another controller, to which this step's node would mean
    // nothing.
    if (tree.GetController() != binding->manager)
        return;
    switch (m_kind) {
    case Kind::Marked:
        // Selecting and repainting are skipped when the node is already selected. A null node is a
        // valid target and stands for no selection, as after DeleteAll.
        if (tree.GetSelected() != ToTreeNode(m_node)) {
            tree.Select(ToTreeNode(m_node));
            tree.Invalidate();
        }
        break;
    case Kind::FirstVisible:
        tree.SetFirstVisible(ToTreeNode(m_node));
        break;
    case Kind::Invalidate:
        tree.Invalidate();
        break;
    }
}

// ---- The manager.

BookmarkManager::BookmarkManager(BookmarkHost& host)
    : m_host(host), m_binding(std::make_shared<BookmarkBinding>(BookmarkBinding{this, nullptr}))
{
}

// Clears both pointers, so that whoever still holds the shared binding finds null and not a
// destroyed manager.
BookmarkManager::~BookmarkManager()
{
    m_binding->manager = nullptr;
    m_binding->pane = nullptr;
}

void BookmarkManager::SetPane(BookmarkPane* pane)
{
    m_binding->pane = pane;
}

// Asking for the first child of null gives the first top-level item.
bool BookmarkManager::HasBookmarks() const
{
    PDFOutlineHierarchy* outline = GetOutline();
    return outline && outline->GetFirstChild(nullptr);
}

// Null without a document, and possibly null with one, so the queries below test the result and
// fall back to an empty answer.
PDFOutlineHierarchy* BookmarkManager::GetOutline() const
{
    Zelk::Document* document = m_host.GetEngineDocument();
    return document ? document->GetOutlines(false) : nullptr;
}

PDFOutlineHierarchy* BookmarkManager::EditableOutline()
{
    Zelk::Document* document = m_host.GetEngineDocument();
    return document ? document->GetOutlines(true) : nullptr;
}

// Climbs the raw Parent() links to the topmost node and compares it with the outline's root. A
// node of another outline, or one detached from this one, ends at a different top and gives false,
// as does null.
bool BookmarkManager::Contains(const PDFOutlineNode* node) const
{
    PDFOutlineHierarchy* outline = GetOutline();
    if (!outline || !node)
        return false;
    const PDFOutlineNode* root = outline->GetRootNode();
    while (node->Parent())
        node = node->Parent();
    return node == root;
}

App::TreeViewCore* BookmarkManager::Tree() const
{
    return m_binding->pane ? &m_binding->pane->GetTree() : nullptr;
}

// The tree's selection counts only while this manager is its controller; otherwise the handle
// could belong to something else and must not be read as an outline node.
PDFOutlineNode* BookmarkManager::Selected() const
{
    App::TreeViewCore* tree = Tree();
    return tree && tree->GetController() == this ? ToOutline(tree->GetSelected()) : nullptr;
}

PDFOutlineNode* BookmarkManager::FirstVisible() const
{
    App::TreeViewCore* tree = Tree();
    return tree && tree->GetController() == this ? ToOutline(tree->GetFirstVisible()) : nullptr;
}

void BookmarkManager::Invalidate()
{
    if (App::TreeViewCore* tree = Tree(); tree && tree->GetController() == this)
        tree->Invalidate();
}

bool BookmarkManager::IsEmpty()
{
    return !HasBookmarks();
}

TreeNode BookmarkManager::GetParent(TreeNode node)
{
    PDFOutlineHierarchy* outline = GetOutline();
    return outline ? ToTreeNode(outline->GetParent(ToOutline(node))) : nullptr;
}

TreeNode BookmarkManager::GetFirst()
{
    PDFOutlineHierarchy* outline = GetOutline();
    return outline ? ToTreeNode(outline->GetFirstChild(nullptr)) : nullptr;
}

// The row drawn just above. If A is open with children A1 and A2 and is followed by B, the row
// above B is A2; with A closed it is A.
TreeNode BookmarkManager::GetPrevVisible(TreeNode node)
{
    PDFOutlineHierarchy* outline = GetOutline();
    PDFOutlineNode* item = ToOutline(node);
    if (!outline || !item)
        return nullptr;
    PDFOutlineNode* previous = item->Prev();
    // A first sibling has its parent directly above it.
    if (!previous)
        return ToTreeNode(outline->GetParent(item));
    // Goes down through the last child of each open level, since the lowest shown descendant is
    // the row nearest to the item.
    while (outline->IsOpen(previous) && previous->LastChild())
        previous = previous->LastChild();
    return ToTreeNode(previous);
}

// The row drawn just below: the first child of an open item, else the next sibling of the item or
// of its nearest ancestor that has one. If A is open with A1 and A2 and is followed by B, A leads
// to A1, and A2 climbs to A and leads to B. The last row gives null.
TreeNode BookmarkManager::GetNextVisible(TreeNode node)
{
    PDFOutlineHierarchy* outline = GetOutline();
    PDFOutlineNode* item = ToOutline(node);
    if (!outline || !item)
        return nullptr;
    if (outline->IsOpen(item) && item->FirstChild())
        return ToTreeNode(item->FirstChild());
    for (; item; item = outline->GetParent(item))
        if (item->Next())
            return ToTreeNode(item->Next());
    return nullptr;
}

TreeNode BookmarkManager::GetPrevSibling(TreeNode node)
{
    return node ? ToTreeNode(ToOutline(node)->Prev()) : nullptr;
}

TreeNode BookmarkManager::GetNextSibling(TreeNode node)
{
    return node ? ToTreeNode(ToOutline(node)->Next()) : nullptr;
}

bool BookmarkManager::HasChildren(TreeNode node)
{
    return node && ToOutline(node)->FirstChild();
}

// Counts the ancestors that the outline's GetParent reports, so an item without a reported parent
// has depth 0.
int32_t BookmarkManager::GetDepth(TreeNode node)
{
    PDFOutlineHierarchy* outline = GetOutline();
    int32_t depth = 0;
    if (outline)
        for (PDFOutlineNode* parent = outline->GetParent(ToOutline(node)); parent;
             parent = outline->GetParent(parent))
            ++depth;
    return depth;
}

App::TreeIcon BookmarkManager::GetIcon(TreeNode)
{
    return {"ICON_RES", kIconId};
}

std::u16string BookmarkManager::GetText(TreeNode node)
{
    PDFOutlineHierarchy* outline = GetOutline();
    return outline ? std::u16string(outline->GetTitle(ToOutline(node)).View()) : std::u16string();
}

// Bit 2 of the flags is bold and bit 1 is italic, the same coding SetStyle writes. Flags of 3 give
// weight 700 with italic on.
App::TreeRowFont BookmarkManager::GetFont(TreeNode node)
{
    PDFOutlineHierarchy* outline = GetOutline();
    const int32_t flags = outline ? outline->GetFlags(ToOutline(node)) : 0;
    return {(flags & 2) ? 700 : 400, (flags & 1) != 0};
}

uint32_t BookmarkManager::GetTextColour(TreeNode node)
{
    PDFOutlineHierarchy* outline = GetOutline();
    return outline ? outline->GetColor(ToOutline(node)) : 0xFF000000;
}

// The test for null matters: without it a null node would equal the null that Selected returns
// when nothing is selected.
bool BookmarkManager::IsSelected(TreeNode node)
{
    return node && ToOutline(node) == Selected();
}

bool BookmarkManager::IsExpanded(TreeNode node)
{
    PDFOutlineHierarchy* outline = GetOutline();
    return outline && outline->IsOpen(ToOutline(node));
}

// Expanding and collapsing go straight to the outline and are not recorded in the history. An item
// already in the wanted state is left alone and causes no repaint.
void BookmarkManager::Expand(TreeNode node)
{
    PDFOutlineHierarchy* outline = GetOutline();
    if (!outline || !node || outline->IsOpen(ToOutline(node)))
        return;
    outline->Expand(ToOutline(node));
    Invalidate();
}

void BookmarkManager::Collapse(TreeNode node)
{
    PDFOutlineHierarchy* outline = GetOutline();
    if (!outline || !node || !outline->IsOpen(ToOutline(node)))
        return;
    outline->Collapse(ToOutline(node));
    Invalidate();
}

void BookmarkManager::Toggle(TreeNode node)
{
    if (!HasChildren(node))
        return;
    if (IsExpanded(node))
        Collapse(node);
    else
        Expand(node);
}

// Passes on the selection read back from the tree, not the argument, so the pane gets null when
// this manager does not control the tree.
void BookmarkManager::OnSelectionChanged(TreeNode)
{
    if (BookmarkPane* pane = m_binding->pane)
        pane->OnBookmarkSelected(*this, Selected());
}

// Follows the tree's selection and not the clicked node, so the row must already be selected when
// this is called.
void BookmarkManager::OnClick(TreeNode)
{
    GoToSelected();
}

void BookmarkManager::OnDoubleClick(const App::TreeHit& hit)
{
    if (hit.node && (hit.flags & App::kTreeHitItem) && HasChildren(hit.node))
        Toggle(hit.node);
}

// Returns the command ids for the menu at the point and sets hit to the item under it, or to null.
// An empty list means no menu: there is no pane, or the host forbids changes.
std::vector<int> BookmarkManager::ComposeMenu(App::TreePoint point, PDFOutlineNode** hit)
{
    *hit = nullptr;
    App::TreeViewCore* tree = Tree();
    if (!tree || !m_host.MayModify())
        return {};
    const App::TreeHit where = tree->HitTest(point);
    if (where.node && (where.flags & App::kTreeHitItem)) {
        *hit = ToOutline(where.node);
        // The row is selected before the menu opens because some commands, such as SetDestination,
        // work on the selection and not on hit.
        tree->Select(where.node);
        return {kAddChild,  kAddBefore, kAddAfter,       0,          kRename, 0, kRemove,
                kRemoveAll, 0,          kSetDestination, kProperties};
    }
    // Away from the items only one command makes sense: adding the first bookmark to an empty
    // outline, or removing all of them.
    return {IsEmpty() ? kAddBookmark : kRemoveAll};
}

void BookmarkManager::RunMenuCommand(int id, PDFOutlineNode* hit)
{
    switch (id) {
    case kAddChild:
        AddChild(hit);
        break;
    case kAddBefore:
        AddBefore(hit);
        break;
    case kAddAfter:
        AddAfter(hit);
        break;
    case kRename:
        // Only starts editing in the row; the new text comes back through OnRename.
        if (App::TreeViewCore* tree = Tree(); tree && hit)
            tree->BeginEdit(ToTreeNode(hit));
        break;
    case kRemove:
        Delete(hit);
        break;
    case kRemoveAll:
        DeleteAll();
        break;
    case kSetDestination:
        SetDestination();
        break;
    case kProperties:
        if (BookmarkPane* pane = m_binding->pane)
            pane->ShowProperties();
        break;
    // A null reference makes AddChild append at the top level.
    case kAddBookmark:
        AddChild(nullptr);
        break;
    // An id without a case, including the zeros in the composed list, does nothing.
    default:
        break;
    }
}

void BookmarkManager::OnContextMenu(App::TreePoint point)
{
    PDFOutlineNode* hit = nullptr;
    const std::vector<int> ids = ComposeMenu(point, &hit);
    BookmarkPane* pane = m_binding->pane;
    if (ids.empty() || !pane)
        return;
    RunMenuCommand(pane->TrackMenu(ids, point), hit);
}

void BookmarkManager::OnRename(TreeNode node, const std::u16string& text)
{
    Rename(ToOutline(node), text);
}

// Stricter than CanMove: dropping an item onto its present parent is refused, since it is already
// a child there.
bool BookmarkManager::CanDropOnto(TreeNode target, TreeNode dragged)
{
    PDFOutlineHierarchy* outline = GetOutline();
    if (!outline || !target || !dragged || target == dragged)
        return false;
    if (outline->GetParent(ToOutline(dragged)) == ToOutline(target))
        return false;
    return CanMove(target, dragged, App::TreeDropPosition::Into);
}

// Refuses to move an item relative to its own descendant, which would cut the branch off from the
// outline. Dragging A to A1, a child of A, fails because the climb from A1 meets A. The position
// plays no part, as all three places would lie inside the dragged branch.
bool BookmarkManager::CanMove(TreeNode target, TreeNode dragged, App::TreeDropPosition)
{
    if (!target || !dragged || target == dragged)
        return false;
    for (PDFOutlineNode* node = ToOutline(target)->Parent(); node; node = node->Parent())
        if (node == ToOutline(dragged))
            return false;
    return true;
}

// The tree names the target first, while the methods called here take the dragged item first.
void BookmarkManager::Move(TreeNode target, TreeNode dragged, App::TreeDropPosition position)
{
    switch (position) {
    case App::TreeDropPosition::Before:
        MoveBefore(ToOutline(dragged), ToOutline(target));
        break;
    case App::TreeDropPosition::After:
        MoveAfter(ToOutline(dragged), ToOutline(target));
        break;
    case App::TreeDropPosition::Into:
        MoveInto(ToOutline(dragged), ToOutline(target));
        break;
    }
}

// ---- Navigation.

void BookmarkManager::GoToSelected()
{
    PDFOutlineNode* node = Selected();
    PDFOutlineHierarchy* outline = GetOutline();
    if (!node || !outline)
        return;
    std::shared_ptr<CPDF_Destination> destination;
    // A destination takes precedence, and the item's actions run only when there is none or
    // reading it failed.
    try {
        destination = outline->GetDestination(node);
    } catch (const CZelk_Exception&) {
        // A broken Dest leads nowhere; the actions still may.
    }
    if (destination) {
        m_host.GoToDestination(*destination);
    } else {
        // Actions that cannot be read leave this pointer null, and the click then leads nowhere
        // without an error reaching the tree.
        std::unique_ptr<PDFActionTree> actions;
        try {
            actions = outline->GetActions(node);
        } catch (const CZelk_Exception&) {
        }
        if (actions)
            m_host.ExecuteActions(*actions);
    }
    // Reached whether or not the bookmark led anywhere, so the tree gets the focus back in either
    // case.
    m_host.InvalidateAnnotations();
    if (BookmarkPane* pane = m_binding->pane)
        pane->FocusTree();
}

// ---- Edits.

void BookmarkManager::Record(std::unique_ptr<MultipleAction> edit)
{
    // Takes ownership of an edit that the caller has already performed; the host is told once the
    // step is in the history.
    m_host.GetUndoHistory().Push(std::move(edit));
    m_host.OnEditRecorded();
}

// Adds the three steps that restore selection, top row and painting in one direction. Pass the
// document as doing when the edit has already been performed: the steps then run here, because no
// later Do of the whole edit will reach them. With null they wait for that Do.
void BookmarkManager::AddMarks(MultipleAction& edit, bool onUndo, PDFOutlineNode* marked,
                               PDFOutlineNode* first, Zelk::Document* doing) const
{
    std::unique_ptr<RollableAction> marks[] = {
        std::make_unique<MarkedBookmarkAction>(m_binding, onUndo, marked),
        std::make_unique<FirstVisibleBookmarkAction>(m_binding, onUndo, first),
        std::make_unique<InvalidateBookmarkNodes>(m_binding, onUndo)};
    // Those of after the edit stand in the reverse order of those of before it.
    if (!onUndo)
        std::reverse(std::begin(marks), std::end(marks));
    for (std::unique_ptr<RollableAction>& mark : marks) {
        // The step must run before it is moved into the edit, as the pointer is empty afterwards.
        if (doing)
            mark->Do(doing);
        edit.Add(std::move(mark));
    }
}

// The steps lie in mirror order around the change, undo steps in front and do steps behind. An
// edit undone from back to front thus reaches its undo steps after the flags are back.
void BookmarkManager::SetStyle(PDFOutlineNode* node, bool bold, bool italic)
{
    PDFOutlineHierarchy* outline = EditableOutline();
    if (!outline || !node)
        return;
    PDFOutlineActions actions(*outline);
    auto edit = std::make_unique<MultipleAction>();
    edit->Add(std::make_unique<MarkedBookmarkAction>(m_binding, kOnUndo, node));
    edit->Add(std::make_unique<InvalidateBookmarkNodes>(m_binding, kOnUndo));
    // Both styles are written together: bold with italic gives 3, and neither gives 0, which
    // clears them.
    edit->Add(actions.CreateSetFlagsAction(node, (bold ? 2 : 0) + (italic ? 1 : 0)));
    edit->Add(std::make_unique<InvalidateBookmarkNodes>(m_binding, kOnDo));
    edit->Add(std::make_unique<MarkedBookmarkAction>(m_binding, kOnDo, node));
    edit->Do(m_host.GetEngineDocument());
    Record(std::move(edit));
}

void BookmarkManager::SetColour(PDFOutlineNode* node, uint32_t argb)
{
    PDFOutlineHierarchy* outline = EditableOutline();
    if (!outline || !node)
        return;
    PDFOutlineActions actions(*outline);
    auto edit = std::make_unique<MultipleAction>();
    edit->Add(std::make_unique<MarkedBookmarkAction>(m_binding, kOnUndo, node));
    // Drops the alpha byte, so 0xFF336699 is stored as 0x336699.
    edit->Add(actions.CreateSetColorAction(node, argb & 0xFFFFFF));
    edit->Add(std::make_unique<MarkedBookmarkAction>(m_binding, kOnDo, node));
    edit->Do(m_host.GetEngineDocument());
    // The steps of this edit repaint only when the selection moves, so the new colour needs a
    // repaint of its own.
    Invalidate();
    Record(std::move(edit));
}

// Unchanged text returns early, so closing the row's editor without a change leaves no step in the
// history.
void BookmarkManager::Rename(PDFOutlineNode* node, const std::u16string& text)
{
    PDFOutlineHierarchy* outline = GetOutline();
    if (!outline || !node || outline->GetTitle(node).View() == text)
        return;
    PDFOutlineActions actions(*outline);
    auto edit = std::make_unique<MultipleAction>();
    edit->Add(std::make_unique<MarkedBookmarkAction>(m_binding, kOnUndo, node));
    edit->Add(std::make_unique<InvalidateBookmarkNodes>(m_binding, kOnUndo));
    edit->Add(actions.CreateSetTitleAction(node, CUString(text)));
    edit->Add(std::make_unique<InvalidateBookmarkNodes>(m_binding, kOnDo));
    edit->Add(std::make_unique<MarkedBookmarkAction>(m_binding, kOnDo, node));
    edit->Do(m_host.GetEngineDocument());
    Record(std::move(edit));
}

void BookmarkManager::SetAction(PDFOutlineNode* node, const PDFActionTree& chain)
{
    PDFOutlineHierarchy* outline = GetOutline();
    // Contains also turns away null and a node that is no longer part of this outline.
    if (!outline || !Contains(node))
        return;
    PDFOutlineActions actions(*outline);
    auto edit = std::make_unique<MultipleAction>();
    edit->Add(actions.CreateSetActionAction(node, chain));
    edit->Do(m_host.GetEngineDocument());
    Record(std::move(edit));
}

void BookmarkManager::AddChild(PDFOutlineNode* node)
{
    PDFOutlineHierarchy* outline = EditableOutline();
    if (!outline)
        return;
    // With a null node the new item goes after the last top-level item.
    Add(node, outline->GetLastChild(node), true, node, 0);
}

void BookmarkManager::AddBefore(PDFOutlineNode* node)
{
    PDFOutlineHierarchy* outline = EditableOutline();
    if (!outline || !node)
        return;
    // The place is given as the sibling to follow, so the item before the node is passed. For a
    // first sibling that is null, meaning the front.
    Add(outline->GetParent(node), node->Prev(), false, node, -1);
}

void BookmarkManager::AddAfter(PDFOutlineNode* node)
{
    PDFOutlineHierarchy* outline = EditableOutline();
    if (!outline || !node)
        return;
    Add(outline->GetParent(node), node, false, node, 1);
}

// Adds an item under the parent after the sibling. The new item is found from the reference
// once it exists: the reference's last child (asLastChild; the last top-level item for a null
// reference), else its previous (where −1) or next sibling.
void BookmarkManager::Add(PDFOutlineNode* parent, PDFOutlineNode* after, bool asLastChild,
                          PDFOutlineNode* reference, int where)
{
    // Callers have already obtained a non-null outline through EditableOutline, so it is used here
    // without a test.
    PDFOutlineHierarchy* outline = GetOutline();
    Zelk::Document* document = m_host.GetEngineDocument();
    PDFOutlineActions actions(*outline);
    std::unique_ptr<MultipleAction> insertion = actions.CreateInsertNodeAction(parent, after);
    if (!insertion)
        return;
    PDFOutlineNode* selected = Selected();
    PDFOutlineNode* first = FirstVisible();
    auto edit = std::make_unique<MultipleAction>();
    AddMarks(*edit, kOnUndo, selected, first);
    edit->Add(std::move(insertion));
    // The insertion has to run now, because the title step below needs the new node. From here on
    // each step is performed singly and then appended; a second Do of the whole edit would insert
    // again.
    edit->Do(document);

    // With siblings A and B, AddBefore(B) gives A, X, B, and B's previous is the new X;
    // AddAfter(A) finds the same X as A's next.
    PDFOutlineNode* added = asLastChild ? outline->GetLastChild(reference)
                            : where < 0 ? reference->Prev()
                                        : reference->Next();
    const auto perform = [&](std::unique_ptr<RollableAction> step) {
        step->Do(document);
        edit->Add(std::move(step));
    };
    if (added)
        perform(actions.CreateSetTitleAction(added, CUString(m_host.GetUntitledText())));
    // The same two nodes as before the edit: adding an item neither selects it nor scrolls to it.
    AddMarks(*edit, kOnDo, selected, first, document);
    Record(std::move(edit));
}

void BookmarkManager::Delete(PDFOutlineNode* node)
{
    PDFOutlineHierarchy* outline = GetOutline();
    if (!outline || !Contains(node))
        return;
    // Chooses what is selected afterwards: the previous sibling, else the parent, else the next
    // sibling. Of top-level A, B and C, deleting B selects A and deleting A selects B. A sole
    // top-level item leaves null. This is read before the removal, while the node's links still
    // hold.
    PDFOutlineNode* replacement = node->Prev() ? node->Prev() : outline->GetParent(node);
    if (!replacement)
        replacement = node->Next();
    PDFOutlineNode* first = FirstVisible();
    // The top row goes with the item when it is the item or lies inside it.
    PDFOutlineNode* newFirst = first;
    for (PDFOutlineNode* row = first; row; row = row->Parent())
        if (row == node)
            newFirst = replacement;
    PDFOutlineActions actions(*outline);
    std::unique_ptr<MultipleAction> removal = actions.CreateRemoveNodeAction(node);
    if (!removal)
        return;
    auto edit = std::make_unique<MultipleAction>();
    // Undo selects the deleted item itself, whatever was selected before.
    AddMarks(*edit, kOnUndo, node, first);
    edit->Add(std::move(removal));
    // Unlike in Add, the nodes to show afterwards are known in advance, so all steps are collected
    // first and one Do performs them.
    AddMarks(*edit, kOnDo, replacement, newFirst);
    edit->Do(m_host.GetEngineDocument());
    Record(std::move(edit));
}

void BookmarkManager::DeleteAll()
{
    PDFOutlineHierarchy* outline = GetOutline();
    if (!outline || !outline->GetFirstChild(nullptr))
        return;
    PDFOutlineActions actions(*outline);
    auto edit = std::make_unique<MultipleAction>();
    AddMarks(*edit, kOnUndo, Selected(), FirstVisible());
    // The edit holds only undo steps so far, and those do nothing on Do, so the tree is unchanged.
    // The removals below are performed one at a time and then appended.
    edit->Do(m_host.GetEngineDocument());
    // Each removal is built from the outline the one before left.
    while (PDFOutlineNode* item = outline->GetFirstChild(nullptr)) {
        std::unique_ptr<MultipleAction> removal = actions.CreateRemoveNodeAction(item);
        removal->Do(m_host.GetEngineDocument());
        edit->Add(std::move(removal));
    }
    // No item remains, so selection and top row are cleared. All removals share one history step,
    // and a single undo brings back the whole outline.
    AddMarks(*edit, kOnDo, nullptr, nullptr, m_host.GetEngineDocument());
    Record(std::move(edit));
}

// The common end of the three moves. The item goes under parent, behind after, where a null after
// means the first place. Selection and top row keep their nodes, since the move does not replace
// them.
void BookmarkManager::MoveTo(PDFOutlineNode* dragged, PDFOutlineNode* parent, PDFOutlineNode* after)
{
    PDFOutlineHierarchy* outline = GetOutline();
    if (!outline || !Contains(dragged))
        return;
    // Placing the item after itself keeps it where it is.
    if (after == dragged)
        after = dragged->Prev();
    PDFOutlineActions actions(*outline);
    std::unique_ptr<MultipleAction> move = actions.CreateMoveNodeAction(parent, after, dragged);
    if (!move)
        return;
    PDFOutlineNode* selected = Selected();
    PDFOutlineNode* first = FirstVisible();
    auto edit = std::make_unique<MultipleAction>();
    AddMarks(*edit, kOnUndo, selected, first);
    edit->Add(std::move(move));
    AddMarks(*edit, kOnDo, selected, first);
    edit->Do(m_host.GetEngineDocument());
    Record(std::move(edit));
}

// CanMove also rejects a null dragged item and a target equal to it, so MoveTo gets two distinct
// nodes of which neither is null.
void BookmarkManager::MoveBefore(PDFOutlineNode* dragged, PDFOutlineNode* target)
{
    PDFOutlineHierarchy* outline = GetOutline();
    if (!outline || !target ||
        !CanMove(ToTreeNode(target), ToTreeNode(dragged), App::TreeDropPosition::Before))
        return;
    MoveTo(dragged, outline->GetParent(target), target->Prev());
}

void BookmarkManager::MoveAfter(PDFOutlineNode* dragged, PDFOutlineNode* target)
{
    PDFOutlineHierarchy* outline = GetOutline();
    if (!outline || !target ||
        !CanMove(ToTreeNode(target), ToTreeNode(dragged), App::TreeDropPosition::After))
        return;
    MoveTo(dragged, outline->GetParent(target), target);
}

// The item becomes the target's last child; a target without children passes null and receives it
// as its first.
void BookmarkManager::MoveInto(PDFOutlineNode* dragged, PDFOutlineNode* target)
{
    PDFOutlineHierarchy* outline = GetOutline();
    if (!outline || !target || !CanMove(ToTreeNode(target), ToTreeNode(dragged), App::TreeDropPosition::Into))
        return;
    MoveTo(dragged, target, target->LastChild());
}

// Only starts the pick for the selected bookmark; nothing is changed or recorded here.
void BookmarkManager::SetDestination()
{
    if (PDFOutlineNode* node = Selected())
        m_host.StartDestinationPick(*this, node);
}

} // namespace Zelk::Gui
