#pragma once

// DocumentBookmarks: the bookmarks of one document view, read from its engine document's outline.
// Until the bookmark editing comes, it answers whether the document has any and lists the
// top-level titles. It belongs to the view and borrows it.
#include <string>
#include <vector>

#include "app/commands/core/services/SidePanes.h"

namespace Zelk::App {
class DocumentView;
}

namespace Zelk::Gui {

class DocumentBookmarks final : public App::BookmarkManager
{
public:
    explicit DocumentBookmarks(App::DocumentView& view) : m_view(view) {}
    // True when the view's document is loaded and its outline has at least one item.
    bool HasBookmarks() const override;
    // The titles of the top-level items, in order (UTF-8); empty while the document is not loaded.
    std::vector<std::string> GetTopLevelTitles() const;

private:
    App::DocumentView& m_view;
};

} // namespace Zelk::Gui
