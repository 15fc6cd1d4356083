#pragma once

// DrawnButton: a push button whose face a subclass draws. It keeps the pushed state while the
// left button is held over it (and Space while it has the focus), and sends wxEVT_BUTTON when
// the press ends over it, as the toolkit's buttons do.
#include <wx/control.h>
#include <wx/dc.h>

namespace Zelk::App {

class DrawnButton : public wxControl
{
public:
    DrawnButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position,
                const wxSize& size);

    // Draws the face into the context, in client coordinates: what a paint of the button shows.
    virtual void Draw(wxDC& dc) = 0;

    bool IsPushed() const { return m_pushed; }

protected:
    // The toolkit's push button with the label, as a plain button of the theme looks.
    void DrawThemeButton(wxDC& dc);
    wxSize DoGetBestClientSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void SetPushed(bool pushed);
    void Click();

    bool m_pushed = false;
};

} // namespace Zelk::App
