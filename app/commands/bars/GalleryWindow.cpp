/*
 * Draws gallery items and runs the windows that show them, either in place on a bar or in a
 * drop-down. GalleryListWindow lays the set out with LayoutGallery and keeps the lit, pressed and
 * checked items as indexes into that layout; painting hands them to DrawGalleryItem, which picks a
 * drawing by the item's class. Mouse and key events first bring the layout up to date where they
 * use indexes, then report a choice through the left-up handler. GalleryPopup wraps such a list,
 * turns a hit into Choose, and closes before its click handler runs. One static pointer records
 * the open popup, so that opening another closes it first.
 */
#include "app/commands/bars/GalleryWindow.h"

#include <wx/app.h>
#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "app/commands/bars/LineWidthCombo.h"
#include "app/commands/core/CommandHost.h"
#include "app/commands/core/controls/Galleries.h"
#include "app/commands/core/controls/GalleryStamps.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PDFDocument.h"
#include "app/shell/dialogs/WxText.h"
#include "app/shell/images/EnginePicture.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/DrawContext.h"
#include "engine/content/images/Image.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/content/xobjects/XObject.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/interactive/appearance/PredefinedAppStreamsMan.h"

namespace Zelk::Gui {

namespace {

// The popup now on show, not owned here. The constructor sets it; OnDismiss and the destructor
// clear it, each after checking that it still points to them, because a replaced popup is
// destroyed after its successor has been recorded.
GalleryPopup* s_openGallery = nullptr;

// The canvas draws in units of 0.75 pixel, as page drawing does at 96 dots per inch.
constexpr float kCanvasScale = 0.75f;
// The stamp is drawn this far inside its item.
constexpr int kStampMargin = 10;
constexpr int kFontIconSize = 24;
// Leaves 2 pixels between the 24-pixel icon and the caption.
constexpr int kFontCaptionIndent = 26;
constexpr int kFontPreviewPoints = 15;

// A colour in Windows order (red in bits 0-7).
wxColour FromColorRef(uint32_t colour)
{
    // For example 0x3694F2 gives red 0xF2, green 0x94 and blue 0x36, an orange; read as a web
    // colour it would come out blue.
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// A one-pixel frame just inside the rectangle.
void FrameRect(wxDC& dc, const wxRect& rect, const wxColour& colour)
{
    // The pen and the transparent brush stay selected in the device context, so code that draws
    // after this sets its own.
    dc.SetPen(wxPen(colour));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
}

// The background of an item in its state, as the command bars draw a lit or checked button.
void DrawItemBackground(wxDC& dc, const wxRect& rect, const GalleryItemState& state)
{
    // An item in its normal state paints nothing here and keeps the white the window was cleared
    // to.
    if (!state.hot && !state.checked && !state.pressed)
        return;
    // The darker fill marks a pressed item, or a checked one away from the pointer. A checked item
    // under the pointer takes the lighter fill, and its darker border still tells it from one that
    // is merely lit.
    const wxColour fill = state.pressed || (state.checked && !state.hot) ? wxColour(0xFF, 0xD5, 0x8C)
                                                                         : wxColour(0xFF, 0xE7, 0xA2);
    const wxColour border = state.checked ? wxColour(0xC2, 0x8A, 0x30) : wxColour(0xFF, 0xBD, 0x69);
    dc.SetPen(wxPen(border));
    dc.SetBrush(wxBrush(fill));
    dc.DrawRectangle(rect);
}

wxColour TextColourOf(const GalleryItemState& state)
{
    return state.enabled ? wxColour(0x20, 0x20, 0x20) : wxColour(0x8D, 0x8D, 0x8D);
}

void DrawLabel(wxDC& dc, const App::GalleryItem& item, const wxRect& rect)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxColour(0xDD, 0xE2, 0xEA)));
    dc.DrawRectangle(rect);
    dc.SetPen(wxPen(wxColour(0xC5, 0xC5, 0xC5)));
    // DrawLine leaves out its end point, so the line runs to one past the right edge to cover the
    // last pixel.
    dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetRight() + 1, rect.GetBottom());
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(font);
    dc.SetTextForeground(wxColour(0x15, 0x42, 0x8B));
    dc.DrawLabel(App::ToWxString(item.GetCaption()), wxRect(rect).Deflate(4, 0),
                 wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

void DrawColorItem(wxDC& dc, const App::CGallery_Item_Font_Color& item, const wxRect& rect,
                   const GalleryItemState& state)
{
    // The item decides which part of its rectangle is coloured; the frames and edges below follow
    // that swatch, not the whole item.
    const App::GalleryRect swatch = item.SwatchRect({rect.x, rect.y, rect.width, rect.height});
    wxRect r(swatch.x, swatch.y, swatch.width, swatch.height);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(FromColorRef(item.GetColor())));
    dc.DrawRectangle(r);
    // A lit or checked swatch gets two nested frames and returns before the grey edges, which
    // would otherwise be drawn over the outer frame. When both states hold, the lit colour wins.
    if (state.hot || state.checked) {
        FrameRect(dc, r, FromColorRef(state.hot ? 0x3694F2 : 0x1048EF));
        FrameRect(dc, r.Deflate(1), FromColorRef(0x94E2FF));
        return;
    }
    dc.SetPen(wxPen(FromColorRef(0xC5C5C5)));
    // These are the outermost pixels inside the swatch: at x 10 with width 12, left is 10 and
    // right is 21. The lines below add one to their ends because DrawLine stops short of the end
    // point.
    const int left = r.GetLeft();
    const int right = r.GetLeft() + r.GetWidth() - 1;
    const int top = r.GetTop();
    const int bottom = r.GetTop() + r.GetHeight() - 1;
    // The side edges are drawn for each unlit swatch, but the top and bottom ones depend on the
    // item, so swatches can join vertically without a line between them.
    if (item.HasTopEdge())
        dc.DrawLine(left, top, right + 1, top);
    dc.DrawLine(left, top, left, bottom + 1);
    dc.DrawLine(right, top, right, bottom + 1);
    if (item.HasBottomEdge())
        dc.DrawLine(left, bottom, right + 1, bottom);
}

