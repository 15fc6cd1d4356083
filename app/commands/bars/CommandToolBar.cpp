/*
 * Shows a command bar as toolbar tools and field windows and routes the user's actions back to its
 * controls. Build makes an entry in m_tools for each visible control it can show, and later
 * lookups by tool id or by control go through that list. The bar reports changes through the view
 * callbacks: a changed control updates its own tool, while a changed layout queues a complete
 * rebuild. A click takes the other way, from tool id to control, which then executes or opens its
 * popup. Since a rebuild replaces the whole list, a Tool pointer must not be kept across a
 * command.
 */
#include "app/commands/bars/CommandToolBar.h"

#include <wx/combobox.h>
#include <wx/textctrl.h>

#include "app/commands/bars/CommandImages.h"
#include "app/commands/bars/FieldWindows.h"
#include "app/commands/bars/LineWidthCombo.h"
#include "app/commands/bars/PopupBars.h"
#include "app/commands/core/controls/ActionFields.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

wxString ToWx(const std::u16string& text)
{
    return wxString::FromUTF8(CUString(text).ToUtf8());
}

// Used for fields whose control states no width of its own.
constexpr int kDefaultFieldWidth = 150;

// What a tool says of itself: its caption, then its command's description, whose paragraphs the
// texts part with two carriage returns.
wxString ToolTipOf(const App::BarControl& control)
{
    // The control's own description wins; the localized text is looked up only for a positive id,
    // since the lookup takes an unsigned command id.
    std::u16string description = control.GetDescription();
    if (description.empty() && control.GetId() > 0)
        description = App::LoadLocalizedDescription(static_cast<uint32_t>(control.GetId()));
    // Each carriage return becomes one line feed, so the pair between two paragraphs shows as an
    // empty line.
    for (char16_t& unit : description) {
        if (unit == u'\r')
            unit = u'\n';
    }
    std::u16string tip = control.GetCaption();
    if (tip.empty() && control.GetId() > 0)
        tip = App::LoadLocalizedCaption(static_cast<uint32_t>(control.GetId()));
    // A description equal to the caption is not repeated. The line break is added only after a
    // caption, so a tip made of the description alone does not start with an empty line.
    if (!description.empty() && description != tip)
        tip += (tip.empty() ? u"" : u"\n") + description;
    return ToWx(tip);
}

} // namespace

CommandToolBar::CommandToolBar(wxWindow* parent, std::unique_ptr<App::CommandBar> bar, long style)
    : wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style), m_bar(std::move(bar))
{
    // The bar must not be null: it is used here without a test and by nearly every method later.
    const int iconSize = m_bar->GetIconSize();
    SetToolBitmapSize(wxSize(iconSize, iconSize));
    Bind(wxEVT_TOOL, &CommandToolBar::OnTool, this);
    Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &CommandToolBar::OnDropDown, this);
    // The tools' state comes from their commands alone: the toolkit's update pass asks nobody.
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent&) {});
    Build();
    // The toolbar becomes the bar's view only after the first Build, so no callback finds m_tools
    // half filled.
    m_bar->SetView(this);
}

CommandToolBar::~CommandToolBar()
{
    // Detached first, so that nothing the field windows set off while they are destroyed calls
    // back into this toolbar.
    m_bar->SetView(nullptr);
    // The handlers of the field windows refer to controls of m_bar. The base class would destroy
    // these windows only after m_bar is gone, so they have to go here.
    ReleaseTools();
}

void CommandToolBar::ReleaseTools()
{
    // Tool ids come from the toolkit's pool of automatic ids, which a rebuild must not drain.
    for (const Tool& tool : m_tools) {
        // A field's tool id is its window's own and goes with the window; only an id taken with
        // NewControlId is given back by hand.
        if (tool.window)
            tool.window->Destroy();
        else
            wxWindow::UnreserveControlId(tool.toolId);
    }
    m_tools.clear();
}

int CommandToolBar::GetToolIdOf(const App::BarControl& control) const
{
    const Tool* tool = FindTool(control);
    return tool ? tool->toolId : wxID_NONE;
}

wxWindow* CommandToolBar::GetWindowOf(const App::BarControl& control) const
{
    const Tool* tool = FindTool(control);
    return tool ? tool->window : nullptr;
}

void CommandToolBar::Build()
{
    // Cleared before the work, so that a layout change reported during the build queues another
    // one instead of being lost.
    m_layoutPending = false;
    ReleaseTools();
    // Drops the toolbar's own items, among them the separators, which m_tools does not list.
    ClearTools();
    for (size_t index = 0; index < m_bar->GetCount(); ++index) {
        App::BarControl& control = m_bar->GetAt(index);
        if (!control.IsVisible())
            continue;
        // Tests the tools made so far, not the index: if the first control is hidden and the
        // second begins a group, no separator stands at the front.
        if (control.GetBeginGroup() && !m_tools.empty())
            AddSeparator();
        AddControlTool(control);
    }
    // Tools added since ClearTools are laid out only by this call. The parent follows, because the
    // toolbar's size may have changed.
    Realize();
    if (wxWindow* parent = GetParent())
        parent->Layout();
}

