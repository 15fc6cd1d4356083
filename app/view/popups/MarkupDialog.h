#pragma once

// MarkupDialog: the window of a markup annotation's popup. A borderless window floating over the
// main frame, filled with the popup colour inside a drawn frame, with the author and the date in a
// caption strip, the text box under it and a close button at the top right. Everything it decides
// is its MarkupPopup's; the window only draws, reports and moves where it is told. It drags
// itself by any part outside the text box and the button, and sizes itself by its bottom-right
// corner (window managers treat undecorated windows too differently to leave either to them).
#include <wx/frame.h>
#include <wx/weakref.h>

#include <memory>

#include "app/interactive/annotations/core/MarkupDialogStore.h"

class wxBitmapButton;
class wxTextCtrl;

namespace Zelk::Gui {

class MarkupDialog final : public wxFrame
{
public:
    // The ids of the text box and the close button.
    static constexpr int kTextId = 2602;
    static constexpr int kCloseId = 2611;
    // The corner that sizes the window.
    static constexpr int kSizingCorner = 8;

    MarkupDialog(wxWindow* owner, MarkupPopup& popup);

    // The popup's side of the window; the window is destroyed with it.
    static std::unique_ptr<MarkupPopupWindow> Make(wxWindow* owner, MarkupPopup& popup);

    // The popup goes before the window does (the window's end waits for the next idle time):
    // events that come meanwhile reach nothing.
    void Forget() { m_popup = nullptr; }
    wxTextCtrl* GetTextBox() const { return m_text; }
    wxBitmapButton* GetCloseButton() const { return m_close; }
    void SetColour(uint32_t colorRef);
    void LayOutChildren();

private:
    enum class Drag
    {
        None,
        Moving,
        Sizing,
    };

    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void EndDrag();
    void OnActivate(wxActivateEvent& event);
    void OnText(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    MarkupPopup* m_popup;
    wxTextCtrl* m_text = nullptr;
    wxBitmapButton* m_close = nullptr;
    wxColour m_colour;
    Drag m_drag = Drag::None;
    wxPoint m_dragStartPointer;
    wxRect m_dragStartRect;
};

} // namespace Zelk::Gui
