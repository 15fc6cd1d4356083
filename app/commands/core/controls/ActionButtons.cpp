/*
 * Turns a click on a bound button into a command. The toolkit's hook calls the virtual Execute,
 * which runs the button's own action, passes the click to a sibling control, or asks for a colour
 * first. The hook then answers false, so a popup that tracked the entry reports 0 instead of its
 * id.
 */
#include "app/commands/core/controls/ActionButtons.h"

namespace Zelk::App {

XTPActionButton::XTPActionButton(uint32_t commandId, int32_t delegateId)
    : ActionBarControl(ControlKind::Button, commandId), m_delegateId(delegateId)
{
    AttachToAction();
}

XTPActionButton::XTPActionButton() : ActionBarControl(ControlKind::Button) {}

void XTPActionButton::Execute()
{
    if (m_delegateId == 0) {
        ExecuteParams(DefaultParams());
        return;
    }
    BarControl* target = GetParent() ? GetParent()->FindControl(m_delegateId) : nullptr;
    // The cast of a null target is null too, so a button on no bar, an unknown id and an unbound
    // control all end here quietly.
    if (auto* bound = dynamic_cast<ActionControl*>(target))
        bound->Execute();
}

bool XTPActionButton::OnExecute()
{
    Execute();
    return false;
}

std::unique_ptr<BarControl> XTPActionButton::CreateOfRuntimeClass() const
{
    return std::make_unique<XTPActionButton>();
}

void XTPActionButton::CopyOwnFields(const BarControl& source)
{
    if (const auto* button = dynamic_cast<const XTPActionButton*>(&source))
        m_delegateId = button->m_delegateId;
}

XTPColorButton::XTPColorButton(uint32_t commandId) : XTPActionButton(commandId, 0) {}

void XTPColorButton::Execute()
{
    ColorChooser* chooser = GetColorChooser();
    if (!chooser)
        return;
    // No value means no command. A chosen black, 0, goes out as 0xFF000000.
    if (const std::optional<uint32_t> colour = chooser->ChooseColor())
        ExecuteParams(Params<unsigned long>(static_cast<unsigned long>(*colour) | kOpaqueColour));
}

} // namespace Zelk::App
