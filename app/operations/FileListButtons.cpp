/*
 * Makes the row of buttons that edit a file list and keeps its view in step. A click changes the
 * list first and then calls refresh, which gets the row to select. The view's rows must stand in
 * the list's order, because the selected row is used directly as the list's index.
 */
#include "app/operations/FileListButtons.h"

#include <wx/button.h>
#include <wx/dataview.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

std::vector<wxButton*> AddFileListButtons(wxWindow* parent, wxSizer* sizer, App::FileList& list,
                                          wxDataViewListCtrl* view, const wxString& filter,
                                          std::function<void(int row)> refresh)
{
    std::vector<wxButton*> buttons;
    // The buttons come back in the order of these calls: files, folder, Up, Down, Remove.
    const auto add = [&](const wxString& label, std::function<void()> action) {
        auto* button = new wxButton(parent, wxID_ANY, label);
        button->Bind(wxEVT_BUTTON, [action](wxCommandEvent&) { action(); });
        sizer->Add(button, 0, wxRIGHT, 4);
        buttons.push_back(button);
    };
    // The list is held by reference and must outlive the buttons; the view, the filter and refresh
    // are copied.
    add(App::ToWxString(App::LoadLocalizedString(6278)), [=, &list] {
        wxFileDialog box(parent, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString, filter,
                         wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
        if (box.ShowModal() != wxID_OK)
            return;
        wxArrayString paths;
        box.GetPaths(paths);
        for (const wxString& path : paths)
            list.Add(path.utf8_string());
        refresh(-1);
    });
    add(App::ToWxString(App::LoadLocalizedString(6279)), [=, &list] {
        wxDirDialog box(parent);
        if (box.ShowModal() != wxID_OK)
            return;
        if (!list.AddFolder(box.GetPath().utf8_string())) {
            wxMessageDialog error(parent, App::ToWxString(App::LoadLocalizedString(16)), "Zelk PDF",
                                  wxOK | wxICON_ERROR);
            error.ShowModal();
        }
        // Runs after a failed walk too, so the view shows whatever the list then holds.
        refresh(-1);
    });
    add("Up", [=, &list] {
        const int row = view->GetSelectedRow();
        // The selection follows the moved entry: from row 2, a successful MoveUp(2) leads to
        // refresh(1). At the top nothing is refreshed.
        if (row != wxNOT_FOUND && list.MoveUp(static_cast<size_t>(row)))
            refresh(row - 1);
    });
    add("Down", [=, &list] {
        const int row = view->GetSelectedRow();
        if (row != wxNOT_FOUND && list.MoveDown(static_cast<size_t>(row)))
            refresh(row + 1);
    });
    add("Remove", [=, &list] {
        // No selection is -1, which must be caught before the cast turns it into a huge index.
        const int row = view->GetSelectedRow();
        if (row != wxNOT_FOUND && list.Remove(static_cast<size_t>(row)))
            refresh(-1);
    });
    return buttons;
}

} // namespace Zelk::Gui
