#pragma once

// The command bars without a window: a bar (toolbar, popup bar, menu) holds controls, each with the
// kind, id, texts and enabled, checked and hidden state the toolkit would keep for it. A window
// shows a bar through a CommandBarView and reports the user's gestures back to the controls.
// A bar owns its controls; a control with a drop-down owns its popup bar. CommandBars is the
// frame's command-bar manager: it makes popup bars and shows them through a PopupTracker.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands/core/ActionControl.h"

namespace Zelk::App {

class CommandBar;
class CommandBars;

// The toolkit's control type.
enum class ControlKind
{
    Button,
    Radio,
    Edit,
    Combo,
    Popup,
    SplitPopup,
    ColorSelector,
    Gallery
};

// The button styles of the toolkit that the bars use: automatic (the layout decides between icon
// and caption) and icon only.
inline constexpr int32_t kButtonStyleAutomatic = 0;
inline constexpr int32_t kButtonStyleIcon = 2;

// The generic reason among the hide flags, set by Hide and cleared by Show.
inline constexpr uint32_t kHideGeneric = 1;

class BarControl : public CommandBarControl
{
public:
    explicit BarControl(ControlKind kind);
    BarControl(const BarControl&) = delete;
    BarControl& operator=(const BarControl&) = delete;
    ~BarControl() override;

    ControlKind GetKind() const { return m_kind; }
    // The toolkit id (0 for none): what the bar's window and the delegation find the control by.
    int32_t GetId() const { return m_id; }
    void SetId(int32_t id) { m_id = id; }
    uint32_t GetIconId() const { return m_iconId; }
    void SetIconId(uint32_t iconId) { m_iconId = iconId; }
    const std::u16string& GetCaption() const { return m_caption; }
    void SetCaption(std::u16string caption);
    const std::u16string& GetDescription() const { return m_description; }
    void SetDescription(std::u16string description) { m_description = std::move(description); }
    const std::u16string& GetTooltip() const { return m_tooltip; }
    void SetTooltip(std::u16string tooltip) { m_tooltip = std::move(tooltip); }
    // The shortcut text the caption setter split off after a tab.
    const std::u16string& GetShortcutText() const { return m_shortcut; }
    // The toolkit's caption setter: the part after a tab becomes the shortcut text.
    void SetCaptionWithShortcut(std::u16string_view text);
    int32_t GetStyle() const { return m_style; }
    void SetStyle(int32_t style) { m_style = style; }
    // The text of an edit field or combo.
    const std::u16string& GetText() const { return m_text; }
    void SetText(std::u16string text);

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    bool IsChecked() const { return m_checked; }
    void SetChecked(bool checked);
    uint32_t GetHideFlags() const { return m_hideFlags; }
    void SetHideFlags(uint32_t flags);
    // Shown only while no hide flag is set.
    bool IsVisible() const { return m_hideFlags == 0; }
    // The control begins a group: a separator is drawn before it.
    bool GetBeginGroup() const { return m_beginGroup; }
    void SetBeginGroup(bool beginGroup);
    // The width of a field in pixels; 0 for the window's default.
    int32_t GetWidth() const { return m_width; }
    void SetWidth(int32_t width) { m_width = width; }
    // Whether open popup bars close when the control is executed (the toolkit's default: yes).
    bool GetCloseSubMenuOnClick() const { return m_closeSubMenuOnClick; }
    void SetCloseSubMenuOnClick(bool close) { m_closeSubMenuOnClick = close; }

    // The bar that holds the control; null until it is added to one.
    CommandBar* GetParent() const { return m_parent; }
    // The drop-down of a popup control; null for the others.
    CommandBar* GetPopupBar() const { return m_popupBar.get(); }
    void SetPopupBar(std::unique_ptr<CommandBar> popupBar);

    // The user activated the control (a click, the choice in a popup bar, Enter in an edit field):
    // open popup bars close when the control says so, then OnExecute runs. True when the toolkit's
    // own handling would send the control's id on (a plain control): a menu tracked for its
    // result then returns the id.
    bool ExecuteHook();

    // A new object of the control's runtime class, holding nothing, as the toolkit's dynamic
    // creation makes it.
    virtual std::unique_ptr<BarControl> CreateOfRuntimeClass() const;
    // The copy hook: takes over the source's toolkit state (kind, id, texts, flags, popup bar).
    virtual void Copy(const BarControl& source);
    // The toolkit's duplicate: dynamic creation, then the copy hook.
    std::unique_ptr<BarControl> Duplicate() const;
    // The toolkit's clone hook; as a rule the duplicate.
    virtual std::unique_ptr<BarControl> Clone() const;

protected:
    // The control's part of the execute hook. Base: the toolkit's own handling (send the id on).
    virtual bool OnExecute();
    // Closes the open popup bars when the control says so (the first step of its execute hook).
    void ClosePopupsOnExecute();
    // Tells the window that shows the bar that this control's state changed.
    void Changed();
    // Asks the window that shows the holding bar to redraw it whole.
    void RedrawBar();

private:
    friend class CommandBar;

