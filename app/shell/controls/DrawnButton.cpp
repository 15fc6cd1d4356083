/*
 * Turns mouse and key events into a pushed flag and a wxEVT_BUTTON event. A change of the flag
 * asks for a repaint, and OnPaint hands a buffered context to the subclass's Draw, which can call
 * DrawThemeButton for the usual face.
 */
#include "app/shell/controls/DrawnButton.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>

namespace Zelk::App {

DrawnButton::DrawnButton(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position,
                         const wxSize& size)
    : wxControl(parent, id, position, size, wxBORDER_NONE | wxWANTS_CHARS)
{
    SetLabel(label);
    // wxAutoBufferedPaintDC needs this style: the background is not erased separately, so Draw
    // must cover the whole client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Comes after SetLabel, because the best size is measured from the label.
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &DrawnButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &DrawnButton::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click; without this binding it would
    // not push the button.
    Bind(wxEVT_LEFT_DCLICK, &DrawnButton::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &DrawnButton::OnLeftUp, this);
    Bind(wxEVT_KEY_DOWN, &DrawnButton::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &DrawnButton::OnKeyUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &DrawnButton::OnCaptureLost, this);
}

void DrawnButton::DrawThemeButton(wxDC& dc)
{
    const wxRect client(GetClientSize());
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
    dc.Clear();
    int flags = m_pushed ? static_cast<int>(wxCONTROL_PRESSED) : 0;
    if (HasFocus())
        flags |= wxCONTROL_FOCUSED;
    if (!IsEnabled())
        flags |= wxCONTROL_DISABLED;
    wxRendererNative::Get().DrawPushButton(this, dc, client, flags);
    dc.SetFont(GetFont());
    dc.SetTextForeground(IsEnabled() ? GetForegroundColour() : wxColour(128, 128, 128));
    dc.DrawLabel(GetLabel(), client, wxALIGN_CENTRE);
}

wxSize DrawnButton::DoGetBestClientSize() const
{
    wxClientDC dc(const_cast<DrawnButton*>(this));
    dc.SetFont(GetFont());
    // An empty label is measured as "W", which keeps the height of a text line. A text of 30 by 16
    // gives 54 by 28.
    const wxSize text = dc.GetTextExtent(GetLabel().empty() ? wxString("W") : GetLabel());
    return wxSize(text.x + 24, text.y + 12);
}

void DrawnButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc);
}

void DrawnButton::SetPushed(bool pushed)
{
    if (m_pushed == pushed)
        return;
    m_pushed = pushed;
    Refresh();
}

void DrawnButton::Click()
{
    wxCommandEvent click(wxEVT_BUTTON, GetId());
    click.SetEventObject(this);
    ProcessWindowEvent(click);
}

void DrawnButton::OnLeftDown(wxMouseEvent&)
{
    SetFocus();
    // With the capture, the release reaches the button even when the mouse has left it.
    if (!HasCapture())
        CaptureMouse();
    SetPushed(true);
}

void DrawnButton::OnLeftUp(wxMouseEvent& event)
{
    if (HasCapture())
        ReleaseMouse();
    // Read before the flag is cleared. Dragging off does not clear it, so the position at release
    // decides whether this was a click.
    const bool wasPushed = m_pushed;
    SetPushed(false);
    if (wasPushed && wxRect(GetClientSize()).Contains(event.GetPosition()))
        Click();
}

void DrawnButton::OnKeyDown(wxKeyEvent& event)
{
    // Space clicks on release and Enter at once. Repeats of a held Space change nothing, as
    // SetPushed ignores an equal state.
    if (event.GetKeyCode() == WXK_SPACE)
        SetPushed(true);
    else if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER)
        Click();
    else
        event.Skip();
}

void DrawnButton::OnKeyUp(wxKeyEvent& event)
{
    // A Space pressed while the focus was elsewhere did not push the button, so its release is
    // passed on.
    if (event.GetKeyCode() == WXK_SPACE && m_pushed) {
        SetPushed(false);
        Click();
        return;
    }
    event.Skip();
}

void DrawnButton::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // wx requires this handler of a window that captures the mouse. The press is dropped without a
    // click.
    SetPushed(false);
}

} // namespace Zelk::App
