#pragma once

// SearchDialog: the panel of the find bar. The multi-document search comes with the side panes;
// until then the panel is empty, no search ever runs, and there are no results to forget. The
// main frame owns it (as a child window of the bar).
#include <wx/panel.h>

#include "app/commands/core/services/SidePanes.h"
#include "app/shell/dialogs/SkinDialog.h"

namespace Zelk::Gui {

class SearchDialog final : public wxPanel, public App::DialogFontUpdater, public App::SearchDialog
{
public:
    explicit SearchDialog(wxWindow* parent) : wxPanel(parent, wxID_ANY) {}

    void StopSearch() override {}
    void ForgetView(App::DocumentView*) override {}
    void UpdateFonts() override { ApplyFonts(*this); }
};

} // namespace Zelk::Gui
