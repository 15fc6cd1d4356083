/*
 * Answers questions about a view's bookmarks from the outline of its engine document. The outline
 * is looked up again on each call, so nothing is cached when the view's document changes.
 */
#include "app/panes/BookmarkManager.h"

#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/navigation/PDFOutlineHierarchy.h"

namespace Zelk::Gui {

namespace {

PDFOutlineHierarchy* OutlineOf(const App::DocumentView& view)
{
    App::PDFDocument* document = view.GetDocument();
    // Null stands for both an unloaded document and a missing outline; the callers treat them
    // alike, as no bookmarks.
    if (!document || !document->IsLoaded() || !document->GetEngineDocument())
        return nullptr;
    return document->GetEngineDocument()->GetOutlines(false);
}

} // namespace

bool DocumentBookmarks::HasBookmarks() const
{
    PDFOutlineHierarchy* outline = OutlineOf(m_view);
    return outline && outline->GetFirstChild(nullptr);
}

std::vector<std::string> DocumentBookmarks::GetTopLevelTitles() const
{
    std::vector<std::string> titles;
    PDFOutlineHierarchy* outline = OutlineOf(m_view);
    if (!outline)
        return titles;
    // Follows siblings only, so nested items are left out.
    for (PDFOutlineNode* node = outline->GetFirstChild(nullptr); node; node = node->Next())
        titles.push_back(outline->GetTitle(node).ToUtf8());
    return titles;
}

} // namespace Zelk::Gui
