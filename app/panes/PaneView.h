#pragma once

// PaneView: the window that fills a docking pane. Its creation makes one content window
// (CreateContent, given by each kind of pane) and every size keeps the content at (0, 0, width,
// height). The content is a child of the view; a null content leaves the pane empty.
#include <wx/window.h>

namespace Zelk::Gui {

class PaneView : public wxWindow
{
public:
    PaneView();
    // Creates the window (hidden, clipping its children) as a child of the parent.
    bool Create(wxWindow* parent);
    wxWindow* GetContent() const { return m_content; }

protected:
    // Makes the content as a child of this view; null when it cannot.
    virtual wxWindow* CreateContent() = 0;

private:
    wxWindow* m_content = nullptr;
};

} // namespace Zelk::Gui