// The mark of a kind's icon: the character under the "T" and its colour.
struct KindMark
{
    wxString text;
    wxColour colour;
};

// An icon id without a case of its own gets a second, blue "T" as its mark.
KindMark MarkOf(uint32_t iconId)
{
    const wxColour blue(0x1F, 0x4E, 0x9A);
    switch (iconId) {
    case 2516:
        return {"1", blue};
    case 2515:
        return {"0", blue};
    case 2519:
        return {"3", blue};
    case 2512:
        return {"M", blue};
    case 2520:
        return {"S", wxColour(0xF0, 0x8C, 0x00)};
    case 2518:
        return {"2", blue};
    default:
        return {"T", blue};
    }
}

// The 24-pixel icon of a font kind: a large "T" at the top left, its mark below it to the right.
void DrawFontKindIcon(wxDC& dc, int32_t kind, const wxPoint& at)
{
    const KindMark mark = MarkOf(App::FontKindIconId(kind));
    wxFont big(wxFontInfo().Family(wxFONTFAMILY_ROMAN).Bold());
    // A width of 0 lets the toolkit choose the width that suits the pixel height. Sizing in pixels
    // rather than points keeps the letter within the fixed 24-pixel icon.
    big.SetPixelSize(wxSize(0, 20));
    dc.SetFont(big);
    dc.SetTextForeground(wxColour(0x40, 0x40, 0x40));
    dc.DrawText("T", at.x + 1, at.y - 1);
    wxFont small(wxFontInfo().Family(wxFONTFAMILY_SWISS).Bold());
    small.SetPixelSize(wxSize(0, 12));
    dc.SetFont(small);
    dc.SetTextForeground(mark.colour);
    // The mark is measured in the small font, which must be selected by now, and placed from the
    // icon's bottom right corner. A mark 7 wide and 14 high starts 24 - 7 - 2 = 15 pixels across
    // and 24 - 14 = 10 down.
    const wxSize extent = dc.GetTextExtent(mark.text);
    dc.DrawText(mark.text, at.x + kFontIconSize - extent.x - 2, at.y + kFontIconSize - extent.y);
}

