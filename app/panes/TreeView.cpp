/*
 * Joins the platform-neutral tree core to a wxWidgets window. Window events are translated and
 * passed to m_core, which calls back through the host methods for scroll bars, mouse capture, text
 * widths, the edit and the tip. Painting asks the core for the laid-out rows and only draws them,
 * with fonts and icons taken from caches that measuring uses as well. UpdateFont must run whenever
 * the base font changes, since the row fonts and the metrics derive from it. Each live tree is
 * also listed for the language switch and the ready file until its destructor.
 */
#include "app/panes/TreeView.h"

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <sstream>
#include <vector>

#include "app/panes/PanesReadyFile.h"
#include "app/panes/TreeTipWindow.h"
#include "app/shell/core/texts/Languages.h"
#include "app/shell/dialogs/WxText.h"
#include "app/shell/images/SmartBitmap.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kGrey = 0xFF808080;
constexpr int kCaptionHeight = 19; // the small caption height at 100 %

// The top byte is the alpha, which wxColour takes last: 0xFF808080 becomes (128, 128, 128, 255).
wxColour FromArgb(uint32_t argb)
{
    return wxColour((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, (argb >> 24) & 0xFF);
}

// The colour's own alpha is dropped and the result is opaque: red 255, green 128, blue 0 gives
// 0xFFFF8000.
uint32_t ToArgb(const wxColour& colour)
{
    return 0xFF000000u | (static_cast<uint32_t>(colour.Red()) << 16) |
           (static_cast<uint32_t>(colour.Green()) << 8) | colour.Blue();
}

// The trees alive, for the language switch: handlers are never removed, so one handler serves
// them all.
std::vector<TreeView*>& LiveTrees()
{
    static std::vector<TreeView*> trees;
    return trees;
}

} // namespace

// wxWANTS_CHARS brings the arrow keys and Tab to the tree instead of to the toolkit's own
// navigation. The core starts with default metrics, which UpdateFont replaces below.
TreeView::TreeView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style)
    : wxWindow(parent, id, position, size, style | wxWANTS_CHARS | wxVSCROLL | wxHSCROLL),
      m_core(*this, App::TreeViewMetrics{})
{
    // OnPaint fills the whole window itself, and wxAutoBufferedPaintDC requires this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_core.SetColours(ToArgb(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)),
                      ToArgb(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)),
                      ToArgb(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT)),
                      ToArgb(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
    // Both bars start hidden; the layout shows them when the rows need them.
    wxWindow::SetScrollbar(wxVERTICAL, 0, 0, 0);
    wxWindow::SetScrollbar(wxHORIZONTAL, 0, 0, 0);
    // Runs before the events are bound, so the core has real metrics when the first one arrives.
    UpdateFont();

    static std::once_flag registered;
    std::call_once(registered, [] {
        App::RegisterLanguageChangeHandler([] {
            // The loop runs over a copy, so its iterators stay valid if the list changes
            // meanwhile.
            for (TreeView* tree : std::vector<TreeView*>(LiveTrees()))
                tree->UpdateFont();
        });
    });
    LiveTrees().push_back(this);
    AddReadyTree(this);

    Bind(wxEVT_PAINT, &TreeView::OnPaint, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        m_core.OnSize();
        event.Skip();
    });
    auto point = [](const wxMouseEvent& event) { return App::TreePoint{event.GetX(), event.GetY()}; };
    // The button handlers do not skip their events, so the toolkit's default click handling does
    // not follow; the core has TakeFocus to move the focus.
    Bind(wxEVT_LEFT_DOWN, [this, point](wxMouseEvent& event) { m_core.OnLeftDown(point(event)); });
    Bind(wxEVT_LEFT_UP, [this, point](wxMouseEvent& event) { m_core.OnLeftUp(point(event)); });
    Bind(wxEVT_LEFT_DCLICK, [this, point](wxMouseEvent& event) { m_core.OnDoubleClick(point(event)); });
    Bind(wxEVT_MOTION, [this, point](wxMouseEvent& event) { m_core.OnMouseMove(point(event)); });
    Bind(wxEVT_MIDDLE_DOWN, [this](wxMouseEvent&) { m_core.OnMiddleDown(); });
    Bind(wxEVT_RIGHT_UP, [this, point](wxMouseEvent& event) { m_core.OnRightUp(point(event)); });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        event.Skip();
        // The tip appearing under the pointer is no leaving: it hands the mouse back.
        if (m_tip && m_tip->IsShown() && m_tip->GetScreenRect().Contains(wxGetMousePosition()))
            return;
        m_core.OnMouseLeave();
    });
    // wxWidgets requires a window that captures the mouse to handle this event. The capture is
    // already gone by then, which the check in ReleaseMouse allows for.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { m_core.OnCaptureLost(); });
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        m_core.OnSetFocus();
        event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        m_core.OnKillFocus();
        event.Skip();
    });
    Bind(wxEVT_KEY_DOWN, &TreeView::OnKeyDown, this);
    Bind(wxEVT_MOUSEWHEEL, &TreeView::OnWheel, this);
    for (const wxEventTypeTag<wxScrollWinEvent>& type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK,
          wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &TreeView::OnScroll, this);
}

