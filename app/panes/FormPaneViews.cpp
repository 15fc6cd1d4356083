#include "app/panes/FormPaneViews.h"

#include <wx/panel.h>

#include "app/panes/TreeView.h"

namespace Zelk::Gui {

wxWindow* FormPropertiesPaneView::CreateContent()
{
    return new wxPanel(this, wxID_ANY);
}

wxWindow* FormHierarchyPaneView::CreateContent()
{
    // A tree without a controller: the pane shows no rows.
    return new TreeView(this, kTreeId);
}

} // namespace Zelk::Gui
