/*
 * Puts command bars on the screen in two forms: a drop-down window with buttons and colour grids,
 * and a native menu that returns the index chosen. Clicks in the drop-down go straight to the
 * controls of the bar, which the window refers to but does not own. The drop-down shown last is
 * kept in one file-wide pointer, through which the tracker can close it. Colours travel as
 * integers with red in the lowest byte, both to the grid and from the colour dialog.
 */
#include "app/commands/bars/PopupBars.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/menu.h>
#include <wx/sizer.h>

#include "app/commands/bars/CommandImages.h"
#include "engine/objects/base/UString.h"

namespace Zelk::Gui {

namespace {

PopupBarWindow* s_openPopup = nullptr;

wxString ToWx(const std::u16string& text)
{
    return wxString::FromUTF8(CUString(text).ToUtf8());
}

wxColour FromWindowsOrder(uint32_t colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

uint32_t IconOf(const App::BarControl& control)
{
    return control.GetIconId() != 0 ? control.GetIconId() : static_cast<uint32_t>(control.GetId());
}

} // namespace

ColourGridWindow::ColourGridWindow(wxWindow* parent, App::XTPActionColorSelector& selector)
    : wxWindow(parent, wxID_ANY), m_selector(selector)
{
    // Rounded up, so that a last row that is not full still gets its height: with 8 columns, 17
    // cells would give (17 + 7) / 8 = 3 rows.
    const int rows = static_cast<int>((selector.GetCells().size() + App::kColourGridColumns - 1) /
                                      App::kColourGridColumns);
    const int columns = static_cast<int>(App::kColourGridColumns);
    SetMinSize(wxSize(2 * kMargin + columns * kCellStep, 2 * kMargin + rows * kCellStep));
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ColourGridWindow::OnPaint, this);
    Bind(wxEVT_LEFT_UP, &ColourGridWindow::OnLeftUp, this);
}

std::optional<size_t> ColourGridWindow::CellAt(wxPoint point, size_t cellCount)
{
    const int x = point.x - kMargin;
    const int y = point.y - kMargin;
    // Negative offsets are tested first because their remainder is negative too and would pass as
    // inside a cell. With x = 30 the offset is 26, 6 pixels into column 1; with x = 22 it is 18,
    // in the gap after column 0.
    if (x < 0 || y < 0 || x % kCellStep >= kCellSize || y % kCellStep >= kCellSize)
        return std::nullopt;
    const size_t column = static_cast<size_t>(x / kCellStep);
    const size_t row = static_cast<size_t>(y / kCellStep);
    // Without this test a point right of the last column would count as a cell of the next row.
    if (column >= App::kColourGridColumns)
        return std::nullopt;
    const size_t cell = row * App::kColourGridColumns + column;
    return cell < cellCount ? std::optional<size_t>(cell) : std::nullopt;
}

void ColourGridWindow::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    const std::vector<uint32_t>& cells = m_selector.GetCells();
    for (size_t index = 0; index < cells.size(); ++index) {
        const int x = kMargin + static_cast<int>(index % App::kColourGridColumns) * kCellStep;
        const int y = kMargin + static_cast<int>(index / App::kColourGridColumns) * kCellStep;
        // The match is by colour, not by position, so cells of equal colour are all outlined.
        const bool selected = cells[index] == m_selector.GetSelectedColour();
        dc.SetPen(selected ? wxPen(*wxBLACK, 2) : wxPen(wxColour(0x80, 0x80, 0x80)));
        dc.SetBrush(wxBrush(FromWindowsOrder(cells[index])));
        dc.DrawRectangle(x, y, kCellSize, kCellSize);
    }
}

void ColourGridWindow::OnLeftUp(wxMouseEvent& event)
{
    // A click beside the cells is passed on as nullopt; the selector decides what it means.
    m_selector.ClickCell(CellAt(event.GetPosition(), m_selector.GetCells().size()));
}

