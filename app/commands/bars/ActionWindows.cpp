/*
 * Ties three toolkit windows, a self-drawn picture button, a text field and a slider, to the
 * control objects that decide what a gesture means. Each constructor binds its handlers first and
 * hands the window to its control with SetWindow last. From then on a gesture travels from handler
 * to control, and the control answers through the overridden setters that change text, picture or
 * position. Handlers ask for the control anew at each event and leave it alone when there is none.
 * Most events are skipped so that the toolkit's own handling still follows; refused keys, the
 * right button and the wheel stop here.
 */
#include "app/commands/bars/ActionWindows.h"

#include <wx/dcbuffer.h>

#include "app/commands/bars/CommandImages.h"
#include "app/commands/core/CommandHost.h"
#include "app/shell/dialogs/WxText.h"

namespace Zelk::Gui {

namespace {

// Pictures are asked for at this size whatever the pane's height. OnPaint only centres them: in a
// pane 22 pixels high the picture starts at (22 - 16) / 2 = 3.
constexpr int kImageSize = 16;
// The picture of a hot button is this much lighter (the toolkit's percentage).
constexpr int kHotLightness = 130;

// Both Enter keys become one value, so a control cannot tell them apart. Everything not listed,
// letters and digits included, reaches it as Other.
App::ControlKey KeyOf(int code)
{
    switch (code) {
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        return App::ControlKey::Enter;
    case WXK_ESCAPE:
        return App::ControlKey::Escape;
    default:
        return App::ControlKey::Other;
    }
}

// The key behind a scroll event of the slider's keyboard handling.
App::ControlKey ScrollKey(wxEventType type)
{
    if (type == wxEVT_SCROLL_LINEUP)
        return App::ControlKey::Up;
    if (type == wxEVT_SCROLL_LINEDOWN)
        return App::ControlKey::Down;
    if (type == wxEVT_SCROLL_PAGEUP)
        return App::ControlKey::PageUp;
    if (type == wxEVT_SCROLL_PAGEDOWN)
        return App::ControlKey::PageDown;
    if (type == wxEVT_SCROLL_TOP)
        return App::ControlKey::Home;
    // An event type that matches none of the cases ends as Other instead of passing for a
    // movement.
    return type == wxEVT_SCROLL_BOTTOM ? App::ControlKey::End : App::ControlKey::Other;
}

} // namespace

const wxColour ActionButtonWindow::kTextColour(21, 66, 139);

ActionButtonWindow::ActionButtonWindow(wxWindow* parent, App::XTActionButton& control,
                                       const wxBitmap& background, uint32_t image)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxSize(30, 16), wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_background(background)
{
    // The buffered paint DC in OnPaint requires this style. It also keeps the toolkit from erasing
    // the background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // With image 0 this returns at once, since m_image starts at 0 and the bitmaps start empty.
    SetImage(image);
    Bind(wxEVT_PAINT, &ActionButtonWindow::OnPaint, this);
    for (const auto& type : {wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP})
        Bind(type, &ActionButtonWindow::OnMouse, this);
    // Comes last, so that a control that calls back at once finds the picture and the handlers in
    // place.
    control.SetWindow(this);
}

std::u16string ActionButtonWindow::GetText() const
{
    return App::ToU16String(GetLabel());
}

void ActionButtonWindow::SetText(const std::u16string& text)
{
    // The window's label is the only store of the text: GetText reads it back and OnPaint draws
    // it, hence the explicit repaint.
    SetLabel(App::ToWxString(text));
    Refresh();
}

void ActionButtonWindow::SetImage(uint32_t image)
{
    // The same image again costs nothing, unless its picture came out invalid the last time; then
    // it is fetched once more.
    if (image == m_image && (image == 0 || m_normal.IsOk()))
        return;
    m_image = image;
    if (image == 0) {
        // The three pictures are filled and emptied together, because OnPaint tests only m_normal
        // before it draws one of them.
        m_normal = m_hot = m_disabled = wxNullBitmap;
        return;
    }
    m_normal = GetCommandImage(image, kImageSize);
    // At 130 a colour goes 30 percent of the way to white: a channel of 100 becomes about 146.
    // Both variants derive from m_normal, which must therefore be set first.
    m_hot = wxBitmap(m_normal.ConvertToImage().ChangeLightness(kHotLightness));
    m_disabled = m_normal.ConvertToDisabled();
}

std::pair<int32_t, int32_t> ActionButtonWindow::GetScreenOrigin() const
{
    const wxPoint origin = ClientToScreen(wxPoint(0, 0));
    return {origin.x, origin.y};
}

void ActionButtonWindow::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    // The parent's colour goes down first, so that it shows through transparent parts of the tile
    // and of the picture, and fills the pane when there is no tile.
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    if (m_background.IsOk() && m_background.GetWidth() > 0) {
        const int width = m_background.GetWidth();
        // The tile repeats from the left edge: 16 pixels wide in a 30 pixel pane, it is drawn at 0
        // and 16 and the second one is cut off. The width test above matters, as a step of 0 would
        // never end the loop.
        for (int x = 0; x < size.x; x += width)
            dc.DrawBitmap(m_background, x, 0, true);
    }
    if (m_normal.IsOk()) {
        // The picture sits in the middle of the pane's height, which the toolkit's fields set.
        const wxPoint at((size.x - m_normal.GetWidth()) / 2, (size.y - m_normal.GetHeight()) / 2);
        const App::XTActionButton* control = Control();
        // A button whose control is gone is still painted, in its normal look. The control alone
        // ranks the looks; the window contributes only whether it is enabled.
        switch (control ? control->GetLook(IsEnabled()) : App::XTActionButton::Look::Normal) {
        case App::XTActionButton::Look::Disabled:
            dc.DrawBitmap(m_disabled, at, true);
            break;
        case App::XTActionButton::Look::Pressed:
            // The shift by one pixel right and down is the whole pressed effect; the picture
            // itself stays the normal one.
            dc.DrawBitmap(m_normal, at + wxPoint(1, 1), true);
            break;
        case App::XTActionButton::Look::Hot:
            dc.DrawBitmap(m_hot, at, true);
            break;
        case App::XTActionButton::Look::Normal:
            dc.DrawBitmap(m_normal, at, true);
            break;
        }
    }
    // Drawn after the picture and centred in the same area, so the text lies on top where a button
    // has both.
    if (!GetLabel().empty()) {
        dc.SetFont(GetFont());
        dc.SetTextForeground(kTextColour);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.DrawLabel(GetLabel(), wxRect(size), wxALIGN_CENTRE);
    }
}