// The small green arrow of a font whose program the document does not carry, 10 pixels square.
void DrawOverlayMark(wxDC& dc, const wxPoint& at)
{
    // Points relative to the given corner: a shaft from x 0 to 5 and a head whose tip is at (9,
    // 5).
    const wxPoint arrow[] = {{0, 3}, {5, 3}, {5, 0}, {9, 5}, {5, 9}, {5, 7}, {0, 7}};
    dc.SetPen(wxPen(wxColour(0x1E, 0x7B, 0x1E)));
    dc.SetBrush(wxBrush(wxColour(0x3C, 0xB4, 0x3C)));
    dc.DrawPolygon(static_cast<int>(std::size(arrow)), arrow, at.x, at.y);
}

void DrawFontFaceItem(wxDC& dc, const App::CGallery_Item_Font_Face& item, const wxRect& rect,
                      const GalleryItemState& state)
{
    DrawItemBackground(dc, rect, state);
    DrawFontKindIcon(dc, item.GetKind(), rect.GetTopLeft());
    // Drawn after the icon so that it lies on top, in the icon's lower left: 13 down plus 10 high
    // stays within the 24 pixels.
    if (item.HasOverlay())
        DrawOverlayMark(dc, wxPoint(rect.x + 1, rect.y + 13));
    // Without a preview face the caption falls back to the toolkit's default face at the same
    // size.
    wxFontInfo info(kFontPreviewPoints);
    if (!item.GetPreviewFace().empty())
        info.FaceName(App::ToWxString(item.GetPreviewFace()));
    dc.SetFont(wxFont(info));
    dc.SetTextForeground(TextColourOf(state));
    // The caption takes what the icon leaves. An item narrower than the indent gets a width of 0
    // instead of a negative one.
    wxRect caption = rect;
    caption.x += kFontCaptionIndent;
    caption.width = std::max(0, caption.width - kFontCaptionIndent);
    // Ellipsize measures with the font selected in the device context, so the preview font has to
    // be set before this.
    const wxString text =
        wxControl::Ellipsize(App::ToWxString(item.GetCaption()), dc, wxELLIPSIZE_END, caption.width);
    wxDCClipper clip(dc, caption);
    dc.DrawLabel(text, caption, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

// The built-in form of the stamp scaled into the rectangle less the margin, centred, upright.
void DrawStampForm(wxDC& dc, int32_t stampIndex, const wxRect& rect, Zelk::Document& document)
{
    std::shared_ptr<RasterImage> form;
    try {
        form = document.GetPredefinedAppStreams().GetStampForm(stampIndex);
    } catch (const std::exception&) {
        // A stamp whose form does not build shows the background alone.
    }
    const std::shared_ptr<XObject> xobject = form ? form->GetXObject() : nullptr;
    const wxRect inner = wxRect(rect).Deflate(kStampMargin);
    if (!xobject || inner.width <= 0 || inner.height <= 0)
        return;
    Rectangle box = xobject->GetBBox();
    // Puts the corners in order, so that the size test below rejects empty boxes and not merely
    // reversed ones.
    box.Normalize();
    if (box.Width() <= 0.0f || box.Height() <= 0.0f)
        return;
    // The smaller ratio keeps the proportions and fits both ways. For an item of 200 by 80 the
    // inner rectangle is 180 by 60; a box of 150 by 60 gives min(1.2, 1.0) = 1.0, so dx is 15 and
    // dy is 0.
    const float scale = std::min(inner.width / box.Width(), inner.height / box.Height());
    const float dx = (inner.width - box.Width() * scale) / 2.0f;
    const float dy = (inner.height - box.Height() * scale) / 2.0f;

    // Drawn on a picture of the item's size, then laid over the item. The form is shared with the
    // document's stamps: the preview places it through an element of its own.
    std::shared_ptr<Image> pixels = Image::CreateBlank(rect.width, rect.height);
    if (!pixels || !pixels->HasBitmap())
        return;
    {
        // The inner block ends the canvas's life before the pixels are read back for the bitmap.
        CairoCanvas canvas(pixels);
        canvas.MatrixRef() = Matrix(kCanvasScale, 0.0f, 0.0f, kCanvasScale, 0.0f, 0.0f);
        RasterImage preview(form->GetName(), xobject, form->GetState());
        Matrix& placement = preview.GetState().ctm;
        placement.SetIdentity();
        // The canvas multiplies by 0.75, so the scale is divided by it first: a scale of 1.5
        // pixels per form unit becomes 2 units, passed as 200 percent, and 2 * 0.75 is 1.5 again.
        const float units = scale / kCanvasScale;
        placement.ScalePercentXY(units * 100.0f, units * 100.0f, false);
        // Form coordinates grow upwards and the picture's grow downwards; without the flip the
        // stamp would stand on its head.
        placement.Mirror(false, true, false);
        // The box's foot-left corner on the inner rectangle's, plus half the room left over.
        const float left = static_cast<float>(inner.x - rect.x) + dx;
        // Measured down from the picture's top. In the 200 by 80 example left is 10 + 15 = 25 and
        // foot is 10 + 60 - 0 = 70. Below, y1 is added where x1 is subtracted, because the flip
        // has negated y.
        const float foot = static_cast<float>(inner.y - rect.y + inner.height) - dy;
        placement.Translate(left / kCanvasScale - box.x1 * units, foot / kCanvasScale + box.y1 * units,
                            false);
        DrawContext context;
        context.canvas = &canvas;
        // The cull area is the form's own box, in form units, not the item's pixels.
        context.cull = box;
        try {
            preview.Draw(context);
        } catch (const std::exception&) {
            // Leaves before the picture is copied, so a stamp that fails halfway shows the plain
            // background and no fragment.
            return;
        }
    }
    const wxImage image = App::ToWxImage(*pixels);
    if (image.IsOk())
        dc.DrawBitmap(wxBitmap(image), rect.x, rect.y, true);
}

void DrawPlainItem(wxDC& dc, const App::GalleryItem& item, const wxRect& rect, const GalleryItemState& state)
{
    DrawItemBackground(dc, rect, state);
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetTextForeground(TextColourOf(state));
    dc.DrawLabel(App::ToWxString(item.GetCaption()), wxRect(rect).Deflate(4, 0),
                 wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
}

} // namespace

// Labels are tested first and ignore the state, so they are not drawn lit or checked. For the
// kinds that use the item background it goes down before the content, which would otherwise be
// painted over.
void DrawGalleryItem(wxDC& dc, const App::GalleryItem& item, const wxRect& rect,
                     const GalleryItemState& state, Zelk::Document* document)
{
    if (item.IsLabel()) {
        DrawLabel(dc, item, rect);
    } else if (const auto* colour = dynamic_cast<const App::CGallery_Item_Font_Color*>(&item)) {
        DrawColorItem(dc, *colour, rect, state);
    } else if (const auto* face = dynamic_cast<const App::CGallery_Item_Font_Face*>(&item)) {
        DrawFontFaceItem(dc, *face, rect, state);
    } else if (const auto* stamp = dynamic_cast<const App::GalleryItemStamp*>(&item)) {
        DrawItemBackground(dc, rect, state);
        if (document)
            DrawStampForm(dc, stamp->GetId(), rect, *document);
    } else if (const auto* pen = dynamic_cast<const App::GalleryItemPencilWidth*>(&item)) {
        DrawItemBackground(dc, rect, state);
        DrawLineWidthSample(dc, rect, static_cast<float>(pen->GetWidth()), pen->GetColor());
    } else {
        DrawPlainItem(dc, item, rect, state);
    }
}

// Asks again on each call and keeps nothing, since the active view can change between paints. A
// document that is not loaded counts as none.
Zelk::Document* ActiveLoadedDocument()
{
    App::DocumentView* view = App::GetActiveView();
    App::PDFDocument* document = view ? view->GetDocument() : nullptr;
    return document && document->IsLoaded() ? document->GetEngineDocument() : nullptr;
}

GalleryListWindow::GalleryListWindow(wxWindow* parent, App::GalleryItems& items, int width,
                                     std::optional<size_t> checkedIndex, LeftUpHandler onLeftUp)
    : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL), m_items(items),
      m_width(width), m_onLeftUp(std::move(onLeftUp)), m_layout(App::LayoutGallery(items, width)),
      m_checked(checkedIndex)
{
    // wxAutoBufferedPaintDC requires this style; it also stops the system from erasing the
    // background before a paint, so OnPaint must fill the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    // No horizontal scrolling, and 10 pixels to a vertical step. MoveHot reads this step back to
    // turn pixels into scroll units.
    SetScrollRate(0, 10);
    SetVirtualSize(width, m_layout.height);
    Bind(wxEVT_PAINT, &GalleryListWindow::OnPaint, this);
    Bind(wxEVT_MOTION, &GalleryListWindow::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &GalleryListWindow::OnLeave, this);
    Bind(wxEVT_LEFT_DOWN, &GalleryListWindow::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &GalleryListWindow::OnLeftUp, this);
    Bind(wxEVT_KEY_DOWN, &GalleryListWindow::OnKey, this);
}

wxRect GalleryListWindow::GetItemRect(size_t index) const
{
    // An index outside the layout gives an empty rectangle.
    if (index >= m_layout.items.size())
        return wxRect();
    const App::GalleryRect& rect = m_layout.items[index];
    return wxRect(CalcScrolledPosition(wxPoint(rect.x, rect.y)), wxSize(rect.width, rect.height));
}

void GalleryListWindow::SetCheckedIndex(std::optional<size_t> index)
{
    if (m_checked == index)
        return;
    m_checked = index;
    Refresh();
}

// Walks one item at a time past labels and stops at either end without wrapping. With a label at
// 0, items at 1 and 2 and nothing lit or checked, going forward passes 0 and lights 1; going back
// from 1 meets the label, can go no further, and leaves 1 lit. An empty set skips the loop, so
// count - 1 is not evaluated for it.
void GalleryListWindow::MoveHot(bool forward)
{
    const size_t count = std::min(m_layout.items.size(), m_items.GetCount());
    std::optional<size_t> from = m_hot ? m_hot : m_checked;
    for (size_t step = 0; step < count; ++step) {
        size_t next;
        if (!from)
            next = forward ? 0 : count - 1;
        else if (forward)
            next = *from + 1 < count ? *from + 1 : *from;
        else
            next = *from > 0 ? *from - 1 : *from;
        if (from && next == *from)
            return;
        from = next;
        if (!m_items.GetAt(next).IsLabel()) {
            SetHot(next);
            const App::GalleryRect& rect = m_layout.items[next];
            int unitX = 0;
            int unitY = 0;
            GetScrollPixelsPerUnit(&unitX, &unitY);
            const wxPoint shown = CalcUnscrolledPosition(wxPoint(0, 0));
            const int height = GetClientSize().y;
            // Scrolls just far enough, rounding so that the item is wholly inside. With steps of
            // 10, an item at 205 above the view scrolls to step 20, pixel 200. One at 500, 24
            // high, in a 300-pixel window scrolls to (524 - 300 + 9) / 10 = 23, which shows pixels
            // up to 530.
            if (unitY > 0 && rect.y < shown.y)
                Scroll(-1, rect.y / unitY);
            else if (unitY > 0 && rect.y + rect.height > shown.y + height)
                Scroll(-1, (rect.y + rect.height - height + unitY - 1) / unitY);
            return;
        }
    }
}

void GalleryListWindow::OnKey(wxKeyEvent& event)
{
    // The lit index may belong to an older layout; this drops it before a key moves or chooses it.
    FollowItems();
    switch (event.GetKeyCode()) {
    case WXK_DOWN:
    case WXK_RIGHT:
        MoveHot(true);
        return;
    case WXK_UP:
    case WXK_LEFT:
        MoveHot(false);
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        // Enter takes the same path as a click on the lit item. The handler may close the popup,
        // so nothing touches the window afterwards.
        if (m_hot && m_onLeftUp)
            m_onLeftUp(m_hot);
        return;
    case WXK_ESCAPE:
        // A list placed directly on a bar has no popup to close, and there Escape has no effect.
        if (auto* popup = dynamic_cast<GalleryPopup*>(GetParent()))
            popup->CloseGallery();
        return;
    default:
        event.Skip();
    }
}

void GalleryListWindow::Relayout()
{
    m_layout = App::LayoutGallery(m_items, m_width);
    // The lit and pressed indexes come from the mouse or keys over the old layout and may now name
    // other items. The checked index is kept by position while it is in range, so a caller whose
    // items moved sets it again.
    m_hot.reset();
    m_pressed.reset();
    if (m_checked && *m_checked >= m_items.GetCount())
        m_checked.reset();
    SetVirtualSize(m_width, m_layout.height);
    Refresh();
}

// Compares the number of items alone. A change that leaves the number as it was needs a direct
// call to Relayout.
void GalleryListWindow::FollowItems()
{
    if (m_layout.items.size() != m_items.GetCount())
        Relayout();
}

void GalleryListWindow::OnPaint(wxPaintEvent&)
{
    FollowItems();
    wxAutoBufferedPaintDC dc(this);
    // Shifts the origin by the scroll position, so that the items below are drawn at their layout
    // coordinates.
    DoPrepareDC(dc);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    Zelk::Document* document = ActiveLoadedDocument();
    for (size_t index = 0; index < m_layout.items.size() && index < m_items.GetCount(); ++index) {
        const App::GalleryRect& at = m_layout.items[index];
        const wxRect rect(at.x, at.y, at.width, at.height);
        GalleryItemState state;
        // An empty optional equals no index, so these tests need no check for a value. The pressed
        // look goes away while the pointer is off the pressed item and returns with it.
        state.hot = m_hot == index;
        state.pressed = m_pressed == index && state.hot;
        state.checked = m_checked == index;
        // Keeps long captions out of the neighbouring items; the clip ends with each turn of the
        // loop.
        wxDCClipper clip(dc, rect);
        DrawGalleryItem(dc, m_items.GetAt(index), rect, state, document);
    }
}

std::optional<size_t> GalleryListWindow::ItemAt(const wxPoint& client) const
{
    // Layout coordinates do not scroll: a click at y 15 in a list scrolled down by 100 is looked
    // up at 115.
    const wxPoint at = CalcUnscrolledPosition(client);
    return App::GalleryItemAt(m_layout, m_items, at.x, at.y);
}

// The index must be within the current set, because its tooltip is read here. The callers ensure
// that by running FollowItems or by checking against the count.
void GalleryListWindow::SetHot(std::optional<size_t> hot)
{
    // Motion events come in a stream; without this test each would repaint the list and reset the
    // tooltip.
    if (m_hot == hot)
        return;
    m_hot = hot;
    // Removed first, so that an item without a tooltip does not show the one before it.
    UnsetToolTip();
    if (hot && !m_items.GetAt(*hot).GetToolTip().empty())
        SetToolTip(App::ToWxString(m_items.GetAt(*hot).GetToolTip()));
    Refresh();
}

void GalleryListWindow::OnMotion(wxMouseEvent& event)
{
    FollowItems();
    SetHot(ItemAt(event.GetPosition()));
    event.Skip();
}

void GalleryListWindow::OnLeave(wxMouseEvent& event)
{
    SetHot(std::nullopt);
    event.Skip();
}

void GalleryListWindow::OnLeftDown(wxMouseEvent& event)
{
    FollowItems();
    m_pressed = ItemAt(event.GetPosition());
    Refresh();
    event.Skip();
}

void GalleryListWindow::OnLeftUp(wxMouseEvent& event)
{
    FollowItems();
    // The item under the release counts, whatever was pressed: pressing one item and letting go
    // over another reports the second. It is looked up before the handler can change the set.
    const std::optional<size_t> hit = ItemAt(event.GetPosition());
    m_pressed.reset();
    Refresh();
    // The handler may close the window that holds this one: it runs last.
    if (m_onLeftUp)
        m_onLeftUp(hit);
}

GalleryListWindow* CreateGalleryWindow(wxWindow* parent, App::GalleryStamps& control, int width)
{
    App::GalleryItems* items = control.GetItems();
    if (!items)
        return nullptr;
    auto* window =
        new GalleryListWindow(parent, *items, width, items->IndexOfId(control.GetCheckedId()), nullptr);
    wxWeakRef<GalleryListWindow> shown(window);
    // The handler is set once the window exists, so that it can mark the item the click checked.
    window->SetLeftUpHandler([&control, items, shown](std::optional<size_t> hit) mutable {
        // The checked id is read after the control has handled the release, so the mark follows
        // the control's own decision and not simply the item that was hit.
        control.OnLButtonUp(hit);
        if (GalleryListWindow* list = shown.get())
            list->SetCheckedIndex(items->IndexOfId(control.GetCheckedId()));
    });
    return window;
}

GalleryPopup* GalleryPopup::Open(wxWindow* parent, const wxRect& under, App::GalleryItems& items,
                                 ClickHandler onClick, const Options& options)
{
    // Dismissing clears the static pointer at once, though the old window is destroyed later. It
    // must precede the construction below, which records the new popup.
    if (s_openGallery)
        s_openGallery->CloseGallery();
    if (!parent)
        parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (!parent)
        return nullptr;
    // With no width given, a field 30 pixels wide still gets a popup of 40.
    const int width = std::max(options.width > 0 ? options.width : under.width, 40);
    auto* popup = new GalleryPopup(parent, items, std::move(onClick), options, width);
    // Below the rectangle, or above it when the screen's room below is too small.
    const int display = wxDisplay::GetFromPoint(under.GetTopLeft());
    const wxRect screen =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxSize size = popup->GetSize();
    wxPoint at(under.x, under.y + under.height);
    // On a screen ending at 1079, a field at y 1000 and 24 high with a popup of 200 would reach
    // 1224, so the popup moves up to 800. When neither side has room it stays below.
    if (at.y + size.y > screen.GetBottom() && under.y - size.y >= screen.y)
        at.y = under.y - size.y;
    // The left limit is applied last, so a popup wider than the screen keeps its left edge
    // visible.
    at.x = std::max(screen.x, std::min(at.x, screen.GetRight() - size.x));
    // The place is already worked out; a zero size keeps Position from adding an offset for the
    // field.
    popup->Position(at, wxSize(0, 0));
    popup->Popup(options.takeFocus ? &popup->GetList() : nullptr);
    return popup;
}

GalleryPopup* GalleryPopup::GetOpen()
{
    return s_openGallery;
}

GalleryPopup::GalleryPopup(wxWindow* parent, App::GalleryItems& items, ClickHandler onClick,
                           const Options& options, int width)
    : wxPopupTransientWindow(parent, wxBORDER_SIMPLE), m_onClick(std::move(onClick))
{
    // The popup keeps the width it was given: items that scroll share it with the scroll bar.
    const int maxHeight = std::max(options.maxHeight, 20);
    // A trial layout at full width tells whether the items will scroll. If so, they are laid out
    // again narrower: 200 with a 17-pixel scroll bar leaves 183, so the bar does not cover them.
    int itemsWidth = width;
    if (App::LayoutGallery(items, width).height > maxHeight)
        itemsWidth = std::max(width - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this), 1);
    m_list = new GalleryListWindow(this, items, itemsWidth, options.checkedIndex,
                                   [this](std::optional<size_t> hit) {
                                       // A release beside the items arrives as nullopt and leaves
                                       // the popup open.
                                       if (hit)
                                           Choose(*hit);
                                   });
    // Uses the height of the layout actually shown. The lower bound of 1 gives an empty set a
    // window of valid size.
    const int height = std::min(std::max(m_list->GetLayout().height, 1), maxHeight);
    m_list->SetMinSize(wxSize(width, height));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    s_openGallery = this;
}

GalleryPopup::~GalleryPopup()
{
    // Covers a popup destroyed without having been dismissed, for instance together with its
    // parent.
    if (s_openGallery == this)
        s_openGallery = nullptr;
}

wxRect GalleryPopup::GetItemScreenRect(size_t index) const
{
    // For an index out of range the result has zero size but still a screen position, so callers
    // test the size.
    wxRect rect = m_list->GetItemRect(index);
    rect.SetPosition(m_list->ClientToScreen(rect.GetPosition()));
    return rect;
}

void GalleryPopup::OnDismiss()
{
    // Cleared now and not at destruction, so that GetOpen stops returning a popup that is waiting
    // to be destroyed.
    if (s_openGallery == this)
        s_openGallery = nullptr;
    // The window may be inside one of its own children's handlers: it goes once they return.
    CallAfter([this] { Destroy(); });
}

void GalleryPopup::Choose(size_t index)
{
    // A copy, because the member dies with the popup: if the handler runs an event loop of its
    // own, such as a dialog's, the delayed destruction can happen while the handler is still
    // running. Closing first also lets the handler open another gallery.
    ClickHandler onClick = m_onClick;
    DismissAndNotify();
    if (onClick)
        onClick(index);
}

} // namespace Zelk::Gui
