/*
 * Lays out, paints and hit-tests a vertical column of tabs. Painting, clicks and GetTabRect share
 * TabRects, which computes the rectangles afresh from the tab list, so a click lands on the tab
 * drawn there. The rectangles come in the order of m_tabs, and one index serves both lists.
 */
#include "app/panes/AutoHideStrip.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace Zelk::Gui {

namespace {

constexpr int kPadding = 4;
constexpr int kGap = 6;

} // namespace

AutoHideStrip::AutoHideStrip(wxWindow* parent, std::function<void(uint32_t)> onTabClicked)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE),
      m_onTabClicked(std::move(onTabClicked))
{
    // wxAutoBufferedPaintDC requires this background style; OnPaint therefore clears the whole
    // area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &AutoHideStrip::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        const std::vector<wxRect> rects = TabRects();
        for (size_t i = 0; i < rects.size(); ++i) {
            if (rects[i].Contains(event.GetPosition())) {
                // The owner may change the tabs: it runs after this handler.
                const uint32_t id = m_tabs[i].id;
                // The id is captured instead of the index, since the tabs may have been replaced
                // by the time the call runs.
                CallAfter([this, id] { m_onTabClicked(id); });
                return;
            }
        }
    });
}

void AutoHideStrip::SetTabs(std::vector<Tab> tabs)
{
    m_tabs = std::move(tabs);
    Refresh();
}

std::vector<wxRect> AutoHideStrip::TabRects()
{
    std::vector<wxRect> rects;
    const int width = GetClientSize().x;
    int y = kPadding;
    for (const Tab& tab : m_tabs) {
        const int iconHeight = tab.icon.IsOk() ? tab.icon.GetHeight() + kPadding : 0;
        const int textLength = GetTextExtent(tab.caption).x;
        // An icon 16 high and a caption 50 long give 4 + 20 + 50 + 4 = 78, so the next tab starts
        // 84 lower.
        const int height = kPadding + iconHeight + textLength + kPadding;
        rects.emplace_back(1, y, width - 2, height);
        y += height + kGap;
    }
    return rects;
}

wxRect AutoHideStrip::GetTabRect(uint32_t id)
{
    const std::vector<wxRect> rects = TabRects();
    for (size_t i = 0; i < rects.size(); ++i) {
        if (m_tabs[i].id == id)
            return rects[i];
    }
    return wxRect();
}

void AutoHideStrip::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    const std::vector<wxRect> rects = TabRects();
    for (size_t i = 0; i < rects.size(); ++i) {
        const wxRect& rect = rects[i];
        const Tab& tab = m_tabs[i];
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
        dc.DrawRectangle(rect);
        int y = rect.y + kPadding;
        if (tab.icon.IsOk()) {
            dc.DrawBitmap(tab.icon, rect.x + (rect.width - tab.icon.GetWidth()) / 2, y, true);
            y += tab.icon.GetHeight() + kPadding;
        }
        // Written top to bottom: turned a quarter clockwise, the text's top faces the right.
        const int textHeight = dc.GetCharHeight();
        // Text turned by 270 degrees runs down from its anchor and spreads to the left, so x is
        // the right edge of the line. With a width of 22 and a text height of 14 the anchor is 18
        // in, leaving 4 on both sides.
        dc.DrawRotatedText(tab.caption, rect.x + (rect.width + textHeight) / 2, y, 270);
    }
}

} // namespace Zelk::Gui
