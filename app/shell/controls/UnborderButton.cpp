/*
 * Paints a push button that has two looks and picks one at each paint by whether a picture is
 * loaded. The setters only store state and call Refresh; Draw reads it later, so a frame colour
 * set while a picture shows is kept but not seen.
 */
#include "app/shell/controls/UnborderButton.h"

#include <array>

#include <wx/settings.h>

#include "app/shell/core/ControlGeometry.h"

namespace Zelk::App {

UnborderButton::UnborderButton(wxWindow* parent, wxWindowID id, const wxString& label,
                               const wxPoint& position, const wxSize& size)
    : DrawnButton(parent, id, label, position, size)
{
}

bool UnborderButton::SetImage(std::span<const uint8_t> encoded)
{
    const bool loaded = m_image.LoadFromMemory(encoded);
    // A failed decode also drops any earlier picture, which brings back the themed look.
    if (!loaded)
        m_image.Release();
    Refresh();
    return loaded;
}

void UnborderButton::SetFrameColour(uint32_t colour)
{
    m_frameColour = colour;
    Refresh();
}

wxColour UnborderButton::GetFrameColour() const
{
    // The optional is tested, not the colour, so black (0) counts as set.
    return m_frameColour ? wxColour(static_cast<unsigned long>(*m_frameColour))
                         : wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
}

void UnborderButton::Draw(wxDC& dc)
{
    if (!m_image.IsEmpty()) {
        dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
        dc.Clear();
        const ControlPoint origin = PictureOrigin(IsPushed());
        m_image.DrawAt(origin.x, origin.y, dc);
        return;
    }
    DrawThemeButton(dc);
    const wxSize size = GetClientSize();
    // A client area of 100 by 30 gives corners at x 0 and 99, y 0 and 29.
    const auto outline = FrameOutline({0, 0, size.x, size.y});
    std::array<wxPoint, outline.size()> points;
    for (size_t i = 0; i < outline.size(); ++i)
        points[i] = wxPoint(outline[i].x, outline[i].y);
    // Square ends and corners, so that the corner pixels take the full colour.
    wxPen pen(GetFrameColour(), 1);
    pen.SetCap(wxCAP_PROJECTING);
    pen.SetJoin(wxJOIN_MITER);
    dc.SetPen(pen);
    dc.DrawLines(static_cast<int>(points.size()), points.data());
}

} // namespace Zelk::App
