#pragma once

// The buttons under the file list of the combine and batch dialogs: Add Files… (a multiple
// selection with the dialog's filter), Add Folder… (the folder walked; text 16 when it cannot be
// read), Up, Down and Remove on the selected entry.
#include <functional>
#include <vector>

#include <wx/string.h>

#include "app/operations/core/ConvertList.h"

class wxButton;
class wxDataViewListCtrl;
class wxSizer;
class wxWindow;

namespace Zelk::Gui {

// Adds the buttons to the sizer and returns them; refresh shows the list again after a change and
// gets the row to select (-1 for none).
std::vector<wxButton*> AddFileListButtons(wxWindow* parent, wxSizer* sizer, App::FileList& list,
                                          wxDataViewListCtrl* view, const wxString& filter,
                                          std::function<void(int row)> refresh);

} // namespace Zelk::Gui
