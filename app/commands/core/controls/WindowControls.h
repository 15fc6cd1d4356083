#pragma once

// The bound controls that are child windows of their own rather than command-bar items: the
// picture button, the menu button that drops a popup bar, the text field and the zoom slider. Each
// class here holds the control's state and behaviour without any window; a thin window (the GUI's)
// implements ControlWindow, reports the user's gestures to it and shows what it says. A control
// attaches to its action only once it has a window and leaves the action's observers when the
// window goes, so commands reach only controls that can show something. The status bar's builder
// owns the controls; the windows belong to their parent window.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "app/commands/core/ActionControl.h"

namespace Zelk::App {

class BarControl;
class CommandBar;
class CommandBars;
class WindowControl;

// The keys a window control reacts to; every other key is Other.
enum class ControlKey
{
    Enter,
    Escape,
    PageUp,
    PageDown,
    End,
    Home,
    Left,
    Up,
    Right,
    Down,
    Other
};

// What a control asks of its window. A window tells its control when it goes (its destructor).
class ControlWindow
{
public:
    ControlWindow() = default;
    ControlWindow(const ControlWindow&) = delete;
    ControlWindow& operator=(const ControlWindow&) = delete;
    virtual ~ControlWindow();

    virtual void EnableWindow(bool enable) = 0;
    // Draws the window again, its background included when erase is set.
    virtual void Repaint(bool erase) = 0;
    virtual std::u16string GetText() const { return {}; }
    virtual void SetText(const std::u16string&) {}
    // The 16-pixel picture of the command id; 0 for no picture.
    virtual void SetImage(uint32_t) {}
    // The window's top-left corner in screen pixels.
    virtual std::pair<int32_t, int32_t> GetScreenOrigin() const { return {0, 0}; }
    // A slider's position.
    virtual int32_t GetSliderPosition() const { return 0; }
    virtual void SetSliderPosition(int32_t) {}
    // The page field's pane takes the width of the text before the text shows.
    virtual void FitPaneToText(const std::u16string&) {}

protected:
    // The control the window shows; null once the control went.
    WindowControl* GetControl() const { return m_control; }

private:
    friend class WindowControl;
    WindowControl* m_control = nullptr;
};

// The base of the window controls: the link to the window and the state operations every one
// shares (enabling follows the window; checking, showing and hiding change nothing).
class WindowControl : public ActionControl
{
public:
    explicit WindowControl(uint32_t commandId);
    // The window forgets the control.
    ~WindowControl() override;

    // The control's window, borrowed; the first window attaches the control to its action.
    void SetWindow(ControlWindow* window);
    ControlWindow* GetWindow() const { return m_window; }
    // The window went: the control leaves its action's observers and does nothing more.
    void WindowDestroyed();

    void Enable() override;
    void Disable() override;
    void Check() override {}
    void Uncheck() override {}
    void Show() override {}
    void Hide() override {}

protected:
    // Executes the action with the parameters; nothing without an action.
    void ExecuteParams(const ActionParams& params);

    ControlWindow* m_window = nullptr;
};

// The picture button: hot while the pointer is over it, pressed by a left press while hot, and
// executed by the release of a press. A delegate executes in its place.
class XTActionButton : public WindowControl
{
public:
    // How the button's picture is drawn.
    enum class Look
    {
        Disabled,
        Pressed,
        Hot,
        Normal
    };

    // The delegate is borrowed; null for none (the button executes its own command).
    explicit XTActionButton(uint32_t commandId, ActionControl* delegate = nullptr);

    void OnMouseEnter();
    void OnMouseLeave();
    void OnLeftDown();
    void OnLeftUp();

    // The checked state is kept but not drawn.
    void Check() override;
    void Uncheck() override;
    // The delegate's Execute when there is one; else the command with the default parameters.
    void Execute() override;

    bool IsHot() const { return m_hot; }
    bool IsPressed() const { return m_pressed; }
    bool IsChecked() const { return m_checked; }
    Look GetLook(bool windowEnabled) const;

private:
    void SetChecked(bool checked);

    ActionControl* m_delegate;
    bool m_pressed = false;
    bool m_hot = false;
    bool m_checked = false;
};

// The button that drops a popup bar of bound entries at its top-left corner, and shows the
// picture of its checked entry.
class XTActionMenuButton : public XTActionButton
{
public:
    // The popup bar is made on the command bars (none without them). The default image is the
    // command id whose picture shows while no entry with a toolkit id is checked; 0 for none.
    XTActionMenuButton(uint32_t commandId, CommandBars* commandBars, uint32_t defaultImage);
    ~XTActionMenuButton() override;

    // Appends the entry to the popup bar and returns it; nothing (null) without a popup bar.
    BarControl* AddControl(std::unique_ptr<BarControl> control);
    CommandBar* GetPopupBar() const { return m_popupBar.get(); }

    // Tracks the popup bar (the chosen entry executes itself); without one, executes the command.
    void Execute() override;
    // A text becomes the window's text; then the picture follows the popup bar's checked entry.
    void Update(const ActionParams& params) override;

    // The command id whose picture the button shows; 0 for none.
    uint32_t GetShownImage() const { return m_shownImage; }

private:
    CommandBars* m_commandBars;
    std::unique_ptr<CommandBar> m_popupBar;
    uint32_t m_defaultImage;
    uint32_t m_shownImage = 0;
};

// The text field: Enter executes its text, Escape does nothing at all.
class XTActionEdit : public WindowControl
{
public:
    explicit XTActionEdit(uint32_t commandId);

    // Whether the window's own handling of the key follows (Escape is swallowed).
    virtual bool OnKey(ControlKey key);
    // The command with the window's text, as Enter does.
    void Execute() override;
    // A text becomes the window's text; other values are ignored.
    void Update(const ActionParams& params) override;
};

// The zoom slider: positions 1 to 100 are the same zoom in percent, 101 to 199 stand for 100 to
// 1600 % in steps of 15.151515. It executes on the release after a drag, while dragging, on the
// paging, end and arrow keys, and after each wheel notch, which moves it by kWheelStep.
class XTActionZoomSlider : public WindowControl
{
public:
    static constexpr int32_t kMinimum = 1;
    static constexpr int32_t kMaximum = 199;
    static constexpr int32_t kWheelStep = 7;

    explicit XTActionZoomSlider(uint32_t commandId);

    static float PositionToZoom(int32_t position);
    // Within kMinimum to kMaximum.
    static int32_t ZoomToPosition(float zoom);

    void OnLeftDown();
    void OnLeftUp();
    void OnMouseMove();
    void OnKey(ControlKey key);
    // A wheel notch: up (delta 0 or more) moves 7 higher, down 7 lower, then the zoom executes.
    void OnWheel(int32_t delta);

    bool IsDragging() const { return m_dragging; }

    // The command with the zoom of the slider's position (Params<float>).
    void Execute() override;
    // A zoom (Params<float>) moves the slider; other values are ignored.
    void Update(const ActionParams& params) override;

private:
    bool m_dragging = false;
};

// The status bar's page field: the focus empties it for a new number, Enter goes to the page,
// leaving without Enter puts the page's text back, and a new text resizes its pane.
class StatusBarPageEdit : public XTActionEdit
{
public:
    explicit StatusBarPageEdit(uint32_t commandId);

    void OnFocus();
    void OnFocusLost();
    void Update(const ActionParams& params) override;
};

} // namespace Zelk::App
