/*
 * Shows a markup popup as a borderless wx window and turns its mouse, keyboard and text events
 * into calls on a MarkupPopup. DialogWindow is the other direction: the popup places, shows,
 * colours and fills the window through it. Either side may end first, so DialogWindow holds the
 * window weakly, and the window's handlers check m_popup, which Forget clears. In a drag the
 * window works out a rectangle and hands it to the popup instead of moving itself.
 */
#include "app/view/popups/MarkupDialog.h"

#include <wx/bmpbuttn.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "app/commands/core/ActionStore.h"
#include "app/shell/FrameShortcuts.h"
#include "app/view/core/InteractionModes.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

constexpr int kMinimumWidth = 60;
constexpr int kMinimumHeight = 40;

// Red is in the lowest byte, then green, then blue; the top byte is ignored. 0x00332211 gives red
// 0x11, green 0x22 and blue 0x33.
wxColour ColourOf(uint32_t colorRef)
{
    return wxColour(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

wxString WxOf(const std::u16string& text)
{
    return wxString::FromUTF8(CUString(text).ToUtf8());
}

// The close button's face: a dark cross on the popup colour.
wxBitmap CloseBitmap(const wxColour& colour)
{
    wxBitmap bitmap(kPopupButtonSize, kPopupButtonSize, 24);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(wxBrush(colour));
    dc.Clear();
    // A lightness of 100 would leave the colour as it is, so 35 gives a much darker shade of the
    // same hue.
    dc.SetPen(wxPen(colour.ChangeLightness(35), 2));
    dc.DrawLine(4, 4, 12, 12);
    dc.DrawLine(12, 4, 4, 12);
    // A bitmap has to be out of its memory DC before it is used elsewhere, here before it is
    // returned.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// Turns a position and size into edges: x 10 and width 100 give left 10 and right 110. Place does
// the reverse.
WindowRect WindowRectOf(const wxRect& r)
{
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// The popup's side of a MarkupDialog; the dialog may go first (its owner destroyed), so it is held
// weakly.
class DialogWindow final : public MarkupPopupWindow
{
public:
    explicit DialogWindow(MarkupDialog* dialog) : m_dialog(dialog) {}
    // Forget comes first because hiding can itself send events, such as a loss of activation, and
    // these must not reach a popup that is going. Destroy, not delete, lets wx finish the events
    // still pending for the window.
    ~DialogWindow() override
    {
        if (m_dialog) {
            m_dialog->Forget();
            m_dialog->Hide();
            m_dialog->Destroy();
        }
    }
    void Place(const WindowRect& screen) override
    {
        if (!m_dialog)
            return;
        // Empty or inverted edges still give a window of at least one pixel each way.
        const wxRect wanted(screen.left, screen.top, std::max(1, screen.right - screen.left),
                            std::max(1, screen.bottom - screen.top));
        if (m_dialog->GetScreenRect() != wanted) {
            m_dialog->SetSize(wanted);
            m_dialog->LayOutChildren();
        }
        // Repainted even when the rectangle is unchanged, so that a changed caption is drawn.
        m_dialog->Refresh();
    }
    // Showing leaves the keyboard focus where it is; Raise is the call that brings the focus to
    // the text box.
    void Show(bool shown) override
    {
        if (!m_dialog || m_dialog->IsShown() == shown)
            return;
        if (shown)
            m_dialog->ShowWithoutActivating();
        else
            m_dialog->Hide();
    }
    bool IsShown() const override { return m_dialog && m_dialog->IsShown(); }
    WindowRect GetScreenRect() const override
    {
        return m_dialog ? WindowRectOf(m_dialog->GetScreenRect()) : WindowRect{};
    }
    void Raise() override
    {
        if (m_dialog) {
            m_dialog->Raise();
            m_dialog->GetTextBox()->SetFocus();
        }
    }
    void LoadText(const std::u16string& text) override
    {
        // ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so loaded text does not pass through
        // OnText and is not reported as typing.
        if (m_dialog)
            m_dialog->GetTextBox()->ChangeValue(WxOf(text));
    }
    void SetColour(uint32_t colorRef) override
    {
        if (m_dialog)
            m_dialog->SetColour(colorRef);
    }
    void SetReadOnly(bool readOnly) override
    {
        if (m_dialog)
            m_dialog->GetTextBox()->SetEditable(!readOnly);
    }
    // An alpha of 178 out of 255 is about 70 per cent opaque.
    void SetTranslucent(bool translucent) override
    {
        // Seen only where the window manager composes; elsewhere the call is refused, harmlessly.
        if (m_dialog && m_dialog->CanSetTransparent())
            m_dialog->SetTransparent(translucent ? 178 : wxALPHA_OPAQUE);
    }

private:
    // Becomes null by itself when wx destroys the window, hence the test before each use.
    wxWeakRef<MarkupDialog> m_dialog;
};

} // namespace

MarkupDialog::MarkupDialog(wxWindow* owner, MarkupPopup& popup)
    : wxFrame(owner, wxID_ANY, wxString(), wxDefaultPosition, wxSize(250, 120),
              wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_NO_TASKBAR),
      m_popup(&popup), m_colour(ColourOf(kDefaultPopupColor))
{
    // With this style the system does not erase the background, so OnPaint has to fill the whole
    // client area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_text = new wxTextCtrl(this, kTextId, wxString(), wxDefaultPosition, wxDefaultSize,
                            wxTE_MULTILINE | wxBORDER_NONE);
    m_close = new wxBitmapButton(this, kCloseId, CloseBitmap(m_colour), wxDefaultPosition,
                                 wxSize(kPopupButtonSize, kPopupButtonSize), wxBORDER_NONE);
    // Both children must exist by now: SetColour and LayOutChildren use them without a test.
    SetColour(kDefaultPopupColor);
    LayOutChildren();
    Bind(wxEVT_PAINT, &MarkupDialog::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &MarkupDialog::OnLeftDown, this);
    Bind(wxEVT_MOTION, &MarkupDialog::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &MarkupDialog::OnLeftUp, this);
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
        if (m_popup)
            m_popup->OnPointerLeft();
    });
    // The capture is already gone here, so the drag is ended without ReleaseMouse.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { EndDrag(); });
    Bind(wxEVT_ACTIVATE, &MarkupDialog::OnActivate, this);
    m_text->Bind(wxEVT_TEXT, &MarkupDialog::OnText, this);
    // A press activates the popup as a window manager's click-to-focus would (without one the
    // keys would stay with the main frame).
    m_text->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        if (!IsActive())
            Raise();
        // Lets the text box handle the press as well, to place its caret.
        event.Skip();
    });
    Bind(wxEVT_CHAR_HOOK, &MarkupDialog::OnCharHook, this);
    // Closing hides the window and gives it back to the pool: after the button's own handling.
    m_close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // m_popup is tested when the deferred call runs, since the popup may have gone in the
        // meantime.
        CallAfter([this] {
            if (m_popup)
                m_popup->OnClose();
        });
    });
}

