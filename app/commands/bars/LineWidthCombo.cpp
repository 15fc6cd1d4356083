/*
 * Shows a line width as a drawn sample and lets the user pick one from a gallery. The field and
 * the list entries are painted by the same sample function, with the colour read from the borrowed
 * combo at each paint. A click on the button opens the gallery popup, whose callback turns the
 * clicked index into a selection and a combo event; that event is how the choice reaches the
 * toolbar.
 */
#include "app/commands/bars/LineWidthCombo.h"

#include <wx/graphics.h>
#include <wx/weakref.h>

#include <algorithm>

#include <memory>

#include "app/commands/bars/GalleryWindow.h"
#include "app/commands/core/controls/FrameGalleries.h"
#include "app/commands/core/controls/Galleries.h"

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

// A negative item means that no entry is meant, so it too gets the command's width. In the list
// the width follows from the position: entry 0 is drawn 1 pixel thick, entry 4 is drawn 5.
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

App::GalleryItems& LineWidthComboWindow::GetPenWidthItems()
{
    if (App::FrameGalleries* galleries = App::GetFrameGalleries())
        return galleries->GetPenWidthGalleryItems();
    if (!m_ownItems) {
        m_ownItems = std::make_unique<App::GalleryItems>(App::kPenWidthGallery, App::GallerySize{0, 26});
        App::AddPenWidthItems(*m_ownItems);
    }
    // The colour may have changed since the last opening, so the window's own items are recoloured
    // at each call. The main frame's set has already been returned above, untouched.
    for (size_t index = 0; index < m_ownItems->GetCount(); ++index)
        if (auto* pen = dynamic_cast<App::GalleryItemPencilWidth*>(&m_ownItems->GetAt(index)))
            pen->SetColor(m_combo.GetColour());
    return *m_ownItems;
}

void LineWidthComboWindow::OnButtonClick()
{
    if (GalleryPopup* open = GalleryPopup::GetOpen()) {
        // A second click on the button closes the drop-down it opened.
        open->CloseGallery();
        return;
    }
    App::GalleryItems& items = GetPenWidthItems();
    GalleryPopup::Options options;
    const auto width = static_cast<size_t>(m_combo.GetWidth());
    // The fraction is cut off first: 2.5 becomes 2 and checks index 1. A width below 1 or beyond
    // the gallery's count leaves no item checked.
    if (width >= 1 && width <= items.GetCount())
        options.checkedIndex = width - 1;
    options.width = std::max(GetSize().x, 120);
    // The callback may run after this window is destroyed; the weak reference is null by then and
    // the choice is dropped.
    wxWeakRef<LineWidthComboWindow> self(this);
    GalleryPopup::Open(
        this, GetScreenRect(), items,
        [self](size_t index) mutable {
            LineWidthComboWindow* combo = self.get();
            if (!combo)
                return;
            // SetSelection sends no event of its own, so one is built by hand below.
            combo->SetSelection(static_cast<int>(index));
            // As the list's own choice: the toolbar hands it to the command.
            wxCommandEvent chosen(wxEVT_COMBOBOX, combo->GetId());
            chosen.SetEventObject(combo);
            chosen.SetInt(static_cast<int>(index));
            combo->ProcessWindowEvent(chosen);
        },
        options);
}

} // namespace Zelk::Gui
