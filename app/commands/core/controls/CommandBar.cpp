/*
 * Models the toolkit's bars: controls owned by a bar, popup bars owned by controls, and a view
 * that hears of changes. A setter stores its value and reports to the parent bar, which asks its
 * view for a repaint or a new layout; without a parent or view the change is only stored. A choice
 * from a popup runs through TrackPopup and the control's execute hook, which closes popups before
 * it executes. Copying clones drop-down bars recursively but leaves the copy on no bar until it is
 * added to one.
 */
#include "app/commands/core/controls/CommandBar.h"

#include "app/commands/core/CommandHost.h"

namespace Zelk::App {

namespace {

// Both pointers are borrowed: the setters only store them, so whoever registers an object must
// clear or replace the pointer before destroying it.
CommandBars* s_frameCommandBars = nullptr;
ColorChooser* s_colorChooser = nullptr;

} // namespace

BarControl::BarControl(ControlKind kind) : m_kind(kind) {}

BarControl::~BarControl() = default;

void BarControl::SetCaption(std::u16string caption)
{
    m_caption = std::move(caption);
    Changed();
}

void BarControl::SetCaptionWithShortcut(std::u16string_view text)
{
    const size_t tab = text.find(u'\t');
    // "Save\tCtrl+S" gives the shortcut "Ctrl+S" and the caption "Save". Without a tab the
    // shortcut is cleared and the whole text becomes the caption, because substr accepts npos as
    // its length.
    m_shortcut = tab == std::u16string_view::npos ? std::u16string() : std::u16string(text.substr(tab + 1));
    SetCaption(std::u16string(text.substr(0, tab)));
}

void BarControl::SetText(std::u16string text)
{
    if (m_text == text)
        return;
    m_text = std::move(text);
    Changed();
}

void BarControl::SetEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    Changed();
}

void BarControl::SetChecked(bool checked)
{
    if (m_checked == checked)
        return;
    m_checked = checked;
    Changed();
}

void BarControl::SetHideFlags(uint32_t flags)
{
    if (m_hideFlags == flags)
        return;
    // Taken before the flags change. Adding a second hide flag to a hidden control leaves it
    // hidden, so no new layout is needed.
    const bool wasVisible = IsVisible();
    m_hideFlags = flags;
    // Only a real switch of visibility moves the other controls; any other flag change is reported
    // as a change of this control alone.
    if (m_parent && wasVisible != IsVisible())
        m_parent->Relayout();
    else
        Changed();
}

void BarControl::SetBeginGroup(bool beginGroup)
{
    if (m_beginGroup == beginGroup)
        return;
    m_beginGroup = beginGroup;
    if (m_parent)
        m_parent->Relayout();
}

void BarControl::SetPopupBar(std::unique_ptr<CommandBar> popupBar)
{
    m_popupBar = std::move(popupBar);
}

bool BarControl::ExecuteHook()
{
    // Popups close first, so they are already told to go when the command starts, for instance one
    // that opens a dialog.
    ClosePopupsOnExecute();
    return OnExecute();
}

void BarControl::ClosePopupsOnExecute()
{
    if (m_closeSubMenuOnClick) {
        CommandBars* bars = m_parent ? m_parent->GetCommandBars() : nullptr;
        // A control on no bar, or on a bar without an owner, falls back to the main frame's bars.
        if (!bars)
            bars = GetFrameCommandBars();
        if (bars)
            bars->ClosePopups();
    }
}

bool BarControl::OnExecute()
{
    // True lets TrackPopup return the entry's id; overrides that answer false make it return 0.
    return true;
}

std::unique_ptr<BarControl> BarControl::CreateOfRuntimeClass() const
{
    return std::make_unique<BarControl>(ControlKind::Button);
}

void BarControl::Copy(const BarControl& source)
{
    // Fields are written directly, without the setters, so the copy itself sends no notifications.
    // The parent is left out, as it belongs to the bar that holds the control.
    m_kind = source.m_kind;
    m_id = source.m_id;
    m_iconId = source.m_iconId;
    m_caption = source.m_caption;
    m_description = source.m_description;
    m_tooltip = source.m_tooltip;
    m_shortcut = source.m_shortcut;
    m_style = source.m_style;
    m_text = source.m_text;
    m_enabled = source.m_enabled;
    m_checked = source.m_checked;
    m_hideFlags = source.m_hideFlags;
    m_beginGroup = source.m_beginGroup;
    m_closeSubMenuOnClick = source.m_closeSubMenuOnClick;
    m_width = source.m_width;
    // The popup bar has a single owner, so the copy needs its own clone; a source without one
    // clears the target's.
    m_popupBar = source.m_popupBar ? source.m_popupBar->CloneBar() : nullptr;
}

