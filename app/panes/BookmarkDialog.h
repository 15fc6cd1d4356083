#pragma once

// BookmarkDialog: the panel of the bookmarks bar. Until the bookmarks pane proper comes it shows
// the top-level titles of the bound view's outline as a flat tree. The main frame owns it (as a
// child window of the bar); the view is borrowed until the next SetView.
#include <wx/panel.h>
#include <wx/treectrl.h>

#include <string>
#include <vector>

#include "app/commands/core/services/SidePanes.h"
#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::Gui {

class BookmarkDialog final : public wxPanel, public App::DialogFontUpdater, public App::BookmarkDialog
{
public:
    explicit BookmarkDialog(wxWindow* parent);

    void SetView(App::DocumentView* view) override;
    void UpdateFonts() override;

    App::DocumentView* GetView() const { return m_view; }
    // The titles the tree shows, in order (UTF-8).
    std::vector<std::string> GetTitles() const;
    wxTreeCtrl* GetTree() const { return m_tree; }

private:
    wxTreeCtrl* m_tree;
    App::DocumentView* m_view = nullptr;
};

} // namespace Zelk::Gui
