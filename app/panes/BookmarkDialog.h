#pragma once

// BookmarkDialog: the panel of the bookmarks bar: the drawn tree (id 4600) over the bound view's
// outline, moved by drag and drop, and the Bookmark Properties window for the selected item's
// style and colour. The main frame owns it (as a child window of the bar); the view is borrowed
// until the next SetView.
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <string>
#include <vector>

#include "app/commands/core/services/SidePanes.h"
#include "app/panes/TreeView.h"
#include "app/panes/core/BookmarkManager.h"
#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::Gui {

// The style list and the colour button of the selected bookmark; hidden by its Close button.
class BookmarkProperties final : public App::SkinDialog
{
public:
    static constexpr int kTemplateId = 4606;
    static constexpr int kStyleList = 4608;
    static constexpr int kColourButton = 4609;

    explicit BookmarkProperties(wxWindow* parent);

    void BindItem(BookmarkManager* manager, PDFOutlineNode* node);
    void EnableEditing(bool enable);
    void ShowStyle(bool bold, bool italic);
    // 0xFFRRGGBB.
    void ShowColour(uint32_t argb);
    void SetTexts();

    wxChoice* GetStyleList() const { return m_style; }
    wxColourPickerCtrl* GetColourButton() const { return m_colour; }

private:
    wxStaticText* m_styleLabel;
    wxStaticText* m_colourLabel;
    wxChoice* m_style;
    wxColourPickerCtrl* m_colour;
    wxButton* m_close;
    BookmarkManager* m_manager = nullptr;
    PDFOutlineNode* m_node = nullptr;
};

class BookmarkDialog final : public wxPanel,
                             public App::DialogFontUpdater,
                             public App::BookmarkDialog,
                             private BookmarkPane
{
public:
    static constexpr int kTreeId = 4600;

    explicit BookmarkDialog(wxWindow* parent);
    ~BookmarkDialog() override;

    void SetView(App::DocumentView* view) override;
    void UpdateFonts() override;

    App::DocumentView* GetView() const { return m_view; }
    BookmarkManager* GetManager() const { return m_manager; }
    // The titles of the rows shown, in order (UTF-8).
    std::vector<std::string> GetTitles();
    TreeView* GetTreeView() const { return m_tree; }
    BookmarkProperties* GetProperties() const { return m_properties; }
    // The ids of the last context menu shown (0 a separator).
    const std::vector<int>& GetLastMenu() const { return m_lastMenu; }

private:
    // BookmarkPane
    App::TreeViewCore& GetTree() override { return m_tree->GetCore(); }
    void FocusTree() override { m_tree->SetFocus(); }
    int TrackMenu(const std::vector<int>& ids, App::TreePoint point) override;
    void ShowProperties() override;
    void OnBookmarkSelected(BookmarkManager& manager, PDFOutlineNode* node) override;

    TreeView* m_tree;
    BookmarkProperties* m_properties;
    App::DocumentView* m_view = nullptr;
    BookmarkManager* m_manager = nullptr;
    std::vector<int> m_lastMenu;
};

} // namespace Zelk::Gui
