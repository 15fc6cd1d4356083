/*
 * Draws a progress bar whose numbers, colours and text choice are held in m_state, while the
 * window adds the label, the timer and the painting. Most setters change the state and then
 * repaint synchronously; range and step changes wait for the next paint. In marquee mode the timer
 * drives the same path, advancing the state and repainting on each tick. A paint works from back
 * to front: background, edge, band, then the text in clipped pieces.
 */
#include "app/shell/dialogs/TextProgressCtrl.h"

#include <algorithm>
#include <cstdint>

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/settings.h>

#include "app/shell/dialogs/WxText.h"
#include "app/shell/images/SmartBitmap.h"

namespace Zelk::App {

namespace {

// Red is the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
wxColour ColourOf(uint32_t colour)
{
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

uint32_t ValueOf(const wxColour& colour)
{
    return colour.Red() | (colour.Green() << 8) | (static_cast<uint32_t>(colour.Blue()) << 16);
}

uint32_t OrSystem(uint32_t colour, wxSystemColour system)
{
    // The system colour is looked up on each call and not stored, so a paint uses the one in force
    // at that moment.
    return colour == kUnsetColour ? ValueOf(wxSystemSettings::GetColour(system)) : colour;
}

} // namespace

CTextProgressCtrl::CTextProgressCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                     const wxSize& size)
    : wxWindow(parent, id, position, size, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_marqueeTimer(this, kMarqueeTimerId)
{
    // The paint covers every pixel through its buffer: nothing is erased first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTextProgressCtrl::OnPaint, this);
    // Binding by id matches the id given to the timer in the initialiser list; the two must stay
    // equal for ticks to arrive.
    Bind(wxEVT_TIMER, &CTextProgressCtrl::OnTimer, this, kMarqueeTimerId);
}

uint32_t CTextProgressCtrl::SetRange(uint16_t minimum, uint16_t maximum)
{
    return m_state.SetRange16(minimum, maximum);
}

uint32_t CTextProgressCtrl::SetRange32(int32_t minimum, int32_t maximum)
{
    return m_state.SetRange32(minimum, maximum);
}

int32_t CTextProgressCtrl::GetRange(bool wantMinimum, ProgressRange* range) const
{
    return m_state.GetRange(wantMinimum, range);
}

int32_t CTextProgressCtrl::SetPos(int32_t position)
{
    return Repainted([&](ProgressBarState& state) { return state.SetPos(position); });
}

int32_t CTextProgressCtrl::DeltaPos(int32_t delta)
{
    return Repainted([&](ProgressBarState& state) { return state.DeltaPos(delta); });
}

int32_t CTextProgressCtrl::SetStep(int32_t step)
{
    return m_state.SetStep(step);
}

int32_t CTextProgressCtrl::StepIt()
{
    return Repainted([&](ProgressBarState& state) { return state.StepIt(); });
}

uint32_t CTextProgressCtrl::SetBarColour(uint32_t colour)
{
    return Repainted([&](ProgressBarState& state) { return state.SetBarColour(colour); });
}

uint32_t CTextProgressCtrl::SetBkColour(uint32_t colour)
{
    return Repainted([&](ProgressBarState& state) { return state.SetBackgroundColour(colour); });
}

uint32_t CTextProgressCtrl::GetBarColour() const
{
    return OrSystem(m_state.GetBarColour(), wxSYS_COLOUR_HIGHLIGHT);
}

uint32_t CTextProgressCtrl::GetBkColour() const
{
    return OrSystem(m_state.GetBackgroundColour(), wxSYS_COLOUR_BTNFACE);
}

uint32_t CTextProgressCtrl::SetTextColour(uint32_t colour)
{
    return Repainted([&](ProgressBarState& state) { return state.SetTextColour(colour); });
}

uint32_t CTextProgressCtrl::GetTextColour() const
{
    return OrSystem(m_state.GetTextColour(), wxSYS_COLOUR_WINDOWTEXT);
}

uint32_t CTextProgressCtrl::SetTextBkColour(uint32_t colour)
{
    return Repainted([&](ProgressBarState& state) { return state.SetTextOnBarColour(colour); });
}

uint32_t CTextProgressCtrl::GetTextBkColour() const
{
    return OrSystem(m_state.GetTextOnBarColour(), wxSYS_COLOUR_WINDOW);
}

bool CTextProgressCtrl::SetMarquee(bool on, uint32_t intervalMilliseconds)
{
    if (on) {
        m_state.SetMarquee(true);
        // The timer takes a signed int. Without the cap, 4294967295 would turn into -1, which the
        // timer reads as "keep the previous interval".
        m_marqueeTimer.Start(static_cast<int>(std::min<uint32_t>(intervalMilliseconds, INT32_MAX)));
    } else {
        // The timer stops before the state leaves marquee mode, so ticks run only while the state
        // is in that mode.
        m_marqueeTimer.Stop();
        m_state.SetMarquee(false);
    }
    RepaintNow();
    return on;
}

bool CTextProgressCtrl::SetShowPercent(bool show)
{
    return Repainted([&](ProgressBarState& state) { return state.SetShowPercent(show); });
}

int32_t CTextProgressCtrl::SetTextAlign(int32_t alignment)
{
    return Repainted([&](ProgressBarState& state) { return state.SetAlignment(alignment); });
}

void CTextProgressCtrl::SetMarqueeSize(int32_t percent)
{
    m_state.SetMarqueeSize(percent);
    RepaintNow();
}

void CTextProgressCtrl::SetLabel(const wxString& label)
{
    // The base class is not called: the text lives in m_label, where GetLabel and PaintTo read it.
    m_label = label;
    RepaintNow();
}

void CTextProgressCtrl::RepaintNow()
{
    // Refresh only marks the window as needing paint; Update then paints before returning. That
    // keeps the bar moving while the caller works on the UI thread without returning to the event
    // loop.
    Refresh(false);
    Update();
}

const wxBitmap& CTextProgressCtrl::Strip()
{
    // The stretched column is kept after the first success. If the picture cannot be loaded, the
    // bitmap stays invalid, the next paint tries again, and PaintTo leaves out the band but still
    // draws the text.
    if (!m_strip.IsOk()) {
        SmartBitmap column(kBarImageId, "ICON_RES");
        if (!column.IsEmpty()) {
            // Stretched as icons are: each pixel repeated, no blending between the colours.
            m_strip = wxBitmap(column.GetImage()->Scale(kStripWidth, kStripHeight, wxIMAGE_QUALITY_NORMAL));
        }
    }
    return m_strip;
}

void CTextProgressCtrl::PaintTo(wxDC& dc)
{
    if (!m_state.IsPaintable())
        return;
    const wxSize size = GetClientSize();

    // The background of the dialog the bar sits on, as the empty part shows it.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(0, 0, size.x, size.y);

    // A flat sunken edge, two pixels deep.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    dc.DrawRectangle(0, 0, size.x, size.y);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.DrawRectangle(1, 1, size.x - 2, size.y - 2);
    // The interior lies inside the two edge lines. A 100 by 24 control has left 2, right 98, top 2
    // and bottom 22, with right and bottom exclusive.
    const int left = 2;
    const int top = 2;
    const int right = size.x - 2;
    const int bottom = size.y - 2;
    if (right <= left || bottom <= top)
        return;

    const ProgressBarSpan span = m_state.GetSpan(left, right);
    // Each strip is three pixels wide and starts one pixel left of its column, so neighbours
    // overlap. A span from 10 to 50 paints pixels 9 to 50, and an empty span paints nothing.
    if (const wxBitmap& strip = Strip(); strip.IsOk()) {
        // The strips overlap and form one band from y = 1.
        for (int x = span.barLeft; x < span.barRight; ++x)
            dc.DrawBitmap(strip, x - 1, 1, false);
    }

    const wxString text = ToWxString(m_state.GetText(ToU16String(m_label)));
    if (text.empty())
        return;
    dc.SetFont(GetFont());
    wxCoord width = 0;
    wxCoord height = 0;
    dc.GetTextExtent(text, &width, &height);
    const int x = ProgressTextX(m_state.GetAlignment(), left, right, width);
    const int y = ProgressTextY(top, bottom, height);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxColour outside = ColourOf(GetTextColour());
    // The same text is drawn at the same place for each piece, clipped to that piece. With the bar
    // ending at 50, a digit lying across x = 50 changes colour exactly there.
    const struct
    {
        int from, to;
        wxColour colour;
    } pieces[] = {{left, span.emptyLeftEnd, outside},
                  {span.barLeft, span.barRight, ColourOf(GetTextBkColour())},
                  {span.emptyRightStart, right, outside}};
    for (const auto& piece : pieces) {
        if (piece.to <= piece.from)
            continue;
        // The clip lasts for one pass of the loop; its destructor lifts it before the next piece
        // sets its own.
        wxDCClipper clip(dc, wxRect(piece.from, top, piece.to - piece.from, bottom - top));
        dc.SetTextForeground(piece.colour);
        dc.DrawText(text, x, y);
    }
}

void CTextProgressCtrl::OnPaint(wxPaintEvent&)
{
    if (!m_state.IsPaintable()) {
        wxPaintDC nothing(this); // the paint cycle still ends
        return;
    }
    // Drawn off screen and copied in one transfer.
    wxBufferedPaintDC dc(this);
    PaintTo(dc);
}

void CTextProgressCtrl::OnTimer(wxTimerEvent&)
{
    m_state.MarqueeTick();
    RepaintNow();
}

} // namespace Zelk::App
