#pragma once

// The window of a line-width combo: instead of a text its field shows a sample line of the
// command's width and colour, and its list the twelve widths. The combo control is borrowed from
// the toolbar's command bar, which outlives the window's use of it.
#include <wx/odcombo.h>

#include <cstdint>

#include "app/commands/core/controls/ActionFields.h"

namespace Zelk::Gui {

// A horizontal line across the rectangle from its left to its right edge, at the middle row
// (top + height / 2, in whole pixels), `width` pixels thick, in the opaque colour (Windows order).
void DrawLineWidthSample(wxDC& dc, const wxRect& rect, float width, uint32_t colour);

class LineWidthComboWindow final : public wxOwnerDrawnComboBox
{
public:
    LineWidthComboWindow(wxWindow* parent, App::LineWidthComboBox& combo, const wxSize& size);

    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;

private:
    App::LineWidthComboBox& m_combo;
};

} // namespace Zelk::Gui
