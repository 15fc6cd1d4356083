/*
 * Connects controls that live in windows of their own (buttons, a menu button, edit fields, a zoom
 * slider) to command actions. Input handlers change the control's state and end in Execute, which
 * passes a value to the action through ExecuteParams; values come back through Update, which
 * writes them into the window. Control and window point at each other without owning, and
 * whichever is destroyed first clears the other's pointer. Most handlers therefore test m_window
 * before using it.
 */
#include "app/commands/core/controls/WindowControls.h"

#include <algorithm>
#include <cmath>

#include "app/commands/core/Action.h"
#include "app/commands/core/controls/CommandBar.h"

namespace Zelk::App {

namespace {

// Above 100 %, one slider step stands for this many percent (position 199 for 1600 %).
constexpr long double kZoomPerStep = 15.151515L;
// A zoom above 100 % shows one step per this many percent.
constexpr float kPercentPerStep = 15.0f;
constexpr int32_t kFullSize = 100;

} // namespace

ControlWindow::~ControlWindow()
{
    if (m_control)
        m_control->WindowDestroyed();
}

WindowControl::WindowControl(uint32_t commandId) : ActionControl(commandId) {}

WindowControl::~WindowControl()
{
    if (m_window)
        m_window->m_control = nullptr;
}

// The first window stays until it is destroyed; a second one or null is ignored. Both pointers are
// set before attaching, so an update sent during Attach would already find the window.
void WindowControl::SetWindow(ControlWindow* window)
{
    if (m_window || !window)
        return;
    m_window = window;
    window->m_control = this;
    if (m_action)
        m_action->Attach(this);
}

void WindowControl::WindowDestroyed()
{
    // The control stops observing along with its window and attaches again when SetWindow gives it
    // a new one.
    if (m_action)
        m_action->RemoveObserver(this);
    m_window = nullptr;
}

void WindowControl::Enable()
{
    if (m_window)
        m_window->EnableWindow(true);
}

void WindowControl::Disable()
{
    if (m_window)
        m_window->EnableWindow(false);
}

void WindowControl::ExecuteParams(const ActionParams& params)
{
    if (m_action)
        m_action->Execute(params);
}

XTActionButton::XTActionButton(uint32_t commandId, ActionControl* delegate)
    : WindowControl(commandId), m_delegate(delegate)
{
}

void XTActionButton::OnMouseEnter()
{
    if (m_hot)
        return;
    m_hot = true;
    if (m_window)
        m_window->Repaint(true);
}

void XTActionButton::OnMouseLeave()
{
    // Leaving also drops the press, so a button released outside does not execute.
    if (!m_pressed && !m_hot)
        return;
    m_pressed = false;
    m_hot = false;
    if (m_window)
        m_window->Repaint(true);
}

void XTActionButton::OnLeftDown()
{
    // A press counts only after OnMouseEnter has made the button hot.
    if (m_hot)
        m_pressed = true;
}

void XTActionButton::OnLeftUp()
{
    if (!m_pressed)
        return;
    // The press is cleared after the command, so GetLook can still answer Pressed while it runs.
    Execute();
    m_pressed = false;
}

void XTActionButton::Check()
{
    SetChecked(true);
}

void XTActionButton::Uncheck()
{
    SetChecked(false);
}

void XTActionButton::SetChecked(bool checked)
{
    // Without a window the new state is dropped, not kept for later.
    if (!m_window)
        return;
    m_checked = checked;
    m_window->Repaint(false);
}

void XTActionButton::Execute()
{
    // A button that is its own delegate would call itself without end, so it executes its own
    // command instead.
    if (m_delegate && m_delegate != this)
        m_delegate->Execute();
    else
        ExecuteParams(DefaultParams());
}

XTActionButton::Look XTActionButton::GetLook(bool windowEnabled) const
{
    // The order ranks the looks: disabled hides a press, and a press hides the hot look.
    if (!windowEnabled)
        return Look::Disabled;
    if (m_pressed)
        return Look::Pressed;
    return m_hot ? Look::Hot : Look::Normal;
}

XTActionMenuButton::XTActionMenuButton(uint32_t commandId, CommandBars* commandBars, uint32_t defaultImage)
    : XTActionButton(commandId), m_commandBars(commandBars), m_defaultImage(defaultImage)
{
    if (commandBars)
        m_popupBar = commandBars->CreatePopupBar();
}

// The entries leave their actions before the button leaves its own.
XTActionMenuButton::~XTActionMenuButton() = default;

BarControl* XTActionMenuButton::AddControl(std::unique_ptr<BarControl> control)
{
    // When refused, the control is destroyed with the parameter, so the caller must not keep a
    // pointer to it.
    if (!m_popupBar || !control)
        return nullptr;
    return &m_popupBar->Add(std::move(control));
}

void XTActionMenuButton::Execute()
{
    // Without command bars no popup was made, and the button acts as a plain one.
    if (!m_popupBar || !m_commandBars) {
        ExecuteParams(DefaultParams());
        return;
    }
    const auto [x, y] = m_window ? m_window->GetScreenOrigin() : std::pair<int32_t, int32_t>{0, 0};
    m_commandBars->TrackPopup(*m_popupBar, x, y);
}

void XTActionMenuButton::Update(const ActionParams& params)
{
    if (!m_window)
        return;
    if (HoldsValue<std::u16string>(params))
        m_window->SetText(ParamsAs<std::u16string>(params).value);
    if (!m_popupBar)
        return;
    // The first checked entry with an id other than 0 lends its id as the image number; with none
    // checked the default image returns.
    uint32_t image = m_defaultImage;
    for (size_t index = 0; index < m_popupBar->GetCount(); ++index) {
        const BarControl& entry = m_popupBar->GetAt(index);
        if (entry.IsChecked() && entry.GetId() != 0) {
            image = static_cast<uint32_t>(entry.GetId());
            break;
        }
    }
    m_shownImage = image;
    m_window->SetImage(image);
    m_window->Repaint(true);
}

XTActionEdit::XTActionEdit(uint32_t commandId) : WindowControl(commandId) {}

bool XTActionEdit::OnKey(ControlKey key)
{
    // False is returned for Escape alone; Enter executes and still returns true.
    if (key == ControlKey::Escape)
        return false;
    if (key == ControlKey::Enter)
        Execute();
    return true;
}

void XTActionEdit::Execute()
{
    ExecuteParams(TextParams(m_window ? m_window->GetText() : std::u16string()));
}

void XTActionEdit::Update(const ActionParams& params)
{
    if (m_window && HoldsValue<std::u16string>(params))
        m_window->SetText(ParamsAs<std::u16string>(params).value);
}

XTActionZoomSlider::XTActionZoomSlider(uint32_t commandId) : WindowControl(commandId) {}

float XTActionZoomSlider::PositionToZoom(int32_t position)
{
    // Up to 100 the position is the percentage itself. Position 110 gives 100 + 10 * 15.151515,
    // about 251.5.
    if (position <= kFullSize)
        return static_cast<float>(position);
    return static_cast<float>(kFullSize + (position - kFullSize) * kZoomPerStep);
}

int32_t XTActionZoomSlider::ZoomToPosition(float zoom)
{
    // Compared as floats, so that neither a huge zoom nor a NaN overflows the conversion.
    float position = std::trunc(zoom);
    // Zoom 250 gives 100 + 150 / 15 = 110. The divisor is a little below kZoomPerStep, which
    // leaves room for the truncation: 251.5 from position 110 gives 10.1 steps and returns to 110.
    if (zoom > static_cast<float>(kFullSize))
        position = kFullSize + std::trunc((zoom - kFullSize) / kPercentPerStep);
    // The test is negated because a comparison with NaN is false, so NaN ends at kMinimum and does
    // not reach the cast.
    if (!(position >= kMinimum))
        return kMinimum;
    return position > kMaximum ? kMaximum : static_cast<int32_t>(position);
}

void XTActionZoomSlider::OnLeftDown()
{
    m_dragging = true;
}

void XTActionZoomSlider::OnLeftUp()
{
    // A release without a press on the slider executes nothing.
    if (!m_dragging)
        return;
    Execute();
    m_dragging = false;
}

void XTActionZoomSlider::OnMouseMove()
{
    if (m_dragging)
        Execute();
}

void XTActionZoomSlider::OnKey(ControlKey key)
{
    // Execute reads the position from the window, so the slider must have moved before this is
    // called.
    switch (key) {
    case ControlKey::PageUp:
    case ControlKey::PageDown:
    case ControlKey::End:
    case ControlKey::Home:
    case ControlKey::Left:
    case ControlKey::Up:
    case ControlKey::Right:
    case ControlKey::Down:
        Execute();
        break;
    default:
        break;
    }
}

void XTActionZoomSlider::OnWheel(int32_t delta)
{
    if (!m_window)
        return;
    // Only the sign of delta matters, not its size; 0 counts as upward.
    const int32_t moved = m_window->GetSliderPosition() + (delta >= 0 ? kWheelStep : -kWheelStep);
    m_window->SetSliderPosition(std::clamp(moved, kMinimum, kMaximum));
    Execute();
}

void XTActionZoomSlider::Execute()
{
    if (m_window)
        ExecuteParams(Params<float>(PositionToZoom(m_window->GetSliderPosition())));
}

void XTActionZoomSlider::Update(const ActionParams& params)
{
    if (m_window && HoldsValue<float>(params))
        m_window->SetSliderPosition(ZoomToPosition(ParamsAs<float>(params).value));
}

StatusBarPageEdit::StatusBarPageEdit(uint32_t commandId) : XTActionEdit(commandId) {}

void StatusBarPageEdit::OnFocus()
{
    // The field is emptied for typing, and OnFocusLost asks the action for a refresh so that the
    // page text can return through Update.
    if (m_window)
        m_window->SetText({});
}

void StatusBarPageEdit::OnFocusLost()
{
    if (m_action)
        m_action->Refresh(DefaultParams());
}

void StatusBarPageEdit::Update(const ActionParams& params)
{
    if (!m_window || !HoldsValue<std::u16string>(params))
        return;
    // The text first: the pane's new width lays the bar out and lists the field as it reads.
    XTActionEdit::Update(params);
    m_window->FitPaneToText(ParamsAs<std::u16string>(params).value);
}

} // namespace Zelk::App