void ActionButtonWindow::OnMouse(wxMouseEvent& event)
{
    // Marked before the early return, so that the toolkit's handling goes on even without a
    // control.
    event.Skip();
    App::XTActionButton* control = Control();
    if (!control)
        return;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_ENTER_WINDOW)
        control->OnMouseEnter();
    else if (type == wxEVT_LEAVE_WINDOW)
        control->OnMouseLeave();
    else if (type == wxEVT_LEFT_DOWN)
        control->OnLeftDown();
    else if (type == wxEVT_LEFT_UP)
        control->OnLeftUp();
}

ActionEditWindow::ActionEditWindow(wxWindow* parent, App::XTActionEdit& control, long style,
                                   std::function<void(int)> fitPane)
    : wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(120, 16), style | wxBORDER_NONE),
      m_fitPane(std::move(fitPane))
{
    Bind(wxEVT_KEY_DOWN, &ActionEditWindow::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &ActionEditWindow::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &ActionEditWindow::OnFocusLost, this);
    // No context menu: the right button does nothing here.
    for (const auto& type : {wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP})
        Bind(type, [](wxMouseEvent&) {});
    // An empty handler that does not skip swallows the event. The menu can also be asked for from
    // the keyboard, so stopping the mouse buttons alone would not be enough.
    Bind(wxEVT_CONTEXT_MENU, [](wxContextMenuEvent&) {});
    control.SetWindow(this);
}

