#pragma once

// DocumentBookmarks: what the bookmarks controller needs of one document view (its engine
// document, its undo history, navigation, the permission check, the destination pick), and the
// controller itself. It belongs to the view and borrows it.
#include <functional>
#include <memory>
#include <string>

#include "app/panes/core/BookmarkManager.h"

namespace Zelk {
class PDFActionTree;
}

namespace Zelk::Gui {

class DocumentView;

class DocumentBookmarks final : public BookmarkHost
{
public:
    DocumentBookmarks(DocumentView& view, Zelk::UndoHistory& history) : m_view(view), m_history(history) {}

    BookmarkManager& GetManager() { return m_manager; }

    Zelk::Document* GetEngineDocument() override;
    Zelk::UndoHistory& GetUndoHistory() override { return m_history; }
    void OnEditRecorded() override;
    void GoToDestination(const CPDF_Destination& destination) override;
    void ExecuteActions(const PDFActionTree& actions) override;
    void InvalidateAnnotations() override;
    bool MayModify() override;
    std::u16string GetUntitledText() override;
    void StartDestinationPick(BookmarkManager& manager, PDFOutlineNode* node) override;

    // A destination was picked into the tree: when a bookmark's pick is pending, its item takes
    // a chain of the picked destination alone as its action (when the item is still in the
    // outline) and the pick ends; append adds the destination to a chain over the tree's catalog.
    // False when no bookmark pick was pending.
    static bool FinishPendingPick(const PDFActionTree& tree,
                                  const std::function<void(PDFActionTree&)>& append);

private:
    DocumentView& m_view;
    Zelk::UndoHistory& m_history;
    BookmarkManager m_manager{*this};
};

} // namespace Zelk::Gui