std::unique_ptr<BarControl> BarControl::Duplicate() const
{
    // Virtual, so the derived class picks the type. A class that does not override it is
    // duplicated as the type its base creates.
    std::unique_ptr<BarControl> duplicate = CreateOfRuntimeClass();
    duplicate->Copy(*this);
    return duplicate;
}

std::unique_ptr<BarControl> BarControl::Clone() const
{
    return Duplicate();
}

void BarControl::Changed()
{
    if (m_parent)
        m_parent->ControlChanged(*this);
}

void BarControl::RedrawBar()
{
    if (m_parent)
        m_parent->Redraw();
}

CommandBar::CommandBar(CommandBars* owner, std::u16string title) : m_owner(owner), m_title(std::move(title))
{
}

CommandBar::~CommandBar()
{
    // The controls leave their actions as they go; the view hears nothing more of them.
    m_view = nullptr;
    m_controls.clear();
}

BarControl& CommandBar::Add(std::unique_ptr<BarControl> control)
{
    // The parent is set before the layout request, so the view already finds the control bound to
    // its bar. The control must not be null.
    control->m_parent = this;
    m_controls.push_back(std::move(control));
    Relayout();
    return *m_controls.back();
}

void CommandBar::RemoveAll()
{
    // Destroys the controls, so pointers obtained from Add or FindControl are invalid afterwards.
    m_controls.clear();
    Relayout();
}

std::optional<size_t> CommandBar::IndexOf(const BarControl& control) const
{
    for (size_t index = 0; index < m_controls.size(); ++index) {
        // Compares addresses, not ids, because several controls may share an id.
        if (m_controls[index].get() == &control)
            return index;
    }
    return std::nullopt;
}

BarControl* CommandBar::FindControl(int32_t id) const
{
    // The first match in bar order wins, which matters when ids repeat.
    for (const std::unique_ptr<BarControl>& control : m_controls) {
        if (control->GetId() == id)
            return control.get();
    }
    return nullptr;
}

void CommandBar::Redraw()
{
    if (m_view)
        m_view->OnBarRedraw();
}

void CommandBar::Relayout()
{
    if (m_view)
        m_view->OnBarLayout();
}

void CommandBar::ControlChanged(BarControl& control)
{
    if (m_view)
        m_view->OnControlChanged(control);
}

std::unique_ptr<CommandBar> CommandBar::CloneBar() const
{
    auto bar = std::make_unique<CommandBar>(m_owner, m_title);
    bar->m_iconSize = m_iconSize;
    bar->m_contextMenu = m_contextMenu;
    // Clone is virtual and clones nested drop-downs in turn, so the whole tree below this bar is
    // rebuilt with new controls.
    for (const std::unique_ptr<BarControl>& control : m_controls)
        bar->Add(control->Clone());
    return bar;
}

std::unique_ptr<CommandBar> CommandBars::CreatePopupBar()
{
    return std::make_unique<CommandBar>(this);
}

void CommandBars::ClosePopups()
{
    if (m_tracker)
        m_tracker->CloseAll();
}

int32_t CommandBars::TrackPopup(CommandBar& bar, int32_t x, int32_t y)
{
    if (!m_tracker || bar.GetCount() == 0)
        return 0;
    const std::optional<size_t> chosen = m_tracker->Track(bar, x, y);
    // A dismissed menu gives no index. The count is read again after tracking, so an index past
    // the end is refused.
    if (!chosen || *chosen >= bar.GetCount())
        return 0;
    BarControl& control = bar.GetAt(*chosen);
    // The toolkit refuses the choice of a disabled or hidden entry.
    if (!control.IsEnabled() || !control.IsVisible())
        return 0;
    // Read before the hook, so the result does not depend on what the command does to the entry.
    const int32_t id = control.GetId();
    // A plain entry with id 42 returns 42; an entry whose hook answers false has handled the
    // choice itself and gives 0.
    return control.ExecuteHook() ? id : 0;
}

void SetFrameCommandBars(CommandBars* commandBars)
{
    s_frameCommandBars = commandBars;
}

CommandBars* GetFrameCommandBars()
{
    // The stored pointer is given out only while there is a main frame, so callers must expect
    // null.
    return HasMainFrame() ? s_frameCommandBars : nullptr;
}

void SetColorChooser(ColorChooser* chooser)
{
    s_colorChooser = chooser;
}

ColorChooser* GetColorChooser()
{
    return s_colorChooser;
}

} // namespace Zelk::App