    ControlKind m_kind;
    int32_t m_id = 0;
    uint32_t m_iconId = 0;
    std::u16string m_caption;
    std::u16string m_description;
    std::u16string m_tooltip;
    std::u16string m_shortcut;
    std::u16string m_text;
    int32_t m_style = kButtonStyleAutomatic;
    bool m_enabled = true;
    bool m_checked = false;
    uint32_t m_hideFlags = 0;
    bool m_beginGroup = false;
    bool m_closeSubMenuOnClick = true;
    int32_t m_width = 0;
    CommandBar* m_parent = nullptr;
    std::unique_ptr<CommandBar> m_popupBar;
};

// What a window that shows a bar learns from it.
class CommandBarView
{
public:
    virtual ~CommandBarView() = default;
    // A control's state, texts or visibility changed.
    virtual void OnControlChanged(BarControl& control) = 0;
    // The whole bar is to be drawn again (controls that draw a value of their own).
    virtual void OnBarRedraw() = 0;
    // Controls were added or removed, or a group was shown or hidden.
    virtual void OnBarLayout() = 0;
};

class CommandBar
{
public:
    // The bars are made by the frame's command bars (or stand alone, with none).
    explicit CommandBar(CommandBars* owner = nullptr, std::u16string title = {});
    CommandBar(const CommandBar&) = delete;
    CommandBar& operator=(const CommandBar&) = delete;
    ~CommandBar();

    // Appends the control and returns it; the bar owns it from now on.
    BarControl& Add(std::unique_ptr<BarControl> control);
    template <class T, class... Arguments> T& AddNew(Arguments&&... arguments)
    {
        auto control = std::make_unique<T>(std::forward<Arguments>(arguments)...);
        T& added = *control;
        Add(std::move(control));
        return added;
    }
    void RemoveAll();

    size_t GetCount() const { return m_controls.size(); }
    BarControl& GetAt(size_t index) const { return *m_controls.at(index); }
    // The index of the control in this bar; nullopt when it is not one of them.
    std::optional<size_t> IndexOf(const BarControl& control) const;
    // The first control of this bar (not of its popup bars) with the toolkit id; null when none.
    BarControl* FindControl(int32_t id) const;

    const std::u16string& GetTitle() const { return m_title; }
    CommandBars* GetCommandBars() const { return m_owner; }
    int32_t GetIconSize() const { return m_iconSize; }
    void SetIconSize(int32_t size) { m_iconSize = size; }
    bool HasContextMenu() const { return m_contextMenu; }
    void SetContextMenu(bool contextMenu) { m_contextMenu = contextMenu; }

    // The window that shows the bar; borrowed, null for none.
    void SetView(CommandBarView* view) { m_view = view; }
    CommandBarView* GetView() const { return m_view; }
    void Redraw();
    void Relayout();

    // A new bar with the clones of this bar's controls.
    std::unique_ptr<CommandBar> CloneBar() const;

private:
    friend class BarControl;
    void ControlChanged(BarControl& control);

    CommandBars* m_owner;
    std::u16string m_title;
    int32_t m_iconSize = 16;
    bool m_contextMenu = true;
    CommandBarView* m_view = nullptr;
    std::vector<std::unique_ptr<BarControl>> m_controls;
};

// Shows popup bars for the command bars: the window side of menus and drop-downs.
class PopupTracker
{
public:
    virtual ~PopupTracker() = default;
    // Shows the bar at the screen point until the user chooses an entry or dismisses it; the bar
    // is closed when this returns. The index of the chosen entry, nullopt when dismissed.
    virtual std::optional<size_t> Track(CommandBar& bar, int32_t x, int32_t y) = 0;
    // Closes every popup bar that is open.
    virtual void CloseAll() = 0;
};

class CommandBars
{
public:
    CommandBars() = default;
    CommandBars(const CommandBars&) = delete;
    CommandBars& operator=(const CommandBars&) = delete;

    std::unique_ptr<CommandBar> CreatePopupBar();
    // The tracker is borrowed; null for none (then nothing is ever shown or chosen).
    void SetTracker(PopupTracker* tracker) { m_tracker = tracker; }
    PopupTracker* GetTracker() const { return m_tracker; }
    void ClosePopups();
    // Tracks the popup bar for a result: the chosen entry, when the toolkit lets it be chosen
    // (enabled and shown), runs its execute hook; the result is its toolkit id when its own
    // handling sends the id on, else 0. 0 when the menu was dismissed.
    int32_t TrackPopup(CommandBar& bar, int32_t x, int32_t y);

private:
    PopupTracker* m_tracker = nullptr;
};

// The main frame's command bars, borrowed; the frame registers them when it makes them and clears
// them when it goes. Null without a main frame.
void SetFrameCommandBars(CommandBars* commandBars);
CommandBars* GetFrameCommandBars();

// The standard colour dialog, opened full with no initial colour: the chosen colour in Windows
// order (red in bits 0-7), nullopt when cancelled.
class ColorChooser
{
public:
    virtual ~ColorChooser() = default;
    virtual std::optional<uint32_t> ChooseColor() = 0;
};

// The chooser the colour buttons use; borrowed, null for none (a colour button then does nothing).
void SetColorChooser(ColorChooser* chooser);
ColorChooser* GetColorChooser();

} // namespace Zelk::App