TreeView::~TreeView()
{
    auto& trees = LiveTrees();
    // From here on the language handler no longer reaches this tree.
    trees.erase(std::remove(trees.begin(), trees.end(), this), trees.end());
    RemoveReadyTree(this);
    // wxWidgets does not allow a window to be destroyed while it holds the capture.
    if (HasCapture())
        wxWindow::ReleaseMouse();
}

App::TreeViewMetrics TreeView::MakeMetrics()
{
    // The character height is that of the window's current font, so SetFont has to come first, as
    // in UpdateFont. The caption height is scaled to the display: 19 becomes 38 at 200 %.
    App::TreeViewMetrics metrics =
        App::TreeViewMetrics::FromCaptionHeight(FromDIP(kCaptionHeight), GetCharHeight());
    // GetMetric returns -1 for a value the platform does not know, which counts as no width here.
    metrics.vScrollWidth = std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
    metrics.hScrollHeight = std::max(0, wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this));
    // Half the system's box lies on each side of the press point: a box 4 wide allows 2 pixels,
    // and an unknown one falls back to 4.
    const int dragX = wxSystemSettings::GetMetric(wxSYS_DRAG_X, this);
    const int dragY = wxSystemSettings::GetMetric(wxSYS_DRAG_Y, this);
    // The threshold is a box around the press point, as wide as the system's drag box.
    metrics.dragX = dragX > 0 ? dragX / 2 : 4;
    metrics.dragY = dragY > 0 ? dragY / 2 : 4;
    return metrics;
}

void TreeView::UpdateFont()
{
    const wxString face = App::ToWxString(App::GetUIFontName());
    SetFont(wxFont(wxNORMAL_FONT->GetPointSize(), wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL,
                   wxFONTWEIGHT_NORMAL, false, face));
    // The cached fonts were made from the old base font. They go before the core hears of the
    // change, so that its new measurements use the new face.
    m_rowFonts.clear();
    m_core.SetMetrics(MakeMetrics());
    m_core.OnBaseFontChanged();
}

