#pragma once

// BookmarkManager: the bookmarks tree's controller over one document's outline, and its edits.
// Every view owns one; the bookmarks pane binds the active view's manager to its tree. Rows are
// the outline's nodes. Queries never create an outline: only an edit does. Every edit is one
// undoable composite in the document's history, with steps that keep the tree's selection and top
// row in step with undo and redo; those steps reach the tree through a weak handle of the
// manager's pane binding, so they act only while the manager is bound and do nothing once it has
// gone. UI thread only. The host and the pane are borrowed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/core/services/SidePanes.h"
#include "app/panes/core/TreeViewController.h"
#include "engine/document/navigation/PDFOutlineHierarchy.h"
#include "engine/editing/undo/RollableAction.h"

namespace Zelk {
class Document;
class MultipleAction;
class PDFActionTree;
class UndoHistory;
} // namespace Zelk

namespace Zelk::App {
class TreeViewCore;
}

namespace Zelk::Gui {

class BookmarkManager;

// What the manager needs of its document view.
class BookmarkHost
{
public:
    virtual ~BookmarkHost() = default;
    // The engine document while it is loaded, else null.
    virtual Zelk::Document* GetEngineDocument() = 0;
    virtual Zelk::UndoHistory& GetUndoHistory() = 0;
    // An edit was recorded: the document is modified; Save, Undo and Redo are refreshed.
    virtual void OnEditRecorded() = 0;
    virtual void GoToDestination(const CPDF_Destination& destination) = 0;
    // Runs the chain as the user's own action.
    virtual void ExecuteActions(const PDFActionTree& actions) = 0;
    virtual void InvalidateAnnotations() = 0;
    // Whether the document may be modified (the user may be asked).
    virtual bool MayModify() = 0;
    // UI text 4619 in the current language.
    virtual std::u16string GetUntitledText() = 0;
    // Lets the user pick a new destination for the node on a page.
    virtual void StartDestinationPick(BookmarkManager& manager, PDFOutlineNode* node) = 0;
};

// What the manager needs of the pane it is bound to.
class BookmarkPane
{
public:
    virtual ~BookmarkPane() = default;
    virtual App::TreeViewCore& GetTree() = 0;
    virtual void FocusTree() = 0;
    // Tracks a popup of the command ids (0 a separator) at the tree's client point; the chosen id,
    // 0 for none.
    virtual int TrackMenu(const std::vector<int>& ids, App::TreePoint point) = 0;
    virtual void ShowProperties() = 0;
    // The selection changed: the properties window follows (null: nothing selected).
    virtual void OnBookmarkSelected(BookmarkManager& manager, PDFOutlineNode* node) = 0;
};

// The pane a manager is bound to; the undo steps hold it weakly.
struct BookmarkBinding
{
    BookmarkManager* manager = nullptr;
    BookmarkPane* pane = nullptr;
};

class BookmarkManager final : public App::BookmarkManager, public App::TreeViewController
{
public:
    // Menu ids and their UI texts.
    enum MenuId : int
    {
        kAddChild = 4611,
        kAddBefore = 4612,
        kAddAfter = 4613,
        kRename = 4614,
        kRemove = 4615,
        kSetDestination = 4616,
        kProperties = 4617,
        kAddBookmark = 4618,
        kRemoveAll = 4620,
    };
    static constexpr uint16_t kIconId = 4605;

    explicit BookmarkManager(BookmarkHost& host);
    ~BookmarkManager() override;
    BookmarkManager(const BookmarkManager&) = delete;
    BookmarkManager& operator=(const BookmarkManager&) = delete;

    // The pane this manager's rows are shown in; null unbinds.
    void SetPane(BookmarkPane* pane);
    BookmarkPane* GetPane() const { return m_binding->pane; }
    std::weak_ptr<BookmarkBinding> GetBinding() const { return m_binding; }

    // The frame's question: whether the outline has an item.
    bool HasBookmarks() const override;

    static PDFOutlineNode* ToOutline(App::TreeNode node) { return App::FromTreeNode<PDFOutlineNode>(node); }
    // The outline without creating one; null while the document is not loaded or has none.
    PDFOutlineHierarchy* GetOutline() const;
    // Whether the node is an item of the outline as it stands.
    bool Contains(const PDFOutlineNode* node) const;

    // ---- The controller.
    bool IsEmpty() override;
    App::TreeNode GetParent(App::TreeNode node) override;
    App::TreeNode GetFirst() override;
    App::TreeNode GetPrevVisible(App::TreeNode node) override;
    App::TreeNode GetNextVisible(App::TreeNode node) override;
    App::TreeNode GetPrevSibling(App::TreeNode node) override;
    App::TreeNode GetNextSibling(App::TreeNode node) override;
    bool HasChildren(App::TreeNode node) override;
    int32_t GetDepth(App::TreeNode node) override;
    App::TreeIcon GetIcon(App::TreeNode node) override;
    std::u16string GetText(App::TreeNode node) override;
    App::TreeRowFont GetFont(App::TreeNode node) override;
    uint32_t GetTextColour(App::TreeNode node) override;
    bool IsSelected(App::TreeNode node) override;
    bool IsExpanded(App::TreeNode node) override;
    void Expand(App::TreeNode node) override;
    void Collapse(App::TreeNode node) override;
    void Toggle(App::TreeNode node) override;
    void OnSelectionChanged(App::TreeNode previous) override;
    void OnClick(App::TreeNode node) override;
    void OnDoubleClick(const App::TreeHit& hit) override;
    void OnContextMenu(App::TreePoint point) override;
    void OnRename(App::TreeNode node, const std::u16string& text) override;
    bool CanDropOnto(App::TreeNode target, App::TreeNode dragged) override;
    bool CanMove(App::TreeNode target, App::TreeNode dragged, App::TreeDropPosition position) override;
    void DropOnto(App::TreeNode, App::TreeNode) override {}
    void Move(App::TreeNode target, App::TreeNode dragged, App::TreeDropPosition position) override;

