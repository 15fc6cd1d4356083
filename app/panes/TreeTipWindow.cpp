#include "app/panes/TreeTipWindow.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

namespace Zelk::Gui {

namespace {

constexpr int kPadding = 2;

} // namespace

TreeTipWindow::TreeTipWindow(wxWindow* owner)
    : wxPopupWindow(owner, wxBORDER_SIMPLE), m_showTimer(this), m_hideTimer(this)
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK));
    SetForegroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT));
    Bind(wxEVT_PAINT, &TreeTipWindow::OnPaint, this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent& event) {
        if (event.GetId() == m_showTimer.GetId()) {
            Show();
            Refresh();
            m_hideTimer.StartOnce(kHideDelayMs);
        } else {
            Hide();
        }
    });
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

void TreeTipWindow::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    dc.SetFont(GetFont());
    dc.SetTextForeground(GetForegroundColour());
    dc.DrawText(m_text, kPadding, kPadding);
}

} // namespace Zelk::Gui