std::unique_ptr<MarkupPopupWindow> MarkupDialog::Make(wxWindow* owner, MarkupPopup& popup)
{
    return std::make_unique<DialogWindow>(new MarkupDialog(owner, popup));
}

// The button's face has the colour painted into it, so a new bitmap is needed as well as a new
// background.
void MarkupDialog::SetColour(uint32_t colorRef)
{
    m_colour = ColourOf(colorRef);
    SetBackgroundColour(m_colour);
    m_text->SetBackgroundColour(m_colour);
    m_close->SetBackgroundColour(m_colour);
    m_close->SetBitmap(CloseBitmap(m_colour));
    Refresh();
}

void MarkupDialog::LayOutChildren()
{
    const wxSize size = GetClientSize();
    const int m = kPopupMargin;
    // Held at zero because wx reads a size of -1 as a request for the default.
    const int width = std::max(0, size.x - 2 * m);
    const int height = std::max(0, size.y - 2 * m - kPopupCaptionHeight);
    m_text->SetSize(m, m + kPopupCaptionHeight, width, height);
    // The button's right edge lines up with that of the text box.
    m_close->SetSize(m + width - kPopupButtonSize, m, kPopupButtonSize, kPopupButtonSize);
}

void MarkupDialog::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(m_colour));
    dc.Clear();
    // The frame, a darker shade of the colour, margin pixels wide.
    dc.SetPen(wxPen(m_colour.ChangeLightness(60), kPopupMargin));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The pen is centred on the rectangle's line, so the rectangle is inset by half the pen's
    // width to keep the frame inside the window.
    dc.DrawRectangle(kPopupMargin / 2, kPopupMargin / 2, size.x - kPopupMargin + 1,
                     size.y - kPopupMargin + 1);
    if (!m_popup || !m_popup->GetWrapper())
        return;
    const PopupCaption caption = m_popup->GetCaption();
    const wxString title = WxOf(caption.title.Str());
    const wxString date = wxString::FromUTF8(caption.date);
    dc.SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("Arial")));
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const int clientWidth = size.x - 2 * kPopupMargin;
    // The measured widths depend on the font set above. The layout works from the left margin,
    // which is added back when the date is drawn.
    const CaptionLayout layout =
        LayoutCaption(dc.GetTextExtent(title).x, dc.GetTextExtent(date).x, clientWidth, kPopupMargin);
    dc.DrawText(title, kPopupMargin, kPopupMargin);
    if (layout.showDate)
        dc.DrawText(date, kPopupMargin + layout.dateX, kPopupMargin);
}

