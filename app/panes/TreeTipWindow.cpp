#include "app/panes/TreeTipWindow.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace Zelk::Gui {

namespace {

constexpr int kPadding = 2;
constexpr int kShowTimer = 1;
constexpr int kHideTimer = 2;

} // namespace

TreeTipWindow::TreeTipWindow(wxWindow* owner)
    : wxPopupWindow(owner, wxBORDER_SIMPLE), m_showTimer(this, kShowTimer), m_hideTimer(this, kHideTimer)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    Bind(wxEVT_PAINT, &TreeTipWindow::OnPaint, this);
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            Show();
            Refresh();
            m_hideTimer.StartOnce(kHideDelayMs);
        },
        kShowTimer);
    Bind(
        wxEVT_TIMER, [this](wxTimerEvent&) { Hide(); }, kHideTimer);
    // The tip lies over the row under the pointer: what the mouse does on it goes to the tree.
    for (const wxEventTypeTag<wxMouseEvent>& type :
         {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
          wxEVT_MIDDLE_DOWN, wxEVT_MOUSEWHEEL, wxEVT_LEAVE_WINDOW})
        Bind(type, &TreeTipWindow::OnMouse, this);
}

void TreeTipWindow::ShowText(const wxString& text, const wxPoint& screenPoint)
{
    m_text = text;
    SetFont(GetParent()->GetFont());
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    const wxSize size = dc.GetTextExtent(text);
    // The text lands where the row draws it: the padding and the border lie before it.
    SetPosition(screenPoint - wxPoint(kPadding + 1, kPadding + 1));
    SetClientSize(size.x + 2 * kPadding, size.y + 2 * kPadding);
    m_hideTimer.Stop();
    if (IsShown()) {
        Refresh();
        m_hideTimer.StartOnce(kHideDelayMs);
    } else {
        m_showTimer.StartOnce(kShowDelayMs);
    }
}

void TreeTipWindow::HideText()
{
    m_showTimer.Stop();
    m_hideTimer.Stop();
    Hide();
}

void TreeTipWindow::OnMouse(wxMouseEvent& event)
{
    wxWindow* owner = GetParent();
    const wxPoint screen = ClientToScreen(event.GetPosition());
    wxMouseEvent passed(event);
    passed.SetEventObject(owner);
    passed.SetId(owner->GetId());
    passed.SetPosition(owner->ScreenToClient(screen));
    // Leaving the tip onto the tree is no leaving of the tree.
    if (event.GetEventType() == wxEVT_LEAVE_WINDOW && owner->GetScreenRect().Contains(screen))
        return;
    owner->GetEventHandler()->ProcessEvent(passed);
}

void TreeTipWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    dc.DrawText(m_text, kPadding, kPadding);
}

} // namespace Zelk::Gui
