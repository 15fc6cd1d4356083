/*
 * Creates a pane's window in two steps: the constructor builds only the object, then Create makes
 * the native window, hides it and adds the content.
 */
#include "app/panes/PaneView.h"

namespace Zelk::Gui {

PaneView::PaneView() = default;

bool PaneView::Create(wxWindow* parent)
{
    if (!wxWindow::Create(parent, wxID_ANY, wxDefaultPosition, wxSize(0, 0), wxCLIP_CHILDREN))
        return false;
    Hide();
    m_content = CreateContent();
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if (m_content)
            m_content->SetSize(0, 0, event.GetSize().x, event.GetSize().y);
    });
    return true;
}

} // namespace Zelk::Gui
