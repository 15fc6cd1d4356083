#pragma once

// The bound fields of the command bars: the radio button of a preset, the edit field that
// executes its text on Enter, the combo box that executes its text when it loses the focus, and
// the line-width combo that shows a sample line and executes the width chosen in its list.
#include <vector>

#include "app/commands/core/ActionParams.h"
#include "app/commands/core/controls/ActionBarControl.h"

namespace Zelk::App {

class XTPActionRadio : public ActionBarControl
{
public:
    explicit XTPActionRadio(uint32_t commandId);
    XTPActionRadio();

    void Execute() override;
    std::unique_ptr<BarControl> CreateOfRuntimeClass() const override;

protected:
    // Only a radio placed with a toolkit id executes.
    bool OnExecute() override;
};

class XTPActionEdit : public ActionBarControl
{
public:
    explicit XTPActionEdit(uint32_t commandId);
    XTPActionEdit();

    // Whether the text is centred in the field.
    bool IsCentred() const { return m_centred; }
    void SetCentred(bool centred) { m_centred = centred; }

    // The command with the field's text (empty while the field shows its hint).
    void Execute() override;
    // A text becomes the field's text; other values are ignored.
    void Update(const ActionParams& params) override;
    std::unique_ptr<BarControl> CreateOfRuntimeClass() const override;

protected:
    // Enter in the field; only a field placed with a toolkit id executes.
    bool OnExecute() override;
    void CopyOwnFields(const BarControl& source) override;

private:
    bool m_centred = false;
};

class XTPActionCombo : public ActionBarControl
{
public:
    explicit XTPActionCombo(uint32_t commandId);
    XTPActionCombo();

    // The entries of the drop-down list.
    const std::vector<std::u16string>& GetItems() const { return m_items; }
    void SetItems(std::vector<std::u16string> items);
    int32_t GetSelectedIndex() const { return m_selected; }

    // The edit field lost the keyboard focus: the only moment a plain combo executes.
    void OnFocusLost();
    // The user chose an entry of the list: the field shows its text. A plain combo executes
    // nothing here.
    virtual void OnSelectionChanged(int32_t index);

    // The command with the field's text.
    void Execute() override;
    // A text becomes the field's text; other values are ignored.
    void Update(const ActionParams& params) override;
    std::unique_ptr<BarControl> CreateOfRuntimeClass() const override;

protected:
    // The toolkit's execute notification of a combo reaches no command.
    bool OnExecute() override { return false; }
    void CopyOwnFields(const BarControl& source) override;

private:
    std::vector<std::u16string> m_items;
    int32_t m_selected = -1;
};

// The widths of the pen-width list, 1 to 12 points, in order.
inline constexpr int32_t kLineWidthCount = 12;

class LineWidthComboBox : public XTPActionCombo
{
public:
    explicit LineWidthComboBox(uint32_t commandId);

    float GetWidth() const { return m_width; }
    // Windows order: red in bits 0-7.
    uint32_t GetColour() const { return m_colour; }

    // The shown entry changes, then the width becomes the entry's (entry 0 is 1.0) and the
    // command is executed with it.
    void OnSelectionChanged(int32_t index) override;
    // The command with the width.
    void Execute() override;
    // The combo's update, then a width or a colour is taken; the bar is redrawn whatever came.
    void Update(const ActionParams& params) override;

private:
    float m_width = 1.0f;
    uint32_t m_colour = 0x000000FF;
};

} // namespace Zelk::App