const wxFont& TreeView::GetRowFont(App::TreeRowFont font)
{
    // A font is made once for each pair of weight and slant, with face and size from the window's
    // font. The reference must not be kept across UpdateFont, which empties the cache.
    const auto key = std::make_pair(font.weight, font.italic);
    auto found = m_rowFonts.find(key);
    if (found == m_rowFonts.end()) {
        wxFont made = GetFont();
        made.SetNumericWeight(font.weight);
        made.SetStyle(font.italic ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
        found = m_rowFonts.emplace(key, made).first;
    }
    return found->second;
}

// ---- The host

App::TreeSize TreeView::GetClientArea()
{
    const wxSize size = wxWindow::GetClientSize();
    return {size.x, size.y};
}

// Showing only sets the flag: the bar appears once SetScrollBar gives it a range. Hiding sets an
// empty range, which makes the toolkit remove the bar.
void TreeView::ShowScrollBar(App::TreeScrollBar bar, bool show)
{
    (bar == App::TreeScrollBar::Vertical ? m_vertical : m_horizontal) = show;
    if (!show)
        wxWindow::SetScrollbar(bar == App::TreeScrollBar::Vertical ? wxVERTICAL : wxHORIZONTAL, 0, 0, 0);
}

// Calls for a hidden bar are ignored, since a range would bring it back. A maximum of 99 with a
// page of 20 becomes a range of 100 and a thumb of 20, so the last position is 80. A page below 1
// counts as 1.
void TreeView::SetScrollBar(App::TreeScrollBar bar, int maximum, int page, int position)
{
    const bool vertical = bar == App::TreeScrollBar::Vertical;
    if (!(vertical ? m_vertical : m_horizontal))
        return;
    // The toolkit's range counts the units (0 to maximum) and its thumb is the page.
    wxWindow::SetScrollbar(vertical ? wxVERTICAL : wxHORIZONTAL, position, std::max(page, 1), maximum + 1);
}

void TreeView::CaptureMouse()
{
    // Captures stack in wxWidgets, so a second one would survive a single release.
    if (!HasCapture())
        wxWindow::CaptureMouse();
}

void TreeView::ReleaseMouse()
{
    // Releasing without holding the capture is an error in wxWidgets, and the capture may have
    // been lost meanwhile.
    if (HasCapture())
        wxWindow::ReleaseMouse();
}

void TreeView::SetCursor(App::TreeCursor cursor)
{
    m_cursor = cursor;
    wxWindow::SetCursor(wxCursor(cursor == App::TreeCursor::NoEntry ? wxCURSOR_NO_ENTRY : wxCURSOR_ARROW));
}

void TreeView::TakeFocus()
{
    // While the edit is open the focus is on that child, not on the tree, so taking it here ends
    // the edit through its focus handler and keeps the text.
    if (FindFocus() != this)
        SetFocus();
}

int TreeView::MeasureText(std::u16string_view text, App::TreeRowFont font)
{
    int width = 0;
    int height = 0;
    // The font is passed along, so measuring leaves the window's own font alone.
    wxWindow::GetTextExtent(App::ToWxString(text), &width, &height, nullptr, nullptr, &GetRowFont(font));
    return width;
}

const wxBitmap& TreeView::IconBitmap(const App::TreeIcon& icon)
{
    // The key holds the type as well as the number, so equal numbers of different types stay
    // apart. A picture that fails to load is cached as an invalid bitmap and not tried again;
    // users check IsOk.
    const auto key = std::make_pair(icon.type, icon.id);
    auto found = m_icons.find(key);
    if (found == m_icons.end()) {
        App::SmartBitmap picture(icon.id, icon.type);
        wxBitmap bitmap;
        if (auto image = picture.GetImage())
            bitmap = wxBitmap(*image);
        found = m_icons.emplace(key, bitmap).first;
    }
    return found->second;
}

int TreeView::GetIconWidth(const App::TreeIcon& icon)
{
    const wxBitmap& bitmap = IconBitmap(icon);
    // A missing picture takes no room.
    return bitmap.IsOk() ? bitmap.GetWidth() : 0;
}

int TreeView::GetMaxCharWidth(App::TreeRowFont font)
{
    int width = 0;
    int height = 0;
    // The toolkit has no widest character of a font: the widest of the common wide letters.
    for (const char* letter : {"W", "M", "@"}) {
        int letterWidth = 0;
        wxWindow::GetTextExtent(letter, &letterWidth, &height, nullptr, nullptr, &GetRowFont(font));
        width = std::max(width, letterWidth);
    }
    return width;
}

void TreeView::OpenEdit(const App::TreeRect& rect, const std::u16string& text, App::TreeRowFont font)
{
    m_edit = new wxTextCtrl(this, kEditId, App::ToWxString(text), wxPoint(rect.left, rect.top),
                            wxSize(rect.Width(), rect.Height()), wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
    m_edit->SetFont(GetRowFont(font));
    m_edit->SelectAll();
    // Bound after the first text is in place and selected, so the core hears of later changes
    // only.
    m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_core.OnEditChanged(); });
    // Return keeps the text and Escape drops it. Moving the focus back to the tree also concerns
    // the kill-focus handler below, so FinishEdit can be reached more than once for one edit, and
    // the first call decides.
    m_edit->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) {
        m_core.FinishEdit(true);
        SetFocus();
    });
    // The hook sees Escape before the parent windows do, and since the event is not skipped, they
    // do not act on it too.
    m_edit->Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE) {
            event.Skip();
            return;
        }
        m_core.FinishEdit(false);
        SetFocus();
    });
    m_edit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        // The edit goes after its focus handler has returned.
        m_core.FinishEdit(true);
    });
    // Comes last, when all handlers are in place.
    m_edit->SetFocus();
}

void TreeView::MoveEdit(const App::TreeRect& rect)
{
    if (m_edit)
        m_edit->SetSize(rect.left, rect.top, rect.Width(), rect.Height());
}