    // The ids of the context menu at the point (0 a separator), selecting a hit item; empty when
    // the document may not be modified.
    std::vector<int> ComposeMenu(App::TreePoint point, PDFOutlineNode** hit);
    // Runs a menu id for the hit item.
    void RunMenuCommand(int id, PDFOutlineNode* hit);

    // ---- Navigation and edits.
    // The selected item's destination, else its actions; the focus returns to the tree.
    void GoToSelected();
    void SetStyle(PDFOutlineNode* node, bool bold, bool italic);
    // 0xFFRRGGBB.
    void SetColour(PDFOutlineNode* node, uint32_t argb);
    // Only a changed title makes an edit.
    void Rename(PDFOutlineNode* node, const std::u16string& text);
    void SetAction(PDFOutlineNode* node, const PDFActionTree& actions);
    // Null adds a top-level item at the end.
    void AddChild(PDFOutlineNode* node);
    void AddBefore(PDFOutlineNode* node);
    void AddAfter(PDFOutlineNode* node);
    void Delete(PDFOutlineNode* node);
    void DeleteAll();
    void MoveBefore(PDFOutlineNode* dragged, PDFOutlineNode* target);
    void MoveAfter(PDFOutlineNode* dragged, PDFOutlineNode* target);
    void MoveInto(PDFOutlineNode* dragged, PDFOutlineNode* target);
    // Starts picking a destination for the selected item.
    void SetDestination();

private:
    PDFOutlineHierarchy* EditableOutline();
    App::TreeViewCore* Tree() const;
    PDFOutlineNode* Selected() const;
    PDFOutlineNode* FirstVisible() const;
    void Invalidate();
    // Performs, records and announces a composite already built.
    void Record(std::unique_ptr<MultipleAction> edit);
    // Adds the marks that frame an edit of the outline: onUndo, those that bring back the marked
    // and the top row before it (marked row, top row, rows drawn again); else those it leaves
    // (rows drawn again, top row, marked row). With `doing`, each is done on it as it is added
    // (the edit has already been done).
    void AddMarks(MultipleAction& edit, bool onUndo, PDFOutlineNode* marked, PDFOutlineNode* first,
                  Zelk::Document* doing = nullptr) const;
    void Add(PDFOutlineNode* parent, PDFOutlineNode* after, bool asLastChild, PDFOutlineNode* reference,
             int where);
    void MoveTo(PDFOutlineNode* dragged, PDFOutlineNode* parent, PDFOutlineNode* after);

    BookmarkHost& m_host;
    std::shared_ptr<BookmarkBinding> m_binding;
};

// The undo steps that keep the tree in step. With actOnUndo they act when the edit is undone,
// else when it is done or redone; they lead the view nowhere.
class BookmarkTreeStep : public RollableAction
{
public:
    enum class Kind
    {
        Marked,
        FirstVisible,
        Invalidate
    };
    BookmarkTreeStep(Kind kind, std::weak_ptr<BookmarkBinding> binding, bool actOnUndo, PDFOutlineNode* node);
    void Do(Zelk::Document*) override;
    void Undo(Zelk::Document*) override;
    bool ActsOnUndo() const { return !forward; }

private:
    void Act();

    Kind m_kind;
    std::weak_ptr<BookmarkBinding> m_binding;
    PDFOutlineNode* m_node;
};

// Makes the node the tree's selection (null: none).
class MarkedBookmarkAction final : public BookmarkTreeStep
{
public:
    MarkedBookmarkAction(std::weak_ptr<BookmarkBinding> binding, bool actOnUndo, PDFOutlineNode* node)
        : BookmarkTreeStep(Kind::Marked, std::move(binding), actOnUndo, node)
    {
    }
};

// Makes the node the tree's top row (null: the first).
class FirstVisibleBookmarkAction final : public BookmarkTreeStep
{
public:
    FirstVisibleBookmarkAction(std::weak_ptr<BookmarkBinding> binding, bool actOnUndo, PDFOutlineNode* node)
        : BookmarkTreeStep(Kind::FirstVisible, std::move(binding), actOnUndo, node)
    {
    }
};

// Lays the tree's rows out again.
class InvalidateBookmarkNodes final : public BookmarkTreeStep
{
public:
    InvalidateBookmarkNodes(std::weak_ptr<BookmarkBinding> binding, bool actOnUndo)
        : BookmarkTreeStep(Kind::Invalidate, std::move(binding), actOnUndo, nullptr)
    {
    }
};

} // namespace Zelk::Gui
