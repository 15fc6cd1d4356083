#pragma once

// TreeTipWindow: the tip that shows the whole text of a tree row cut at the control's right edge.
// A borderless popup of the tree's font that appears 50 ms after it is asked for and hides after
// 5 seconds. It never captures the mouse: what the mouse does on it is handed to the tree, so the
// tree keeps its moves and clicks. The tree owns it.
#include <wx/popupwin.h>
#include <wx/timer.h>

namespace Zelk::Gui {

class TreeTipWindow final : public wxPopupWindow
{
public:
    static constexpr int kShowDelayMs = 50;
    static constexpr int kHideDelayMs = 5000;

    explicit TreeTipWindow(wxWindow* owner);

    // Shows the text with its top-left corner at the screen point (after the delay).
    void ShowText(const wxString& text, const wxPoint& screenPoint);
    void HideText();
    const wxString& GetText() const { return m_text; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    wxString m_text;
    wxTimer m_showTimer;
    wxTimer m_hideTimer;
};

} // namespace Zelk::Gui