std::u16string TreeView::GetEditText()
{
    // Without an edit the answer is empty, the same as for an edit the user has cleared.
    return m_edit ? App::ToU16String(m_edit->GetValue()) : std::u16string();
}

void TreeView::CloseEdit()
{
    if (!m_edit)
        return;
    wxTextCtrl* edit = m_edit;
    // Cleared before Hide, which can take the focus away and lead back into this class: a nested
    // CloseEdit then returns at once.
    m_edit = nullptr;
    edit->Hide();
    // Never destroyed inside its own handlers: later, from the tree's queue (a tree destroyed
    // first takes its child and the queued call with it).
    CallAfter([edit] { edit->Destroy(); });
}

void TreeView::ShowTip(const std::u16string& text, App::TreePoint point)
{
    // The tip is made the first time one is needed, and as a child window it goes with the tree.
    if (!m_tip)
        m_tip = new TreeTipWindow(this);
    m_tip->ShowText(App::ToWxString(text), ClientToScreen(wxPoint(point.x, point.y)));
}

void TreeView::HideTip()
{
    if (m_tip)
        m_tip->HideText();
}

// ---- Events

void TreeView::OnKeyDown(wxKeyEvent& event)
{
    switch (event.GetKeyCode()) {
    case WXK_LEFT:
        m_core.OnKey(App::TreeKey::Left);
        break;
    case WXK_UP:
        m_core.OnKey(App::TreeKey::Up);
        break;
    case WXK_RIGHT:
        m_core.OnKey(App::TreeKey::Right);
        break;
    case WXK_DOWN:
        m_core.OnKey(App::TreeKey::Down);
        break;
    case WXK_F2:
        // F2 with a modifier is left to others.
        if (event.GetModifiers() != wxMOD_NONE)
            event.Skip();
        else
            m_core.OnF2();
        break;
    case WXK_TAB:
        // The control wants every key, so it passes the focus on itself.
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        break;
    case WXK_ESCAPE:
        // Escape is taken only to end a drag; otherwise it travels on, so that the surrounding
        // window can use it.
        if (m_core.IsDragging())
            m_core.OnEscape();
        else
            event.Skip();
        break;
    default:
        event.Skip();
    }
}

void TreeView::OnScroll(wxScrollWinEvent& event)
{
    const App::TreeScrollBar bar =
        event.GetOrientation() == wxVERTICAL ? App::TreeScrollBar::Vertical : App::TreeScrollBar::Horizontal;
    const wxEventType type = event.GetEventType();
    // Each of the eight event types bound in the constructor has its branch below, so this value
    // would stand only for another type.
    App::TreeScrollCode code = App::TreeScrollCode::EndScroll;
    if (type == wxEVT_SCROLLWIN_TOP)
        code = App::TreeScrollCode::Top;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        code = App::TreeScrollCode::Bottom;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        code = App::TreeScrollCode::LineUp;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        code = App::TreeScrollCode::LineDown;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        code = App::TreeScrollCode::PageUp;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        code = App::TreeScrollCode::PageDown;
    else if (type == wxEVT_SCROLLWIN_THUMBTRACK)
        code = App::TreeScrollCode::ThumbTrack;
    else if (type == wxEVT_SCROLLWIN_THUMBRELEASE)
        code = App::TreeScrollCode::ThumbPosition;
    // The position means something for the two thumb codes only; the other codes are steps or
    // jumps.
    m_core.OnScroll(bar, code, event.GetPosition());
}

void TreeView::OnWheel(wxMouseEvent& event)
{
    if (event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL) {
        event.Skip();
        return;
    }
    // A line count of -1 tells the core to scroll by pages.
    m_core.OnWheel(event.GetWheelRotation(), event.IsPageScroll() ? -1 : event.GetLinesPerAction());
}

// ---- Drawing

void TreeView::DrawDotted(wxDC& dc, int x, int y, int width, int height)
{
    // Every other pixel grey over the background, on a checker fixed to the window.
    if (!m_checker.IsOk()) {
        // The tile is built once, with the background colour of that moment. Its pixels (0, 0) and
        // (1, 1) are grey, so a vertical line at x = 5 has its dots at odd y, and lines that cross
        // or meet share one pattern.
        wxImage checker(2, 2);
        const wxColour background = FromArgb(m_core.GetBackgroundColour());
        const wxColour grey = FromArgb(kGrey);
        for (int py = 0; py < 2; ++py)
            for (int px = 0; px < 2; ++px) {
                const wxColour& c = (px + py) % 2 == 0 ? grey : background;
                checker.SetRGB(px, py, c.Red(), c.Green(), c.Blue());
            }
        m_checker = wxBitmap(checker);
    }
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(m_checker));
    dc.DrawRectangle(x, y, width, height);
}