PopupBarWindow::PopupBarWindow(wxWindow* parent, App::CommandBar& bar)
    : wxPopupTransientWindow(parent, wxBORDER_SIMPLE), m_bar(bar)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (size_t index = 0; index < bar.GetCount(); ++index) {
        App::BarControl& control = bar.GetAt(index);
        if (!control.IsVisible())
            continue;
        if (auto* selector = dynamic_cast<App::XTPActionColorSelector*>(&control)) {
            // The grid window stays enabled: a click on a disabled grid still executes the colour
            // selected before, which the selector decides.
            sizer->Add(new ColourGridWindow(this, *selector), 0, wxALL, 2);
            continue;
        }
        auto* button = new wxButton(this, wxID_ANY, ToWx(control.GetCaption()), wxDefaultPosition,
                                    wxDefaultSize, wxBORDER_NONE | wxBU_LEFT);
        button->SetBitmap(GetCommandImage(IconOf(control), 16));
        button->Enable(control.IsEnabled());
        // The handler holds a reference to the control, so the bar and its controls have to
        // outlive this window.
        button->Bind(wxEVT_BUTTON, [&control](wxCommandEvent&) { control.ExecuteHook(); });
        sizer->Add(button, 0, wxEXPAND | wxALL, 2);
    }
    SetSizerAndFit(sizer);
    s_openPopup = this;
}

PopupBarWindow::~PopupBarWindow()
{
    // Covers a window destroyed without being dismissed. The comparison keeps the pointer of a
    // drop-down opened later.
    if (s_openPopup == this)
        s_openPopup = nullptr;
}

PopupBarWindow* PopupBarWindow::GetOpen()
{
    return s_openPopup;
}

void PopupBarWindow::OnDismiss()
{
    // Cleared at once, since the window itself lives on until the deferred Destroy and must not be
    // found as open meanwhile.
    if (s_openPopup == this)
        s_openPopup = nullptr;
    // The window may be inside one of its own children's handlers: it goes once they return.
    CallAfter([this] { Destroy(); });
}

std::optional<size_t> WxPopupTracker::Track(App::CommandBar& bar, int32_t x, int32_t y)
{
    wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!owner)
        return std::nullopt;
    wxMenu menu;
    constexpr int kFirstEntry = 1;
    bool first = true;
    for (size_t index = 0; index < bar.GetCount(); ++index) {
        const App::BarControl& control = bar.GetAt(index);
        if (!control.IsVisible())
            continue;
        // No separator is put above the first visible entry, even if it begins a group.
        if (control.GetBeginGroup() && !first)
            menu.AppendSeparator();
        first = false;
        // The id comes from the index in the bar, not the place in the menu, so hidden controls
        // shift nothing: with control 0 hidden, control 1 has id 2 and choosing it returns 1.
        const int id = kFirstEntry + static_cast<int>(index);
        wxMenuItem* item = control.IsChecked() ? menu.AppendCheckItem(id, ToWx(control.GetCaption()))
                                               : menu.Append(id, ToWx(control.GetCaption()));
        if (control.IsChecked())
            item->Check(true);
        else
            item->SetBitmap(GetCommandImage(IconOf(control), 16));
        item->Enable(control.IsEnabled());
    }
    const int chosen = owner->GetPopupMenuSelectionFromUser(menu, owner->ScreenToClient(wxPoint(x, y)));
    if (chosen == wxID_NONE || chosen < kFirstEntry)
        return std::nullopt;
    return static_cast<size_t>(chosen - kFirstEntry);
}

void WxPopupTracker::CloseAll()
{
    if (PopupBarWindow* open = PopupBarWindow::GetOpen())
        open->CloseBar();
}

std::optional<uint32_t> WxColorChooser::ChooseColor()
{
    wxColourData data;
    data.SetChooseFull(true);
    wxColourDialog dialog(wxTheApp ? wxTheApp->GetTopWindow() : nullptr, &data);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    // GetRGB puts red in the lowest byte, as FromWindowsOrder reads it: pure red is 0x0000FF.
    return static_cast<uint32_t>(dialog.GetColourData().GetColour().GetRGB());
}

} // namespace Zelk::Gui
