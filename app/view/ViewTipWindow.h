#pragma once

// The view's tip: a small window with a title and a text beside a client rectangle of the view.
// A press, release or double click on it hides it and goes on to the window under the pointer,
// so that a click on the tip reaches the view once.
#include <wx/popupwin.h>

#include <wx/string.h>

namespace Zelk::Gui {

class ViewTipWindow final : public wxPopupWindow
{
public:
    explicit ViewTipWindow(wxWindow* owner);

    // Shows the title and text just below the owner's client rectangle.
    void ShowTip(const wxString& title, const wxString& text, const wxRect& clientRect);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    wxWindow* m_owner;
    wxString m_title;
    wxString m_text;
};

} // namespace Zelk::Gui
