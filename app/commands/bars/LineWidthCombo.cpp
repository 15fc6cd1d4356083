#include "app/commands/bars/LineWidthCombo.h"

#include <wx/graphics.h>

#include <memory>

namespace Zelk::Gui {

void DrawLineWidthSample(wxDC& dc, const wxRect& rect, float width, uint32_t colour)
{
    std::unique_ptr<wxGraphicsContext> graphics(wxGraphicsContext::CreateFromUnknownDC(dc));
    if (!graphics)
        return;
    const wxColour opaque(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF, 0xFF);
    graphics->SetPen(graphics->CreatePen(wxGraphicsPenInfo(opaque).Width(width).Cap(wxCAP_BUTT)));
    const wxDouble y = rect.y + rect.height / 2;
    graphics->StrokeLine(rect.x, y, rect.x + rect.width, y);
}

LineWidthComboWindow::LineWidthComboWindow(wxWindow* parent, App::LineWidthComboBox& combo,
                                           const wxSize& size)
    : wxOwnerDrawnComboBox(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, size, 0, nullptr,
                           wxCB_READONLY),
      m_combo(combo)
{
    for (const std::u16string& item : combo.GetItems())
        Append(wxString::FromUTF8(std::string(item.begin(), item.end())));
}

void LineWidthComboWindow::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const
{
    // The field shows the command's width; each entry of the list its own.
    const float width = (flags & wxODCB_PAINTING_CONTROL) || item < 0 ? m_combo.GetWidth() : item + 1.0f;
    DrawLineWidthSample(dc, rect.Deflate(3, 0), width, m_combo.GetColour());
}

wxCoord LineWidthComboWindow::OnMeasureItem(size_t) const
{
    return App::kLineWidthCount + 8;
}

} // namespace Zelk::Gui
