/*
 * Turns pointer and key input on a button widget into appearance changes and, for check boxes and
 * radio buttons, a new field value. Press handlers show the down mode; release handlers end in
 * ToggleAndCommit, which switches the state first and then commits its name as the value.
 */
#include "app/interactive/widgets/core/GUIButtonWidgetAnnotation.h"

#include "app/interactive/annotations/core/WrapperHost.h"
#include "engine/interactive/forms/ButtonFormField.h"
#include "engine/interactive/widgets/ButtonWidgetAnnotation.h"

namespace Zelk::Gui {

namespace {

bool IsPressKey(const WidgetKey& key)
{
    // 13 is the carriage return, the Enter key.
    return key.code == ' ' || key.code == 13;
}

} // namespace

GUIButtonWidgetAnnotation::GUIButtonWidgetAnnotation(std::shared_ptr<ButtonWidgetAnnotation> widget,
                                                     BasePage* page, WrapperHost* view)
    : GUIWidgetAnnotation(std::move(widget), page, view)
{
}

ButtonWidgetAnnotation& GUIButtonWidgetAnnotation::GetButton() const
{
    return static_cast<ButtonWidgetAnnotation&>(GetWidget());
}

std::u16string GUIButtonWidgetAnnotation::GetShownText() const
{
    if (GetButton().IsPushButton())
        return GetButton().GetCaption().Str();
    return ButtonFormField::StateNameText(GetButton().GetAppearanceState()).Str();
}

void GUIButtonWidgetAnnotation::SetMode(int32_t mode)
{
    // An unchanged mode returns early, which spares a repaint for a repeated key press.
    if (GetButton().GetAppearanceMode() == mode)
        return;
    GetButton().SetAppearanceMode(mode);
    if (WrapperHost* view = GetView())
        view->InvalidateRect(GetViewRect());
}

int32_t GUIButtonWidgetAnnotation::OnMouseEnter()
{
    const int32_t cursor = GUIWidgetAnnotation::OnMouseEnter();
    SetMode(kModeRollover);
    return cursor;
}

int32_t GUIButtonWidgetAnnotation::OnMouseExit()
{
    const int32_t cursor = GUIWidgetAnnotation::OnMouseExit();
    SetMode(kModeNormal);
    return cursor;
}

int32_t GUIButtonWidgetAnnotation::OnMouseDown(const Point& point)
{
    const int32_t cursor = GUIWidgetAnnotation::OnMouseDown(point);
    SetMode(kModeDown);
    return cursor;
}

int32_t GUIButtonWidgetAnnotation::OnMouseUp(const Point& point, bool byPointer)
{
    // A release away from the button goes back to normal, not to rollover.
    SetMode(IsHovered() ? kModeRollover : kModeNormal);
    // The base handler comes before the toggle, so whatever it runs still sees the old state.
    GUIWidgetAnnotation::OnMouseUp(point, byPointer);
    ToggleAndCommit();
    return kCursorHand;
}

bool GUIButtonWidgetAnnotation::OnKeyDown(const WidgetKey& key)
{
    if (!IsFocused() || !IsPressKey(key))
        return false;
    SetMode(kModeDown);
    return true;
}

bool GUIButtonWidgetAnnotation::OnKeyUp(const WidgetKey& key)
{
    if (!IsFocused() || !IsPressKey(key))
        return false;
    // A person let the key go: the activation action is theirs, without an event of its own.
    if (const std::shared_ptr<PDFActionTree> action = GetButton().GetAction(); action && GetView())
        GetView()->ExecuteAction(*action, true);
    // After the action, in the same order as a mouse release.
    ToggleAndCommit();
    SetMode(kModeNormal);
    return true;
}

void GUIButtonWidgetAnnotation::ToggleAndCommit()
{
    ButtonWidgetAnnotation& button = GetButton();
    // A push button has no state to store, and without a field there is nowhere to commit one.
    if (button.IsPushButton() || !GetField())
        return;
    button.Toggle();
    button.SetModified(true);
    // Read after Toggle, so the name is that of the new state.
    CommitValue(ButtonFormField::StateNameText(button.GetAppearanceState()));
}

} // namespace Zelk::Gui