// The dragged row is drawn with plain set, which leaves out the selection and the focus frame. The
// selection covers the text box only, never the icon.
void TreeView::DrawItem(wxDC& dc, const App::TreePaintRow& row, int x, int y, bool plain)
{
    const App::TreeViewMetrics& metrics = m_core.GetMetrics();
    if (!row.icon.IsEmpty()) {
        const wxBitmap& icon = IconBitmap(row.icon);
        if (icon.IsOk())
            dc.DrawBitmap(icon, x, y, true);
    }
    const int textX = x + row.iconWidth;
    const bool selected = row.selected && !plain;
    if (selected) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(FromArgb(m_core.GetSelectionBackgroundColour())));
        dc.DrawRectangle(textX, y, row.textWidth, metrics.rowHeight);
    }
    dc.SetTextForeground(FromArgb(selected ? m_core.GetSelectedTextColour() : row.textColour));
    // The text starts 2 pixels inside its box, and each run begins where the one before it ended.
    int runX = textX + 2;
    for (const App::TreeTextRun& run : row.runs) {
        App::TreeRowFont font = row.font;
        // The run alone decides the weight here, in place of the row's; the slant stays the row's.
        font.weight = run.bold ? 700 : 400;
        dc.SetFont(GetRowFont(font));
        const wxString text = App::ToWxString(run.text);
        const wxSize extent = dc.GetTextExtent(text);
        // Centres the run in the row: a row height of 19 and a text height of 16 give 9.5 - 8 =
        // 1.5, rounded to 2.
        dc.DrawText(text, runX, y + static_cast<int>(std::lround(metrics.rowHeight * 0.5 - extent.y * 0.5)));
        runX += extent.x;
    }
    if (row.current && !plain) {
        // The focus frame (0, 0, text width, row height - 1), its four sides dotted.
        const int w = row.textWidth;
        const int h = metrics.rowHeight - 1;
        // The extra pixel closes the corners: with a text width of 50 the frame runs from 0 to 50,
        // while the selection ends at 49.
        DrawDotted(dc, textX, y, w + 1, 1);
        DrawDotted(dc, textX, y + h, w + 1, 1);
        DrawDotted(dc, textX, y, 1, h + 1);
        DrawDotted(dc, textX + w, y, 1, h + 1);
    }
}

void TreeView::DrawRow(wxDC& dc, const App::TreePaintRow& row, const wxSize& client)
{
    const App::TreeViewMetrics& metrics = m_core.GetMetrics();
    const int rowHeight = metrics.rowHeight;
    const int indent = metrics.indent;
    // Rounded down to an even number, so that the centre a is a whole pixel: row height 19 and
    // indent 18 give extent 18 and a = 9; an indent of 17 gives 16 and 8.
    const int extent = std::min(rowHeight, indent) & ~1;
    const int a = extent / 2;
    // Keeps tall text, icons and lines out of the neighbouring rows; the clip ends with this
    // function.
    wxDCClipper clip(dc, wxRect(0, row.top, client.x, rowHeight));
    if (row.itemShown)
        DrawItem(dc, row, row.itemX, row.top, false);
    if (row.expanderShown) {
        const int x = row.expanderX;
        const int y = row.top;
        // A line that ends inside the row gets one more pixel, so that it includes its end: from 0
        // to 9 it is 10 pixels long and meets the horizontal line at a = 9. A line to the row's
        // bottom needs none.
        DrawDotted(dc, x + a, y + row.lineTop, 1,
                   row.lineBottom - row.lineTop + (row.lineBottom < rowHeight ? 1 : 0));
        DrawDotted(dc, x + a, y + a, indent - a + 1, 1);
        if (row.button) {
            dc.SetPen(wxPen(FromArgb(kGrey)));
            dc.SetBrush(wxBrush(FromArgb(m_core.GetBackgroundColour())));
            // The box reaches from a - 4 to a + 4 and is filled with the background, so it must be
            // drawn after the lines it covers.
            dc.DrawRectangle(x + a - 4, y + a - 4, 9, 9);
            // The strokes as whole pixels: lines would be smoothed at their ends.
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(*wxBLACK_BRUSH);
            // Five pixels across make the minus of an expanded row; the upright stroke turns it
            // into a plus.
            dc.DrawRectangle(x + a - 2, y + a, 5, 1);
            if (!row.expanded)
                dc.DrawRectangle(x + a, y + a - 2, 1, 5);
        }
    }
    for (int column : row.lineColumns)
        DrawDotted(dc, column + a, row.top, 1, extent + 1);
}

