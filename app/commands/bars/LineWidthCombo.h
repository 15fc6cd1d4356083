#pragma once

// The window of a line-width combo: instead of a text its field shows a sample line of the
// command's width and colour, and its drop-down is the gallery of pen widths (the main frame's,
// drawn in the annotation colour). The combo control is borrowed from the toolbar's command bar,
// which outlives the window's use of it.
#include <wx/odcombo.h>

#include <cstdint>
#include <memory>

#include "app/commands/core/controls/ActionFields.h"
#include "app/commands/core/controls/GalleryItems.h"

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
    // The drop-down button (or a click on the field): the pen-width gallery under the field; the
    // width clicked there is chosen as an entry of the list would be.
    void OnButtonClick() override;

    // The pen widths the drop-down shows: the main frame's set, else one of the window's own in
    // the combo's colour.
    App::GalleryItems& GetPenWidthItems();

private:
    App::LineWidthComboBox& m_combo;
    std::unique_ptr<App::GalleryItems> m_ownItems;
};

} // namespace Zelk::Gui