void CommandToolBar::AddControlTool(App::BarControl& control)
{
    Tool tool;
    tool.control = &control;
    // A control without an icon of its own takes the picture of its command id.
    const uint32_t iconId =
        control.GetIconId() != 0 ? control.GetIconId() : static_cast<uint32_t>(control.GetId());
    switch (control.GetKind()) {
    case App::ControlKind::Edit:
    case App::ControlKind::Combo:
        tool.window = MakeFieldWindow(this, control, kDefaultFieldWidth);
        // A control for which no window can be made gets no tool, and GetToolIdOf then answers
        // wxID_NONE.
        if (!tool.window)
            return;
        break;
    case App::ControlKind::Popup:
    case App::ControlKind::SplitPopup:
        tool.toolId = wxWindow::NewControlId();
        AddTool(tool.toolId, wxEmptyString, GetCommandImage(iconId, m_bar->GetIconSize()),
                ToWx(control.GetCaption()), wxITEM_NORMAL);
        SetToolDropDown(tool.toolId, true);
        break;
    default:
        // Every other kind becomes a check tool, plain buttons included, so that ShowState can
        // show any of them as pressed.
        tool.toolId = wxWindow::NewControlId();
        AddTool(tool.toolId, wxEmptyString, GetCommandImage(iconId, m_bar->GetIconSize()),
                ToWx(control.GetCaption()), wxITEM_CHECK);
        break;
    }
    // The cast holds because MakeFieldWindow is called without a drop-down callback. With one it
    // may return a panel, which is not a wxControl.
    if (tool.window)
        AddControl(static_cast<wxControl*>(tool.window));
    if (tool.window || tool.toolId != wxID_NONE) {
        if (tool.window)
            tool.toolId = tool.window->GetId();
        // The toolbar item must exist by now, since the state is set by tool id.
        ShowState(tool);
        m_tools.push_back(tool);
    }
}

void CommandToolBar::ShowState(const Tool& tool)
{
    const App::BarControl& control = *tool.control;
    if (tool.window) {
        ShowFieldState(*tool.window, control, ToolTipOf(control));
        EnableTool(tool.toolId, control.IsEnabled());
        return;
    }
    EnableTool(tool.toolId, control.IsEnabled());
    // Popup tools are made as normal items and have no pressed state to set.
    if (control.GetKind() != App::ControlKind::Popup && control.GetKind() != App::ControlKind::SplitPopup)
        ToggleTool(tool.toolId, control.IsChecked());
    SetToolShortHelp(tool.toolId, ToolTipOf(control));
    SetToolLongHelp(tool.toolId, ToWx(control.GetDescription()));
}

// The pointer leads into m_tools and is good only until the list is next changed.
const CommandToolBar::Tool* CommandToolBar::FindTool(int toolId) const
{
    for (const Tool& tool : m_tools) {
        if (tool.toolId == toolId)
            return &tool;
    }
    return nullptr;
}

const CommandToolBar::Tool* CommandToolBar::FindTool(const App::BarControl& control) const
{
    for (const Tool& tool : m_tools) {
        if (tool.control == &control)
            return &tool;
    }
    return nullptr;
}

void CommandToolBar::OnControlChanged(App::BarControl& control)
{
    if (const Tool* tool = FindTool(control)) {
        ShowState(*tool);
        Refresh(false);
    }
}

void CommandToolBar::OnBarRedraw()
{
    Refresh(false);
    for (const Tool& tool : m_tools) {
        if (tool.window)
            tool.window->Refresh(false);
    }
}

void CommandToolBar::OnBarLayout()
{
    // The change may come from inside a handler of one of the windows the rebuild destroys.
    if (m_layoutPending)
        return;
    // Further changes before the queued call runs are covered by it: three in one handler lead to
    // one Build.
    m_layoutPending = true;
    CallAfter([this] { Build(); });
}

void CommandToolBar::OnTool(wxCommandEvent& event)
{
    const Tool* tool = FindTool(event.GetId());
    // Events that belong to no tool of this list, or to a field, travel on to the parent's
    // handlers.
    if (!tool || tool->window) {
        event.Skip();
        return;
    }
    App::BarControl& control = *tool->control;
    // Copied because the command may run an event loop of its own, say for a dialog, in which a
    // queued Build replaces the list. After ExecuteHook neither tool nor control is used; the id
    // is looked up again.
    const int toolId = tool->toolId;
    if (control.GetKind() == App::ControlKind::Popup) {
        ShowPopupOf(control, toolId);
        return;
    }
    control.ExecuteHook();
    // The click toggled the check tool; the command decides whether it is pressed.
    if (const Tool* still = FindTool(toolId)) {
        ToggleTool(toolId, still->control->IsChecked());
        Refresh(false);
    }
}

void CommandToolBar::OnDropDown(wxAuiToolBarEvent& event)
{
    // The toolbar asks about every press; only the arrow of a split button and a plain popup
    // open a drop-down here, every other press goes on to become a click.
    const Tool* tool = FindTool(event.GetId());
    // An unknown id counts as a plain button, which does not open anything, so tool is never null
    // where the popup is shown.
    const App::ControlKind kind = tool ? tool->control->GetKind() : App::ControlKind::Button;
    const bool opens = kind == App::ControlKind::Popup ||
                       (kind == App::ControlKind::SplitPopup && event.IsDropDownClicked());
    if (!opens) {
        event.Skip();
        return;
    }
    ShowPopupOf(*tool->control, tool->toolId);
}

void CommandToolBar::ShowPopupOf(App::BarControl& control, int toolId)
{
    App::CommandBar* popupBar = control.GetPopupBar();
    // A popup without entries is not opened at all.
    if (!popupBar || popupBar->GetCount() == 0)
        return;
    auto* popup = new PopupBarWindow(this, *popupBar);
    const wxRect rect = GetToolRect(toolId);
    // The toolkit puts a popup below the area it is given. An area of no size at the tool's bottom
    // left corner makes it open right under the tool where the screen has room.
    popup->Position(ClientToScreen(rect.GetBottomLeft()), wxSize(0, 0));
    popup->Popup();
}

} // namespace Zelk::Gui