void TreeView::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = wxWindow::GetClientSize();
    dc.SetBackground(wxBrush(FromArgb(m_core.GetBackgroundColour())));
    dc.Clear();
    // The rows are drawn first, then the drop marker and last the dragged row, so that each lies
    // over the one before.
    const App::TreePaintList list = m_core.Paint();
    for (const App::TreePaintRow& row : list.rows)
        DrawRow(dc, row, client);
    // The drop marker, unclipped: ticks at both ends and a double line.
    for (const App::TreePaintRow& row : list.rows) {
        if (!row.marker)
            continue;
        const App::TreeDropMarker& m = *row.marker;
        dc.SetPen(wxPen(FromArgb(m_core.GetSelectionBackgroundColour())));
        // DrawLine leaves out its end point. For m.y = 100 the outer ticks cover 98 to 103 and the
        // inner ones 99 to 102, even on both sides of the double line at 100 and 101.
        dc.DrawLine(m.x, m.y - 2, m.x, m.y + 4);
        dc.DrawLine(m.x + 1, m.y - 1, m.x + 1, m.y + 3);
        dc.DrawLine(m.x + m.width, m.y - 2, m.x + m.width, m.y + 4);
        dc.DrawLine(m.x + m.width - 1, m.y - 1, m.x + m.width - 1, m.y + 3);
        dc.DrawLine(m.x, m.y, m.x + m.width + 1, m.y);
        dc.DrawLine(m.x, m.y + 1, m.x + m.width + 1, m.y + 1);
    }
    // The dragged row is looked up among the painted ones, so nothing follows the pointer once it
    // is no longer in the list.
    if (list.dragNode) {
        // The dragged row's icon and text, unselected, at the pointer.
        for (const App::TreePaintRow& row : list.rows) {
            if (row.node == list.dragNode)
                DrawItem(dc, row, list.dragPoint.x, list.dragPoint.y, true);
        }
    }
    if (IsPanesReadyFileWanted()) {
        m_drawnRows.clear();
        const int first = m_core.GetFirstVisibleIndex();
        App::TreeViewController* controller = m_core.GetController();
        // The painted rows follow one another without gaps: when the first visible index is 40,
        // the third entry is row 42.
        for (size_t i = 0; i < list.rows.size(); ++i) {
            const App::TreePaintRow& row = list.rows[i];
            m_drawnRows.push_back(
                {first + static_cast<int>(i),
                 wxRect(row.itemX, row.top, row.iconWidth + row.textWidth, m_core.GetMetrics().rowHeight),
                 controller && controller->IsSelected(row.node),
                 App::ToWxString(m_core.GetPlainText(row.node)).utf8_string()});
        }
        // Queued, so that the section is built after this paint has ended; the call uses nothing
        // of this tree.
        CallAfter([] { PublishPanesReadySection(); });
    }
}

// The rows are those of the last paint, while the count covers all visible rows of the core, so it
// can be larger than the number of row lines.
std::string TreeView::DescribeRows(uint32_t id)
{
    std::ostringstream lines;
    const wxRect screen = GetScreenRect();
    // Row rectangles count from the client area, which a border sets off from the window's corner:
    // with the origin at (100, 200), a row at (20, 38) is reported at (120, 238).
    const wxPoint origin = ClientToScreen(wxPoint(0, 0));
    lines << "tree " << id << ' ' << screen.x << ' ' << screen.y << ' ' << screen.width << ' '
          << screen.height << ' ' << m_core.GetVisibleCount() << '\n';
    for (const DrawnRow& row : m_drawnRows) {
        // The text comes last because it may contain spaces.
        lines << "row " << id << ' ' << row.index << ' ' << origin.x + row.rect.x << ' '
              << origin.y + row.rect.y << ' ' << row.rect.width << ' ' << row.rect.height << ' '
              << (row.selected ? '*' : '-') << ' ' << row.text << '\n';
    }
    return lines.str();
}

} // namespace Zelk::Gui
