#pragma once

// The window side of popup bars: the menu a command bar becomes when it is tracked for a choice,
// the drop-down window of a popup control (its buttons and colour grids), and the standard colour
// dialog for the "other colour" buttons. The drop-down window belongs to the toolkit (it goes when
// dismissed); the tracker and the chooser are set on the command bars by the ribbon builder.
#include <wx/colordlg.h>
#include <wx/popupwin.h>

#include <optional>

#include "app/commands/core/controls/ActionPopups.h"
#include "app/commands/core/controls/CommandBar.h"

namespace Zelk::Gui {

// The colour grid of a colour selector: cells of kCellSize pixels kCellStep apart, from a margin.
class ColourGridWindow final : public wxWindow
{
public:
    static constexpr int kMargin = 4;
    static constexpr int kCellSize = 16;
    static constexpr int kCellStep = 20;

    ColourGridWindow(wxWindow* parent, App::XTPActionColorSelector& selector);

    // The cell under the point (client pixels); nullopt between and outside the cells.
    static std::optional<size_t> CellAt(wxPoint point, size_t cellCount);

private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftUp(wxMouseEvent& event);

    App::XTPActionColorSelector& m_selector;
};

// The drop-down of a popup control, showing its popup bar.
class PopupBarWindow final : public wxPopupTransientWindow
{
public:
    PopupBarWindow(wxWindow* parent, App::CommandBar& bar);
    ~PopupBarWindow() override;

    // The drop-down that is open, null for none.
    static PopupBarWindow* GetOpen();
    // Closes the drop-down as a click outside it would.
    void CloseBar() { DismissAndNotify(); }

private:
    void OnDismiss() override;

    App::CommandBar& m_bar;
};

class WxPopupTracker final : public App::PopupTracker
{
public:
    // The bar as a menu at the screen point, over the program's top window.
    std::optional<size_t> Track(App::CommandBar& bar, int32_t x, int32_t y) override;
    // Dismisses the open drop-down.
    void CloseAll() override;
};

// The standard colour dialog, opened full with no initial colour and the top window as parent.
class WxColorChooser final : public App::ColorChooser
{
public:
    std::optional<uint32_t> ChooseColor() override;
};

} // namespace Zelk::Gui
