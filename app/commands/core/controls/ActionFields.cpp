/*
 * Carries values both ways between the input fields of a bar and their commands. Execute packs the
 * field's text or width into parameters for the action, and Update takes back the parameter types
 * a field understands. Radio and edit execute through the placed-control hook, while the combos
 * bypass that hook and execute from their focus or selection events.
 */
#include "app/commands/core/controls/ActionFields.h"

#include <string>

namespace Zelk::App {

XTPActionRadio::XTPActionRadio(uint32_t commandId) : ActionBarControl(ControlKind::Radio, commandId)
{
    // Attaching waits for this body because virtual calls made during the base constructor would
    // not yet reach this class's overrides.
    AttachToAction();
}

XTPActionRadio::XTPActionRadio() : ActionBarControl(ControlKind::Radio) {}

void XTPActionRadio::Execute()
{
    ExecuteParams(DefaultParams());
}

bool XTPActionRadio::OnExecute()
{
    return ExecuteWhenPlaced();
}

std::unique_ptr<BarControl> XTPActionRadio::CreateOfRuntimeClass() const
{
    return std::make_unique<XTPActionRadio>();
}

XTPActionEdit::XTPActionEdit(uint32_t commandId) : ActionBarControl(ControlKind::Edit, commandId)
{
    AttachToAction();
}

XTPActionEdit::XTPActionEdit() : ActionBarControl(ControlKind::Edit) {}

void XTPActionEdit::Execute()
{
    ExecuteParams(TextParams(GetText()));
}

void XTPActionEdit::Update(const ActionParams& params)
{
    // The type is tested before the cast, so a parameter of another type leaves the text alone.
    if (HoldsValue<std::u16string>(params))
        SetText(ParamsAs<std::u16string>(params).value);
}

bool XTPActionEdit::OnExecute()
{
    return ExecuteWhenPlaced();
}

std::unique_ptr<BarControl> XTPActionEdit::CreateOfRuntimeClass() const
{
    return std::make_unique<XTPActionEdit>();
}

void XTPActionEdit::CopyOwnFields(const BarControl& source)
{
    if (const auto* edit = dynamic_cast<const XTPActionEdit*>(&source))
        m_centred = edit->m_centred;
}

XTPActionCombo::XTPActionCombo(uint32_t commandId) : ActionBarControl(ControlKind::Combo, commandId)
{
    AttachToAction();
}

XTPActionCombo::XTPActionCombo() : ActionBarControl(ControlKind::Combo) {}

void XTPActionCombo::SetItems(std::vector<std::u16string> items)
{
    m_items = std::move(items);
    // The old index referred to the replaced list. The field's text is kept.
    m_selected = -1;
    Changed();
}

void XTPActionCombo::OnFocusLost()
{
    // The call is virtual: a plain combo sends its text here, the line-width combo its width.
    Execute();
}

void XTPActionCombo::OnSelectionChanged(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
        return;
    m_selected = index;
    SetText(m_items[static_cast<size_t>(index)]);
}

void XTPActionCombo::Execute()
{
    ExecuteParams(TextParams(GetText()));
}

void XTPActionCombo::Update(const ActionParams& params)
{
    if (HoldsValue<std::u16string>(params))
        SetText(ParamsAs<std::u16string>(params).value);
}

std::unique_ptr<BarControl> XTPActionCombo::CreateOfRuntimeClass() const
{
    return std::make_unique<XTPActionCombo>();
}

void XTPActionCombo::CopyOwnFields(const BarControl& source)
{
    if (const auto* combo = dynamic_cast<const XTPActionCombo*>(&source)) {
        m_items = combo->m_items;
        m_selected = combo->m_selected;
    }
}

LineWidthComboBox::LineWidthComboBox(uint32_t commandId) : XTPActionCombo(commandId)
{
    std::vector<std::u16string> widths;
    for (int32_t width = 1; width <= kLineWidthCount; ++width) {
        const std::string digits = std::to_string(width);
        // The digits are ASCII, so widening them one by one gives valid UTF-16: 12 becomes the two
        // units '1' and '2'.
        widths.emplace_back(digits.begin(), digits.end());
    }
    SetItems(std::move(widths));
}

void LineWidthComboBox::OnSelectionChanged(int32_t index)
{
    // The base makes the same test but cannot report a refusal, so without this one a bad index
    // would still set a width and execute.
    if (index < 0 || index >= static_cast<int32_t>(GetItems().size()))
        return;
    XTPActionCombo::OnSelectionChanged(index);
    // Must precede Execute, which sends m_width: index 0 gives 1.0, index 11 gives 12.0.
    m_width = static_cast<float>(index + 1);
    Execute();
}

void LineWidthComboBox::Execute()
{
    ExecuteParams(Params<float>(m_width));
}

void LineWidthComboBox::Update(const ActionParams& params)
{
    XTPActionCombo::Update(params);
    if (HoldsValue<float>(params))
        m_width = ParamsAs<float>(params).value;
    else if (HoldsValue<unsigned long>(params))
        m_colour = static_cast<uint32_t>(ParamsAs<unsigned long>(params).value);
    RedrawBar();
}

} // namespace Zelk::App
