#pragma once

// The bound drop-downs of the command bars: the popup button and the split button (whose arrow
// opens the drop-down), the colour popup that shows its colour in a strip under its icon, and the
// colour grid inside such a drop-down. A popup owns its drop-down bar.
#include <optional>
#include <vector>

#include "app/commands/core/ActionParams.h"
#include "app/commands/core/controls/ActionBarControl.h"

namespace Zelk::App {

class XTPActionPopup : public ActionBarControl
{
public:
    // Makes the drop-down on the command bars (a bar of its own when there are none).
    XTPActionPopup(uint32_t commandId, CommandBars* commandBars);
    XTPActionPopup();

    void Execute() override;
    std::unique_ptr<BarControl> CreateOfRuntimeClass() const override;

protected:
    XTPActionPopup(ControlKind kind, uint32_t commandId, CommandBars* commandBars);
    explicit XTPActionPopup(ControlKind kind);
    // Only a popup placed with a toolkit id executes (a split button: a click on its button part).
    bool OnExecute() override;
};

class XTPActionSplitPopup : public XTPActionPopup
{
public:
    XTPActionSplitPopup(uint32_t commandId, CommandBars* commandBars);
    XTPActionSplitPopup();

    std::unique_ptr<BarControl> CreateOfRuntimeClass() const override;
    // The toolkit clones a split popup as a plain popup of the split type.
    std::unique_ptr<BarControl> Clone() const override;
};

class ColorPopupButton : public XTPActionPopup
{
public:
    ColorPopupButton(uint32_t commandId, CommandBars* commandBars);

    // Windows order: red in bits 0-7.
    uint32_t GetColour() const { return m_colour; }
    // Whether a strip of the colour is drawn under the icon.
    bool HasColour() const { return m_hasColour; }
    // Keeps the colour without the top byte, except opaque black (0xFF000000), which would
    // otherwise read as no colour; 0 is no colour. Does not redraw.
    void SetColor(const uint32_t& colour);

    // A colour is kept; the bar is redrawn whatever came.
    void Update(const ActionParams& params) override;

private:
    uint32_t m_colour = 0;
    bool m_hasColour = false;
};

class XTPActionColorSelector : public ActionBarControl
{
public:
    explicit XTPActionColorSelector(uint32_t commandId);
    XTPActionColorSelector();

    // The colours of the grid's cells, in reading order.
    const std::vector<uint32_t>& GetCells() const { return m_cells; }
    // The colour selected last (Windows order).
    uint32_t GetSelectedColour() const { return m_selected; }

    // A click on the grid: an enabled grid selects the cell's colour (none when the click hit no
    // cell); then, whatever was hit, the command is executed with the selected colour.
    void ClickCell(std::optional<size_t> cell);

    // The command with the selected colour, top byte set.
    void Execute() override;
    std::unique_ptr<BarControl> CreateOfRuntimeClass() const override;

protected:
    void CopyOwnFields(const BarControl& source) override;

private:
    std::vector<uint32_t> m_cells;
    uint32_t m_selected = 0;
};

// The 40 colours of a colour grid, 8 to a row, in Windows order.
const std::vector<uint32_t>& StandardGridColours();
inline constexpr size_t kColourGridColumns = 8;

} // namespace Zelk::App
