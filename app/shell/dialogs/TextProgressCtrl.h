#pragma once

// The progress bar of the progress, recognition and combine dialogs and the search pane: a bar
// drawn as a yellow-green band with a centred text (the percentage, or the window text), the part
// of the text over the bar in a second colour, and an optional marquee whose block bounces along
// the bar. Its requests mirror the system progress bar's; the state and arithmetic live in
// ProgressBarState. UI thread only.
#include <cstdint>

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "app/shell/core/ProgressBarState.h"

namespace Zelk::App {

class CTextProgressCtrl : public wxWindow
{
public:
    // The marquee's timer on this window.
    static constexpr int kMarqueeTimerId = 1;
    // The picture of one column of the bar: a 1 × 10 strip of type "ICON_RES".
    static constexpr uint16_t kBarImageId = 4500;
    // Each column of the bar is the strip stretched to this size.
    static constexpr int kStripWidth = 3;
    static constexpr int kStripHeight = 21;

    CTextProgressCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

    uint32_t SetRange(uint16_t minimum, uint16_t maximum);
    uint32_t SetRange32(int32_t minimum, int32_t maximum);
    int32_t GetRange(bool wantMinimum, ProgressRange* range = nullptr) const;
    int32_t SetPos(int32_t position);
    int32_t DeltaPos(int32_t delta);
    int32_t SetStep(int32_t step);
    int32_t StepIt();
    int32_t GetPos() const { return m_state.GetPos(); }

    // Colours in Windows order (red in bits 0-7); kUnsetColour stands for the system colour. The
    // setters return the previous stored value, the getters the colour in effect.
    uint32_t SetBarColour(uint32_t colour);
    uint32_t SetBkColour(uint32_t colour);
    uint32_t GetBarColour() const;
    uint32_t GetBkColour() const;
    uint32_t SetTextColour(uint32_t colour);
    uint32_t GetTextColour() const;
    uint32_t SetTextBkColour(uint32_t colour); // the text over the bar
    uint32_t GetTextBkColour() const;

    // On: the marquee style and its timer with the interval; off: both go. Either way the
    // percentage is no longer shown. Returns on.
    bool SetMarquee(bool on, uint32_t intervalMilliseconds);
    bool SetShowPercent(bool show);
    int32_t SetTextAlign(int32_t alignment);
    void SetMarqueeSize(int32_t percent);

    // The window text, painted when the percentage is not shown.
    void SetLabel(const wxString& label) override;
    wxString GetLabel() const override { return m_label; }

    // Paints the whole control into dc (its client coordinates), as a paint does.
    void PaintTo(wxDC& dc);

    const ProgressBarState& GetState() const { return m_state; }

private:
    // Applies a change to the state, repaints at once and returns the change's answer.
    template <typename Change> auto Repainted(Change change)
    {
        const auto answer = change(m_state);
        RepaintNow();
        return answer;
    }
    void RepaintNow();
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);
    const wxBitmap& Strip();

    ProgressBarState m_state;
    wxString m_label;
    wxTimer m_marqueeTimer;
    wxBitmap m_strip; // the bar's column, stretched once
};

} // namespace Zelk::App