std::u16string ActionEditWindow::GetText() const
{
    return App::ToU16String(GetValue());
}

void ActionEditWindow::SetText(const std::u16string& text)
{
    // Unlike SetValue, ChangeValue sends no text event, so text set by the control does not look
    // like typing.
    ChangeValue(App::ToWxString(text));
}

void ActionEditWindow::FitPaneToText(const std::u16string& text)
{
    // The callback is optional, and a field built without it leaves its pane alone. Empty text
    // asks for 0, not for the width of the bare margins.
    if (!m_fitPane)
        return;
    // The field's own margins come with the text, so that all of it shows.
    m_fitPane(text.empty() ? 0 : GetSizeFromTextSize(GetTextExtent(App::ToWxString(text)).x).x);
}

void ActionEditWindow::OnKeyDown(wxKeyEvent& event)
{
    App::XTActionEdit* control = Control();
    const App::ControlKey key = KeyOf(event.GetKeyCode());
    // The control decides whether the key goes on: when OnKey returns false the event is not
    // skipped, and the field never sees the key. Without a control keys are dropped as well.
    if (!control || !control->OnKey(key))
        return;
    event.Skip();
    // Only an Enter that the control let through in the page field gets past this point and gives
    // the keyboard back to the document.
    if (key != App::ControlKey::Enter || !PageEdit())
        return;
    // The active view need not be a window; if the cast fails, the focus stays in the field.
    // Otherwise the move triggers OnFocusLost here.
    if (auto* view = dynamic_cast<wxWindow*>(App::GetActiveView()))
        view->SetFocus();
}

void ActionEditWindow::OnFocus(wxFocusEvent& event)
{
    event.Skip();
    // Of the edit controls only the page field is told about focus; for the others the cast gives
    // null.
    if (App::StatusBarPageEdit* page = PageEdit())
        page->OnFocus();
}

void ActionEditWindow::OnFocusLost(wxFocusEvent& event)
{
    event.Skip();
    if (App::StatusBarPageEdit* page = PageEdit())
        page->OnFocusLost();
}

ZoomSliderWindow::ZoomSliderWindow(wxWindow* parent, App::XTActionZoomSlider& control)
    : wxSlider(parent, wxID_ANY, 100, App::XTActionZoomSlider::kMinimum, App::XTActionZoomSlider::kMaximum)
{
    SetPageSize(10);
    SetLineSize(1);
    // These are exactly the types OnScroll tells apart: two for the thumb and six that ScrollKey
    // turns into keys. A type added here without a case there would reach the control as Other.
    for (const auto& type :
         {wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_LINEUP, wxEVT_SCROLL_LINEDOWN,
          wxEVT_SCROLL_PAGEUP, wxEVT_SCROLL_PAGEDOWN, wxEVT_SCROLL_TOP, wxEVT_SCROLL_BOTTOM})
        Bind(type, &ZoomSliderWindow::OnScroll, this);
    Bind(wxEVT_MOUSEWHEEL, &ZoomSliderWindow::OnWheel, this);
    control.SetWindow(this);
}

void ZoomSliderWindow::OnScroll(wxScrollEvent& event)
{
    event.Skip();
    App::XTActionZoomSlider* control = Control();
    if (!control)
        return;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLL_THUMBTRACK) {
        // The toolkit reports a drag as thumb moves: the first one is the press.
        if (!control->IsDragging())
            control->OnLeftDown();
        // The first thumb move counts as press and as move, so the position it brings is not lost.
        control->OnMouseMove();
    } else if (type == wxEVT_SCROLL_THUMBRELEASE) {
        control->OnLeftUp();
    } else {
        control->OnKey(ScrollKey(type));
    }
}

void ZoomSliderWindow::OnWheel(wxMouseEvent& event)
{
    // The notch moves the slider by the control's step; the toolkit's own wheel step would add to it.
    if (App::XTActionZoomSlider* control = Control())
        control->OnWheel(event.GetWheelRotation());
}

} // namespace Zelk::Gui
