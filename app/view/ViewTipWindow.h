#pragma once

// The view's tip: a small window with a title and a text beside a client rectangle of the view.
// A press, release or double click on it hides it and goes on to the window under the pointer,
// so that a click on the tip reaches the view once. It goes as a tooltip goes: when the pointer
// leaves the view (for anywhere but the tip), a key is pressed in the view, the view loses the
// keyboard or is hidden, when the window it is in stops being the active one, and when any modal
// dialog opens.
#include <wx/modalhook.h>
#include <wx/popupwin.h>

#include <wx/string.h>

namespace Zelk::Gui {

class ViewTipWindow final : public wxPopupWindow
{
public:
    explicit ViewTipWindow(wxWindow* owner);
    ~ViewTipWindow() override;

    // Shows the title and text just below the owner's client rectangle.
    void ShowTip(const wxString& title, const wxString& text, const wxRect& clientRect);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnOwnerLeave(wxMouseEvent& event);
    void OnOwnerKey(wxKeyEvent& event);
    void OnOwnerFocusLost(wxFocusEvent& event);
    void OnOwnerShown(wxShowEvent& event);
    void OnFrameActivated(wxActivateEvent& event);

    // Hides the tip as a modal dialog opens, which the frame's activation may not tell (no window
    // manager, or a dialog without a parent).
    class DialogHook final : public wxModalDialogHook
    {
    public:
        explicit DialogHook(ViewTipWindow& tip) : m_tip(tip) {}

    protected:
        int Enter(wxDialog* dialog) override;
        void Exit(wxDialog*) override {}

    private:
        ViewTipWindow& m_tip;
    };

    wxWindow* m_owner;
    DialogHook m_dialogHook{*this};
    // The window the view is in, whose deactivation hides the tip.
    wxWindow* m_frame;
    wxString m_title;
    wxString m_text;
};

} // namespace Zelk::Gui
