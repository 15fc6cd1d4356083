#pragma once

// The bound buttons of the command bars: the plain command button (which may hand its click to
// another control of its bar), the value buttons that form a choice among values of one command,
// and the "other colour" button that asks for a colour in the standard dialog.
#include "app/commands/core/ActionParams.h"
#include "app/commands/core/controls/ActionBarControl.h"

namespace Zelk::App {

class XTPActionButton : public ActionBarControl
{
public:
    // Bound to the command; a delegate id other than 0 names the control of the same bar whose
    // Execute a click runs instead.
    explicit XTPActionButton(uint32_t commandId, int32_t delegateId = 0);
    XTPActionButton();

    int32_t GetDelegateId() const { return m_delegateId; }

    // Without delegate: the command with the default parameters. With one: the first control of
    // the holding bar with that id, when it is bound; else nothing at all.
    void Execute() override;
    std::unique_ptr<BarControl> CreateOfRuntimeClass() const override;

protected:
    bool OnExecute() override;
    void CopyOwnFields(const BarControl& source) override;

private:
    int32_t m_delegateId = 0;
};

// One value of a command: executes the command with its value, and is checked while the value the
// command passes on equals its own.
template <ActionValue T> class XTPActionValueButton : public XTPActionButton
{
public:
    explicit XTPActionValueButton(uint32_t commandId) : XTPActionButton(commandId, 0) {}
    XTPActionValueButton() = default;

    T GetValue() const { return m_value; }
    void SetValue(T value) { m_value = value; }

    void Execute() override { ExecuteParams(Params<T>(m_value)); }
    void Update(const ActionParams& params) override
    {
        if (!HoldsValue<T>(params))
            return;
        if (ParamsAs<T>(params).value == m_value)
            Check();
        else
            Uncheck();
    }
    std::unique_ptr<BarControl> CreateOfRuntimeClass() const override
    {
        return std::make_unique<XTPActionValueButton<T>>();
    }

protected:
    void CopyOwnFields(const BarControl& source) override
    {
        XTPActionButton::CopyOwnFields(source);
        if (const auto* same = dynamic_cast<const XTPActionValueButton<T>*>(&source))
            m_value = same->m_value;
    }

private:
    T m_value{};
};

// The colour carried to the commands: Windows order with the top byte set, so black is not 0.
inline constexpr unsigned long kOpaqueColour = 0xFF000000UL;

// "Other…" in a colour drop-down: the standard colour dialog; OK executes the chosen colour.
// Its duplicates are plain command buttons.
class XTPColorButton : public XTPActionButton
{
public:
    explicit XTPColorButton(uint32_t commandId);

    void Execute() override;
};

} // namespace Zelk::App
