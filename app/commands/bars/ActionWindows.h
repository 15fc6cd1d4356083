#pragma once

// The windows of the bound window controls: a picture button drawn by itself (the bar's
// background tile, the picture in one of four looks, the text centred), a text field and the zoom
// slider. Each reports the user's gestures to its control and shows what the control says; the
// parent window owns it, and the control (owned by the status bar's builder) is told when it goes.
#include <wx/bitmap.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include <functional>

#include "app/commands/core/controls/WindowControls.h"

namespace Zelk::Gui {

class ActionButtonWindow final : public wxWindow, public App::ControlWindow
{
public:
    // The text colour of every button.
    static const wxColour kTextColour;

    // The button of the control, attached at once; without a background tile the parent's colour
    // shows. The image is the command id of its picture (0 for none).
    ActionButtonWindow(wxWindow* parent, App::XTActionButton& control, const wxBitmap& background,
                       uint32_t image);

    void EnableWindow(bool enable) override { Enable(enable); }
    void Repaint(bool erase) override { Refresh(erase); }
    std::u16string GetText() const override;
    void SetText(const std::u16string& text) override;
    void SetImage(uint32_t image) override;
    std::pair<int32_t, int32_t> GetScreenOrigin() const override;

    // The command id of the picture shown; 0 for none.
    uint32_t GetImage() const { return m_image; }

private:
    App::XTActionButton* Control() const { return static_cast<App::XTActionButton*>(GetControl()); }
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    wxBitmap m_background;
    uint32_t m_image = 0;
    wxBitmap m_normal;
    wxBitmap m_hot;
    wxBitmap m_disabled;
};

class ActionEditWindow final : public wxTextCtrl, public App::ControlWindow
{
public:
    // The field of the control, attached at once. The page field fits its pane through fitPane,
    // given the width its text needs.
    ActionEditWindow(wxWindow* parent, App::XTActionEdit& control, long style,
                     std::function<void(int)> fitPane = {});

    void EnableWindow(bool enable) override { Enable(enable); }
    void Repaint(bool erase) override { Refresh(erase); }
    std::u16string GetText() const override;
    void SetText(const std::u16string& text) override;
    void FitPaneToText(const std::u16string& text) override;

private:
    App::XTActionEdit* Control() const { return static_cast<App::XTActionEdit*>(GetControl()); }
    App::StatusBarPageEdit* PageEdit() const { return dynamic_cast<App::StatusBarPageEdit*>(GetControl()); }
    void OnKeyDown(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);
    void OnFocusLost(wxFocusEvent& event);

    std::function<void(int)> m_fitPane;
};

class ZoomSliderWindow final : public wxSlider, public App::ControlWindow
{
public:
    // The slider of the control over its whole range at 100 %, attached at once.
    ZoomSliderWindow(wxWindow* parent, App::XTActionZoomSlider& control);

    void EnableWindow(bool enable) override { Enable(enable); }
    void Repaint(bool erase) override { Refresh(erase); }
    int32_t GetSliderPosition() const override { return GetValue(); }
    void SetSliderPosition(int32_t position) override { SetValue(position); }

private:
    App::XTActionZoomSlider* Control() const { return static_cast<App::XTActionZoomSlider*>(GetControl()); }
    void OnScroll(wxScrollEvent& event);
    void OnWheel(wxMouseEvent& event);
};

} // namespace Zelk::Gui
