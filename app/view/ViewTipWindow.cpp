/*
 * Shows a title and a text in a popup and takes it down again through handlers bound to the owner
 * view, to its top-level window and to a modal dialog hook. ShowTip stores the strings and
 * measures them, and OnPaint later draws them with the same fonts and padding, so a change to the
 * layout has to be made in both. The handlers on the owner and the frame skip their events first,
 * so that the view's and the frame's own handling still runs.
 */
#include "app/view/ViewTipWindow.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <algorithm>

namespace Zelk::Gui {

namespace {

constexpr int kPadding = 4;

} // namespace

ViewTipWindow::ViewTipWindow(wxWindow* owner)
    : wxPopupWindow(owner, wxBORDER_SIMPLE), m_owner(owner), m_frame(wxGetTopLevelParent(owner))
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    Bind(wxEVT_PAINT, &ViewTipWindow::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &ViewTipWindow::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &ViewTipWindow::OnMouse, this);
    Bind(wxEVT_LEFT_DCLICK, &ViewTipWindow::OnMouse, this);
    m_dialogHook.Register();
    m_owner->Bind(wxEVT_LEAVE_WINDOW, &ViewTipWindow::OnOwnerLeave, this);
    m_owner->Bind(wxEVT_KEY_DOWN, &ViewTipWindow::OnOwnerKey, this);
    m_owner->Bind(wxEVT_KILL_FOCUS, &ViewTipWindow::OnOwnerFocusLost, this);
    m_owner->Bind(wxEVT_SHOW, &ViewTipWindow::OnOwnerShown, this);
    // The owner may have no top-level parent, in which case deactivation is not watched.
    if (m_frame)
        m_frame->Bind(wxEVT_ACTIVATE, &ViewTipWindow::OnFrameActivated, this);
}

// The tip is the view's child and goes with it; the frame may outlive both.
ViewTipWindow::~ViewTipWindow()
{
    // Each Unbind repeats the event, method and sink of its Bind, since the toolkit removes only a
    // matching entry. A new Bind on the owner or the frame needs its pair here.
    m_dialogHook.Unregister();
    m_owner->Unbind(wxEVT_LEAVE_WINDOW, &ViewTipWindow::OnOwnerLeave, this);
    m_owner->Unbind(wxEVT_KEY_DOWN, &ViewTipWindow::OnOwnerKey, this);
    m_owner->Unbind(wxEVT_KILL_FOCUS, &ViewTipWindow::OnOwnerFocusLost, this);
    m_owner->Unbind(wxEVT_SHOW, &ViewTipWindow::OnOwnerShown, this);
    if (m_frame)
        m_frame->Unbind(wxEVT_ACTIVATE, &ViewTipWindow::OnFrameActivated, this);
}

void ViewTipWindow::ShowTip(const wxString& title, const wxString& text, const wxRect& clientRect)
{
    m_title = title;
    m_text = text;
    wxClientDC dc(this);
    wxFont bold = GetFont();
    bold.MakeBold();
    dc.SetFont(bold);
    // An empty title counts as zero by zero and takes no room. With a title of 80 by 16 and a text
    // of 120 by 32 the client area is 120 + 8 wide and 16 + 32 + 8 high, that is 128 by 56.
    const wxSize titleSize = m_title.empty() ? wxSize() : dc.GetMultiLineTextExtent(m_title);
    dc.SetFont(GetFont());
    const wxSize textSize = dc.GetMultiLineTextExtent(m_text);
    SetClientSize(std::max(titleSize.x, textSize.x) + 2 * kPadding, titleSize.y + textSize.y + 2 * kPadding);
    // Position works in screen coordinates and may put the tip on the other side of the point when
    // it would not fit on the screen.
    Position(m_owner->ClientToScreen(clientRect.GetBottomLeft()), wxSize(0, 0));
    Show();
    // A tip that is already up is reused, so new strings need a repaint even when the size stays
    // the same.
    Refresh();
}

void ViewTipWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    wxFont bold = GetFont();
    bold.MakeBold();
    int y = kPadding;
    if (!m_title.empty()) {
        dc.SetFont(bold);
        dc.DrawText(m_title, kPadding, y);
        // The text starts below the title: at 4 + 16 = 20 for a title 16 high.
        y += dc.GetMultiLineTextExtent(m_title).y;
    }
    dc.SetFont(GetFont());
    dc.DrawText(m_text, kPadding, y);
}

void ViewTipWindow::OnMouse(wxMouseEvent& event)
{
    const wxPoint screen = ClientToScreen(event.GetPosition());
    // Hidden before the lookup, or the window found under the pointer would be the tip itself.
    Hide();
    wxWindow* target = wxFindWindowAtPoint(screen);
    // The tip's parent is the view it belongs to: the view is the window that should get the
    // click, so only the tip itself (or a window of its own) is left out.
    if (!target || target == this || IsDescendant(target))
        return;
    // The copy carries the buttons and modifiers over, but its position must be in the target's
    // own coordinates: a click at screen (205, 310) on a target whose client area starts at (100,
    // 100) becomes (105, 210).
    wxMouseEvent passed(event);
    passed.SetEventObject(target);
    passed.SetId(target->GetId());
    passed.SetPosition(target->ScreenToClient(screen));
    target->GetEventHandler()->ProcessEvent(passed);
}

void ViewTipWindow::OnOwnerLeave(wxMouseEvent& event)
{
    event.Skip();
    // Leaving the view for the tip itself (it may lie over the view) keeps it.
    if (IsShown() && !GetScreenRect().Contains(wxGetMousePosition()))
        Hide();
}

void ViewTipWindow::OnOwnerKey(wxKeyEvent& event)
{
    event.Skip();
    if (IsShown())
        Hide();
}

void ViewTipWindow::OnOwnerFocusLost(wxFocusEvent& event)
{
    event.Skip();
    if (IsShown())
        Hide();
}

void ViewTipWindow::OnOwnerShown(wxShowEvent& event)
{
    event.Skip();
    // The event also comes when the view is shown, which leaves the tip alone.
    if (!event.IsShown() && IsShown())
        Hide();
}

void ViewTipWindow::OnFrameActivated(wxActivateEvent& event)
{
    event.Skip();
    if (!event.GetActive() && IsShown())
        Hide();
}

int ViewTipWindow::DialogHook::Enter(wxDialog*)
{
    if (m_tip.IsShown())
        m_tip.Hide();
    // wxID_NONE lets the dialog open as usual; any other value would be taken as its result and
    // the dialog would not be shown.
    return wxID_NONE;
}

} // namespace Zelk::Gui
