#include "app/panes/BookmarkDialog.h"

#include <wx/sizer.h>

#include "app/commands/core/services/DocumentView.h"
#include "app/panes/BookmarkManager.h"

namespace Zelk::Gui {

BookmarkDialog::BookmarkDialog(wxWindow* parent) : wxPanel(parent, wxID_ANY)
{
    m_tree = new wxTreeCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_SINGLE);
    m_tree->AddRoot(wxString());
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_tree, 1, wxEXPAND);
    SetSizer(sizer);
}

void BookmarkDialog::SetView(App::DocumentView* view)
{
    m_view = view;
    m_tree->DeleteChildren(m_tree->GetRootItem());
    if (!view)
        return;
    const auto* bookmarks = dynamic_cast<const DocumentBookmarks*>(&view->GetBookmarkManager());
    if (!bookmarks)
        return;
    for (const std::string& title : bookmarks->GetTopLevelTitles())
        m_tree->AppendItem(m_tree->GetRootItem(), wxString::FromUTF8(title));
}

void BookmarkDialog::UpdateFonts()
{
    ApplyFonts(*this);
    m_tree->Refresh();
}

std::vector<std::string> BookmarkDialog::GetTitles() const
{
    std::vector<std::string> titles;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = m_tree->GetFirstChild(m_tree->GetRootItem(), cookie); item.IsOk();
         item = m_tree->GetNextChild(m_tree->GetRootItem(), cookie))
        titles.push_back(m_tree->GetItemText(item).utf8_string());
    return titles;
}

} // namespace Zelk::Gui