void MarkupDialog::OnLeftDown(wxMouseEvent& event)
{
    if (!IsActive())
        Raise();
    const wxSize size = GetClientSize();
    // In a client area of 250 by 120, a press at (245, 115) sizes the window, while one at (245,
    // 100) moves it. The popup can refuse either, and then no drag starts.
    const bool corner = event.GetX() >= size.x - kSizingCorner && event.GetY() >= size.y - kSizingCorner;
    if (!m_popup || !(corner ? m_popup->BeginResize() : m_popup->BeginMove()))
        return;
    m_drag = corner ? Drag::Sizing : Drag::Moving;
    // Kept in screen coordinates: the window moves under the pointer, so positions relative to it
    // would shift during the drag.
    m_dragStartPointer = wxGetMouseState().GetPosition();
    m_dragStartRect = GetScreenRect();
    // With the capture, motion and the release still arrive when the pointer leaves the window.
    if (!HasCapture())
        CaptureMouse();
}

void MarkupDialog::OnMotion(wxMouseEvent& event)
{
    if (!m_popup) {
        event.Skip();
        return;
    }
    if (m_drag == Drag::None) {
        m_popup->OnPointerOver();
        event.Skip();
        return;
    }
    const wxPoint delta = wxGetMouseState().GetPosition() - m_dragStartPointer;
    // Each step starts from the rectangle at the press, not the last one, so the minimum size adds
    // no drift when the pointer comes back.
    wxRect rect = m_dragStartRect;
    if (m_drag == Drag::Moving) {
        rect.Offset(delta);
        m_popup->MoveTo(WindowRectOf(rect));
    } else {
        // The left and top edges stay put. From a width of 250, a pointer 220 pixels to the left
        // would leave 30, which is raised to 60.
        rect.width = std::max(kMinimumWidth, rect.width + delta.x);
        rect.height = std::max(kMinimumHeight, rect.height + delta.y);
        m_popup->ResizeTo(WindowRectOf(rect));
        LayOutChildren();
        Refresh();
    }
}

void MarkupDialog::OnLeftUp(wxMouseEvent&)
{
    if (HasCapture())
        ReleaseMouse();
    EndDrag();
}

void MarkupDialog::EndDrag()
{
    if (m_drag == Drag::None)
        return;
    // Cleared before the popup is told, so a second call, from a release or a lost capture,
    // returns at once. EndMove closes a resize as well as a move.
    m_drag = Drag::None;
    if (m_popup)
        m_popup->EndMove();
    // A size is stored without a step: the document can be saved all the same.
    App::ActionStore::Instance().Refresh(kSaveCommand);
}

void MarkupDialog::OnActivate(wxActivateEvent& event)
{
    if (m_popup)
        m_popup->OnActivate(event.GetActive());
    event.Skip();
}

void MarkupDialog::OnCharHook(wxKeyEvent& event)
{
    // The frame's shortcuts (save, undo, zoom, ...) act on the document from the popup as from the
    // pages (the popup's text has no undo of its own); the clipboard keys stay the text box's.
    const int key = event.GetKeyCode();
    // The modifiers must be Control alone; with Shift added, the key is looked up among the
    // shortcuts.
    const bool clipboard = event.GetModifiers() == wxMOD_CONTROL && (key == 'C' || key == 'X' || key == 'V');
    wxWindow* frame = GetParent() ? wxGetTopLevelParent(GetParent()) : nullptr;
    if (frame && !clipboard)
        for (const FrameShortcut& shortcut : GetFrameShortcuts()) {
            // The modifiers must match exactly. The first match uses up the key: returning without
            // Skip keeps it from the text box.
            if (shortcut.flags != event.GetModifiers() || shortcut.key != key)
                continue;
            const uint32_t id = shortcut.commandId;
            if (id == kExitCommand || id == kNextTabCommand || id == kPreviousTabCommand ||
                id == kNextTabPageKey || id == kPreviousTabPageKey) {
                // The frame's own: it closes or switches tabs.
                wxCommandEvent command(wxEVT_MENU, static_cast<int>(id));
                command.SetEventObject(frame);
                frame->GetEventHandler()->ProcessEvent(command);
            } else {
                App::ActionStore::Instance().Execute(id);
            }
            return;
        }
    event.Skip();
}

void MarkupDialog::OnText(wxCommandEvent&)
{
    if (!m_popup)
        return;
    m_popup->OnTextChanged(CUString::FromUtf8(m_text->GetValue().utf8_string()).Str());
    // The author and the date are the typist's and now; the document can be saved.
    RefreshRect(wxRect(0, 0, GetClientSize().x, kPopupMargin + kPopupCaptionHeight));
    App::ActionStore::Instance().Refresh(kSaveCommand);
}

} // namespace Zelk::Gui
