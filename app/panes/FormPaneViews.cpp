#include "app/panes/FormPaneViews.h"

#include <wx/panel.h>

namespace Zelk::Gui {

wxWindow* FormPropertiesPaneView::CreateContent()
{
    return new wxPanel(this, wxID_ANY);
}

wxWindow* FormHierarchyPaneView::CreateContent()
{
    return new wxPanel(this, wxID_ANY);
}

} // namespace Zelk::Gui
