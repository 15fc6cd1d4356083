/*
 * Gives the bars their bound drop-downs and the colour grid shown inside them. A bound popup gets
 * its drop-down bar first and attaches to its action afterwards, whereas a dynamically created one
 * waits for Copy to bring both. Colours travel as unsigned long with the top byte set on the way
 * out, and the colour popup strips that byte on the way in. The grid remembers its last selection
 * and sends it on each click.
 */
#include "app/commands/core/controls/ActionPopups.h"

#include "app/commands/core/controls/ActionButtons.h"

namespace Zelk::App {

namespace {

std::unique_ptr<CommandBar> NewPopupBar(CommandBars* commandBars)
{
    // A bar made without command bars has no owner to create popups or track it.
    return commandBars ? commandBars->CreatePopupBar() : std::make_unique<CommandBar>();
}

} // namespace

XTPActionPopup::XTPActionPopup(uint32_t commandId, CommandBars* commandBars)
    : XTPActionPopup(ControlKind::Popup, commandId, commandBars)
{
}

XTPActionPopup::XTPActionPopup() : ActionBarControl(ControlKind::Popup) {}

XTPActionPopup::XTPActionPopup(ControlKind kind, uint32_t commandId, CommandBars* commandBars)
    : ActionBarControl(kind, commandId)
{
    // The drop-down is in place before the action can call back into the control.
    SetPopupBar(NewPopupBar(commandBars));
    AttachToAction();
}

XTPActionPopup::XTPActionPopup(ControlKind kind) : ActionBarControl(kind) {}

void XTPActionPopup::Execute()
{
    ExecuteParams(DefaultParams());
}

bool XTPActionPopup::OnExecute()
{
    return ExecuteWhenPlaced();
}

std::unique_ptr<BarControl> XTPActionPopup::CreateOfRuntimeClass() const
{
    return std::make_unique<XTPActionPopup>();
}

XTPActionSplitPopup::XTPActionSplitPopup(uint32_t commandId, CommandBars* commandBars)
    : XTPActionPopup(ControlKind::SplitPopup, commandId, commandBars)
{
}

XTPActionSplitPopup::XTPActionSplitPopup() : XTPActionPopup(ControlKind::SplitPopup) {}

std::unique_ptr<BarControl> XTPActionSplitPopup::CreateOfRuntimeClass() const
{
    return std::make_unique<XTPActionSplitPopup>();
}

std::unique_ptr<BarControl> XTPActionSplitPopup::Clone() const
{
    // The object is a plain XTPActionPopup, but the toolkit copy carries the source's kind over,
    // so it is still a SplitPopup. Duplicate goes through CreateOfRuntimeClass instead and keeps
    // the class as well.
    auto clone = std::make_unique<XTPActionPopup>();
    clone->Copy(*this);
    return clone;
}

ColorPopupButton::ColorPopupButton(uint32_t commandId, CommandBars* commandBars)
    : XTPActionPopup(commandId, commandBars)
{
}

void ColorPopupButton::SetColor(const uint32_t& colour)
{
    // Judged on the incoming value, before the top byte goes: 0 means no colour, while 0xFF000000
    // counts as black.
    m_hasColour = colour != 0;
    // Opaque red 0xFF0000FF is kept as 0x000000FF; only opaque black keeps its top byte.
    m_colour = colour == kOpaqueColour ? colour : (colour & 0x00FFFFFFu);
}

void ColorPopupButton::Update(const ActionParams& params)
{
    if (HoldsValue<unsigned long>(params))
        SetColor(static_cast<uint32_t>(ParamsAs<unsigned long>(params).value));
    RedrawBar();
}

XTPActionColorSelector::XTPActionColorSelector(uint32_t commandId)
    : ActionBarControl(ControlKind::ColorSelector, commandId), m_cells(StandardGridColours())
{
    AttachToAction();
}

XTPActionColorSelector::XTPActionColorSelector()
    : ActionBarControl(ControlKind::ColorSelector), m_cells(StandardGridColours())
{
}

void XTPActionColorSelector::ClickCell(std::optional<size_t> cell)
{
    // A disabled grid, a miss, an index past the cells or the colour already selected leaves the
    // selection as it was. The bar is notified only when the colour differs.
    if (IsEnabled() && cell && *cell < m_cells.size() && m_selected != m_cells[*cell]) {
        m_selected = m_cells[*cell];
        Changed();
    }
    // The toolkit's own execute of the grid closes the drop-down; then the colour goes out.
    ClosePopupsOnExecute();
    // Called directly, not through ExecuteHook, so the command runs even when the selection did
    // not change. Before any selection m_selected is 0, which goes out as 0xFF000000.
    Execute();
}

void XTPActionColorSelector::Execute()
{
    ExecuteParams(Params<unsigned long>(static_cast<unsigned long>(m_selected) | kOpaqueColour));
}

std::unique_ptr<BarControl> XTPActionColorSelector::CreateOfRuntimeClass() const
{
    return std::make_unique<XTPActionColorSelector>();
}

void XTPActionColorSelector::CopyOwnFields(const BarControl& source)
{
    // The cells need no copying because both constructors fill them from the same standard grid.
    if (const auto* selector = dynamic_cast<const XTPActionColorSelector*>(&source))
        m_selected = selector->m_selected;
}

const std::vector<uint32_t>& StandardGridColours()
{
    // Written as 0xRRGGBB for reading, stored in Windows order.
    static const std::vector<uint32_t> colours = [] {
        // The order is the reading order of the cells: with 8 to a row, index 8 is the first cell
        // of the second row.
        const uint32_t rgb[] = {
            0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333,
            0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080,
            0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC, 0x3366FF, 0x800080, 0x969696,
            0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0,
            0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF,
        };
        std::vector<uint32_t> windowsOrder;
        // Red and blue change places and green stays: 0xFF6600 becomes 0x000066FF, with red in
        // bits 0-7.
        for (const uint32_t value : rgb)
            windowsOrder.push_back(((value >> 16) & 0xFF) | (value & 0xFF00) | ((value & 0xFF) << 16));
        return windowsOrder;
    }();
    return colours;
}

} // namespace Zelk::App
