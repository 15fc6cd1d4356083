/*
 * Draws the rulers along the top and left edges, the corner box that shows or hides them, and the
 * guide lines dragged out of them. Layout hands the page and visible rectangles down as geometry;
 * Draw then rebuilds cached pictures where something changed and paints them, while plain mode
 * draws a dimension line straight onto the target. Guides keep their position as a ruler value,
 * which the ruler's origin and zoom turn back into a pixel after scrolling or zooming. A gesture
 * runs BeginDrag, Track, then EndDrag or CancelDrag; m_dragged stands at the list's end while no
 * guide is held.
 */
#include "app/view/core/ViewRulers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/CairoCanvas.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"
#include "engine/content/images/Image.h"
#include "engine/objects/base/UString.h"
#include "engine/objects/geometry/RoundToInt.h"

namespace Zelk::Gui {

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr float kSize = static_cast<float>(ViewRulers::kRulerSize);
// The band across a ruler, and the ticks at its two edges.
constexpr float kBandFrom = 4.0f;
constexpr float kBandTo = 19.0f;
constexpr float kNumberSize = 10.0f;
constexpr float kArrowSize = 8.0f;
// The middle of the band, where plain mode's dimension line runs.
constexpr float kDimensionLine = 11.5f;

Rectangle Box(float left, float top, float right, float bottom)
{
    return Rectangle::ConstructFromValues(left, top, right, bottom);
}

Matrix Translation(float x, float y)
{
    Matrix matrix;
    matrix.Translate(x, y, false);
    return matrix;
}

// Draws the text with its top-left corner at the origin of the transform given, after the
// canvas's transform as it stood (which is put back).
void DrawTextAt(Canvas& canvas, const std::u16string& text, const Matrix& placement, const Matrix& base)
{
    canvas.MatrixRef() = placement * base;
    canvas.DrawText(CUString(text));
    canvas.MatrixRef() = base;
}

// Widens char by char, which is right for ASCII alone; the callers here pass formatted numbers.
std::u16string Utf16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

// A line from a to b with an arrowhead of kArrowSize across, its tip at b.
void DrawArrow(Canvas& canvas, const Pen& pen, Point a, Point b)
{
    const Matrix identity;
    canvas.StrokeLine(a, b, pen, identity);
    // d becomes the unit vector from the tip back along the line, and n the same direction at half
    // the arrowhead's width. With a = (50, 11.5) and b = (10, 11.5), n is (4, 0), the bar across
    // the tip runs from (10, 15.5) to (10, 7.5), and the two arms end 16 pixels back at (26, 15.5)
    // and (26, 7.5).
    Point d{a.x - b.x, a.y - b.y};
    NormalizeVector(d);
    const Point n{d.x * kArrowSize / 2, d.y * kArrowSize / 2};
    const Point barStart{b.x - n.y, b.y + n.x};
    const Point barEnd{b.x + n.y, b.y - n.x};
    canvas.StrokeLine(barStart, barEnd, pen, identity);
    canvas.StrokeLine(b, {barStart.x + 4 * n.x, barStart.y + 4 * n.y}, pen, identity);
    canvas.StrokeLine(b, {barEnd.x + 4 * n.x, barEnd.y + 4 * n.y}, pen, identity);
}

// The value rounded to two decimals in single precision and written as a float stream writes it
// by default (up to six significant digits, no trailing zeros).
std::string TwoDecimals(float value)
{
    // Halves round away from zero on both sides: 0.125 gives 12.5, then 13, then "0.13", and
    // -0.125 gives "-0.13".
    const float hundredths = value * 100.0f;
    const float rounded = hundredths >= 0.0f ? std::floor(hundredths + 0.5f) : std::ceil(hundredths - 0.5f);
    std::ostringstream text;
    text << static_cast<float>(rounded / 100.0f);
    return text.str();
}

} // namespace

// ---- CachedPicture ----

CachedPicture::CachedPicture() = default;
CachedPicture::~CachedPicture() = default;
CachedPicture::CachedPicture(CachedPicture&&) noexcept = default;
CachedPicture& CachedPicture::operator=(CachedPicture&&) noexcept = default;

// Drops the old picture first, so a failure leaves the object empty, which the Draw methods take
// as a reason to render again.
bool CachedPicture::Make(int32_t width, int32_t height)
{
    Release();
    auto image = Image::CreateBlank(width, height);
    if (!image || image->GetWidth() == 0)
        return false;
    m_canvas = std::make_unique<CairoCanvas>(image);
    // Without antialiasing the one-pixel lines stay sharp instead of spreading over neighbouring
    // pixels.
    m_canvas->SetAntialias(false);
    m_image = std::move(image);
    return true;
}

void CachedPicture::Release()
{
    // The canvas draws into the image, so it goes first.
    m_canvas.reset();
    m_image.reset();
}

// Paints nothing while the picture is empty. The target's transform and interpolation are changed
// between SaveState and the guard's end, so the caller gets its canvas back as it was.
void CachedPicture::Draw(Canvas& target, float x, float y, const Matrix& matrix) const
{
    if (!m_image)
        return;
    target.SaveState();
    CanvasStateGuard restore(&target);
    target.SetHighQualityInterpolation(false);
    // The offset applies first, then the caller's matrix, then the target's own transform, so x
    // and y are in the coordinates the matrix starts from.
    target.MatrixRef() = Translation(x, y) * matrix * target.GetMatrix();
    target.DrawImage(*m_image);
}

// ---- Ruler ----

Ruler::TickStep Ruler::GetTickStep() const
{
    // A zoom that no view sets (0 or less) still gives a scale rather than a division by 0.
    const float zoom = m_zoom > 0.0f ? m_zoom : 100.0f;
    // 5000 / zoom is how many units cover 50 pixels; rounding it down to a multiple of 5 gives
    // round labels. Zoom 100 gives step 50 and spacing 50 pixels; zoom 300 gives 17, so step 15
    // and spacing 45; zoom 2000 gives 3, which would round down to 0, so step 2 is used with
    // spacing 40.
    const int32_t a = RoundToInt(5000.0f / zoom);
    TickStep result;
    result.step = a / 5 == 0 ? 2 : 5 * (a / 5);
    result.spacing = static_cast<float>(result.step) * zoom / 100.0f;
    return result;
}

// Gives the position in the same coordinates as the origin, which Layout takes from the page
// rectangle, not in those of the ruler's picture. With origin 100 and zoom 100, value 50 is at
// pixel 150.
int32_t Ruler::PixelOfValue(float value) const
{
    const TickStep tick = GetTickStep();
    return RoundToInt(m_origin + tick.spacing * value / static_cast<float>(tick.step));
}

// The inverse of PixelOfValue, but without its rounding. GetTickStep never gives a step of 0 and
// takes a zoom of 0 or less as 100, so the division has a spacing above 0.
float Ruler::ValueOfPixel(float pixel) const
{
    const TickStep tick = GetTickStep();
    return (pixel - m_origin) * static_cast<float>(tick.step) / tick.spacing;
}

void Ruler::SetGeometry(uint32_t length, float origin, float pageEnd, float visibleStart, float visibleEnd,
                        float zoom, int32_t labelKind)
{
    // The picture is painted kSize further along than the coordinates start, so the band's start
    // is moved back by that much to land under the visible part.
    const int32_t bandStart = RoundToInt(visibleStart - kSize);
    // The flags add up over several calls and are cleared in Render, so a change followed by an
    // identical call is not lost before the next drawing.
    m_geometryChanged = m_geometryChanged || length != m_length || origin != m_origin ||
                        pageEnd != m_pageEnd || visibleStart != m_visibleStart ||
                        visibleEnd != m_visibleEnd || bandStart != m_bandStart || zoom != m_zoom ||
                        labelKind != m_labelKind;
    // Kept apart from the other changes because a new length needs a new picture, while the rest
    // can be redrawn into the one at hand.
    m_lengthChanged = m_lengthChanged || length != m_length;
    m_length = length;
    m_origin = origin;
    m_pageEnd = pageEnd;
    m_visibleStart = visibleStart;
    m_visibleEnd = visibleEnd;
    m_bandStart = bandStart;
    m_zoom = zoom;
    m_labelKind = labelKind;
}

void Ruler::SetPlain(bool plain)
{
    if (plain != m_plain)
        m_geometryChanged = true;
    m_plain = plain;
}

void Ruler::Draw(Canvas& target, float x, float y, const Matrix& matrix)
{
    // The dimension line is drawn in the target's own coordinates, so x, y and matrix play no part
    // here. m_geometryChanged stays set, so the scale is rendered afresh when plain mode ends.
    if (m_plain) {
        target.SaveState();
        CanvasStateGuard restore(&target);
        DrawDimension(target);
        return;
    }
    if (m_picture.IsEmpty() || m_geometryChanged)
        Render();
    m_picture.Draw(target, x, y, matrix);
}

// Rebuilds the ruler's picture from the stored geometry. A length of 0 leaves no picture, and so
// does a failed Make; Draw then calls this again the next time.
void Ruler::Render()
{
    m_geometryChanged = false;
    if (m_length == 0) {
        m_picture.Release();
        return;
    }
    // The length is capped at the largest side an image may have; the part of the ruler beyond it
    // is not drawn.
    const auto along = static_cast<int32_t>(std::min<uint32_t>(m_length, Image::kMaxSide));
    const int32_t width = m_kind == kHorizontal ? along : ViewRulers::kRulerSize;
    const int32_t height = m_kind == kHorizontal ? ViewRulers::kRulerSize : along;
    const Image* image = m_picture.GetImage();
    if (m_lengthChanged || !image || static_cast<int32_t>(image->GetWidth()) != width ||
        static_cast<int32_t>(image->GetHeight()) != height) {
        m_lengthChanged = false;
        if (!m_picture.Make(width, height))
            return;
    }
    Canvas& canvas = *m_picture.GetCanvas();
    canvas.Clear(m_colour);
    const float start = static_cast<float>(m_bandStart);
    const float end = start + std::fabs(m_visibleEnd - m_visibleStart);
    const Rectangle band =
        m_kind == kHorizontal ? Box(start, kBandFrom, end, kBandTo) : Box(kBandFrom, start, kBandTo, end);
    if (!m_plain)
        DrawScale(canvas, band);
}

// Draws the white band over the visible part, with numbers along the whole ruler and ticks inside
// the visible range. Positions are in the picture's coordinates, and one running position p is
// carried from loop to loop, so the loops' order matters.
void Ruler::DrawScale(Canvas& canvas, const Rectangle& band) const
{
    const Matrix identity;
    canvas.FillRectangle(band, *canvas.CreateBrush(kWhite), identity);
    // The ticks take the ruler's own colour, so they look like notches cut into the white band.
    const auto pen = canvas.CreatePen(m_colour, 1.0f);
    canvas.SetBrush(kBlack);
    canvas.SetFont(CUString(m_fontFace), kNumberSize);

    const TickStep tick = GetTickStep();
    const float spacing = tick.spacing;
    // The cast cuts toward zero. With spacing 50, origin 120 and visible start 120, first is 1 and
    // low is -2, so the backward loop writes marks 0, -1 and -2.
    const auto index = [spacing](float distance) { return static_cast<int64_t>(distance / spacing); };
    const int64_t first = index(m_visibleStart - m_origin) + 1;
    const int64_t last = index(m_visibleEnd - m_origin);
    const int64_t end = index(static_cast<float>(m_length) - m_origin);
    const int64_t low = index(-m_origin);
    int32_t phase = 0;
    // When the page begins before the coordinate origin, the band does not start on a mark, and
    // phase is the step back to the mark before it. With origin -120, visible start 0 and spacing
    // 50, first is 3 and phase -20, so the mark for 150 is 30 pixels past the band's start, just
    // where PixelOfValue puts it. The test for a rounded spacing of 0 keeps the remainder from
    // dividing by zero.
    if (m_origin < 0.0f && RoundToInt(spacing) != 0)
        phase = RoundToInt(m_origin) % RoundToInt(spacing);

    canvas.SaveState();
    CanvasStateGuard restore(&canvas);
    const Matrix base = canvas.GetMatrix();
    const bool horizontal = m_kind == kHorizontal;
    // Writes the value of mark i centred on p. On the vertical ruler the text is turned to read
    // upwards, so it starts half its width below the mark.
    const auto number = [&](int64_t i, float p) {
        const std::u16string text = Utf16(std::to_string(i * tick.step));
        const float w = canvas.MeasureText(CUString(text)).width;
        if (horizontal) {
            DrawTextAt(canvas, text, Translation(p - w / 2 + 1, 5.0f), base);
            return;
        }
        Matrix placement;
        placement.Rotate(-90.0f, false);
        placement.Translate(kBandFrom, p + w / 2, false);
        DrawTextAt(canvas, text, placement, base);
    };
    const auto ticks = [&](float at) {
        // Through the middle of the pixel the position falls in, one pixel wide.
        const float p = std::floor(at) + 0.5f;
        if (horizontal) {
            canvas.StrokeLine({p, kBandFrom}, {p, 6.0f}, *pen, identity);
            canvas.StrokeLine({p, 16.0f}, {p, kBandTo}, *pen, identity);
        } else {
            canvas.StrokeLine({kBandFrom, p}, {6.0f, p}, *pen, identity);
            canvas.StrokeLine({16.0f, p}, {kBandTo, p}, *pen, identity);
        }
    };

    const float start = static_cast<float>(m_bandStart + phase);
    float p = start;
    for (int64_t i = first; i <= last; ++i) {
        p += spacing;
        number(i, p);
        ticks(p);
    }
    // Past the visible range the numbers go on to the ruler's end without ticks, continuing from
    // the p the first loop left.
    for (int64_t i = last + 1; i <= end; ++i) {
        p += spacing;
        number(i, p);
    }
    // Back to the band's start for the marks before the first one; here the number is drawn before
    // p moves, as mark first - 1 is at the start itself.
    p = start;
    for (int64_t i = first - 1; i >= low; --i) {
        number(i, p);
        p -= spacing;
    }
}

// Draws two arrows from a centred number out to the ends of the visible range.
void Ruler::DrawDimension(Canvas& canvas) const
{
    const auto pen = canvas.CreatePen(kBlack, 1.0f);
    canvas.SetBrush(kBlack);
    canvas.SetFont(CUString(m_fontFace), kNumberSize);
    const float extent = std::fabs(m_visibleEnd - m_visibleStart);
    // Label kind 1 shows the page's whole extent, any other the visible one; the arrows span the
    // visible range in both cases.
    const float value = m_labelKind == 1 ? std::fabs(m_pageEnd - m_origin) : extent;
    const std::u16string text = Utf16(TwoDecimals(value));
    const Extent size = canvas.MeasureText(CUString(text));
    // t and u are the ends of the text. For a range of 100 to 300 and a text 40 wide, t is 180 and
    // u is 220, so the arrows run from 179 to 100 and from 219 to 300.
    const float t = m_visibleStart + (extent - size.width) / 2;
    const float u = m_visibleStart + (extent + size.width) / 2;
    const Matrix base = canvas.GetMatrix();
    if (m_kind == kHorizontal) {
        DrawArrow(canvas, *pen, {t - 1, kDimensionLine}, {m_visibleStart, kDimensionLine});
        DrawArrow(canvas, *pen, {u - 1, kDimensionLine}, {m_visibleEnd, kDimensionLine});
        DrawTextAt(canvas, text, Translation(t, kDimensionLine - size.height / 2), base);
        return;
    }
    DrawArrow(canvas, *pen, {kDimensionLine, t - 1}, {kDimensionLine, m_visibleStart});
    DrawArrow(canvas, *pen, {kDimensionLine, u - 1}, {kDimensionLine, m_visibleEnd});
    Matrix placement;
    placement.Rotate(-90.0f, false);
    // The turned text reads upwards, so it begins at its lower end u.
    placement.Translate(kDimensionLine - size.height / 2, u, false);
    DrawTextAt(canvas, text, placement, base);
}

// ---- RulerGuide ----

void RulerGuide::Render()
{
    // Orientation 0 is a horizontal line, a picture one pixel high; 1 is a vertical line, one
    // pixel wide. Any other orientation, or no length, leaves no picture.
    dirty = false;
    const auto along = static_cast<int32_t>(std::min<uint32_t>(length, Image::kMaxSide));
    if ((orientation != 0 && orientation != 1) || along == 0 ||
        !picture.Make(orientation == 0 ? along : 1, orientation == 0 ? 1 : along)) {
        picture.Release();
        return;
    }
    Canvas& canvas = *picture.GetCanvas();
    // A guide still being dragged out is dashed white, three pixels on and three off; once placed
    // it is solid in its own colour.
    const auto pen = canvas.CreatePen(placed ? ViewRulers::kPlacedGuideColour : kWhite, 1.0f);
    if (!placed) {
        const std::array<float, 2> dashes{3.0f, 3.0f};
        pen->SetDashArray(dashes);
    }
    const float end = static_cast<float>(along);
    if (orientation == 0)
        canvas.StrokeLine({0.0f, 0.5f}, {end, 0.5f}, *pen, Matrix());
    else
        canvas.StrokeLine({0.5f, 0.0f}, {0.5f, end}, *pen, Matrix());
}

void RulerGuide::Draw(Canvas& target, float x, float y, const Matrix& matrix)
{
    if (picture.IsEmpty() || dirty)
        Render();
    picture.Draw(target, x, y, matrix);
}

// ---- ViewRulers ----

ViewRulers::ViewRulers() : m_dragged(m_guides.end()) {}

void ViewRulers::SetStyle(uint32_t colour, const std::u16string& fontFace)
{
    m_cornerColour = colour;
    for (Ruler* ruler : {&m_horizontal, &m_vertical}) {
        ruler->SetColour(colour);
        ruler->SetFontFace(fontFace);
    }
}

void ViewRulers::SetPlain(bool plain)
{
    m_plain = plain;
    m_horizontal.SetPlain(plain);
    m_vertical.SetPlain(plain);
}

// Hidden rulers keep their old geometry, so a layout is needed after they are shown again for it
// to be current.
void ViewRulers::Layout(int32_t clientWidth, int32_t clientHeight, const RulerBox& visibleRect,
                        const RulerBox& pageRect, float zoom, int32_t labelKind)
{
    if (!m_shown)
        return;
    // A client area narrower or lower than a ruler leaves that ruler without length (no picture).
    const auto lengthOf = [](int32_t client) {
        return static_cast<uint32_t>(std::max(client - kRulerSize, 0));
    };
    m_horizontal.SetGeometry(lengthOf(clientWidth), pageRect.left, pageRect.right, visibleRect.left,
                             visibleRect.right, zoom, labelKind);
    m_vertical.SetGeometry(lengthOf(clientHeight), pageRect.top, pageRect.bottom, visibleRect.top,
                           visibleRect.bottom, zoom, labelKind);
    // Guides take the full client size rather than the rulers' shortened length; a changed size
    // marks the picture for redrawing.
    for (RulerGuide& guide : m_guides) {
        const auto length =
            static_cast<uint32_t>(std::max(guide.orientation == 1 ? clientHeight : clientWidth, 0));
        if (length != guide.length)
            guide.dirty = true;
        guide.length = length;
    }
}

// The pairing is crosswise: a vertical guide stands at an x position, so the horizontal ruler
// measures it, and the other way round.
const Ruler& ViewRulers::RulerOf(const RulerGuide& guide) const
{
    return guide.orientation == 1 ? m_horizontal : m_vertical;
}

void ViewRulers::Draw(Canvas& target, const Matrix& matrix)
{
    if (m_shown) {
        if (!m_plain) {
            // Guides go first, so the ruler strips cover a guide that has scrolled in behind them.
            for (RulerGuide& guide : m_guides) {
                const auto at = static_cast<float>(RulerOf(guide).PixelOfValue(guide.value));
                if (guide.orientation == 1)
                    guide.Draw(target, at, kSize, matrix);
                else
                    guide.Draw(target, kSize, at, matrix);
            }
        }
        m_horizontal.Draw(target, kSize, 0.0f, matrix);
        m_vertical.Draw(target, 0.0f, kSize, matrix);
    }
    if (m_plain)
        return;
    if (m_corner.IsEmpty() || m_toggled)
        DrawCorner();
    // The corner is drawn even while the rulers are hidden, since a click on it brings them back.
    // It takes an identity matrix, so the caller's matrix does not move it.
    m_corner.Draw(target, 0.0f, 0.0f, Matrix());
}

void ViewRulers::DrawCorner()
{
    if (m_corner.IsEmpty() && !m_corner.Make(kRulerSize, kRulerSize))
        return;
    Canvas& canvas = *m_corner.GetCanvas();
    const Matrix identity;
    canvas.Clear(m_cornerColour);
    canvas.StrokeRectangle(Box(0.5f, 0.5f, 22.5f, 22.5f), *canvas.CreatePen(kWhite, 1.0f), identity);
    canvas.FillRectangle(Box(4.0f, 4.0f, 19.0f, 19.0f), *canvas.CreateBrush(kWhite), identity);
    // The cross in the box marks the rulers as shown.
    if (m_shown) {
        const auto pen = canvas.CreatePen(kBlack, 1.0f);
        canvas.StrokeLine({4.5f, 4.5f}, {18.5f, 18.5f}, *pen, identity);
        canvas.StrokeLine({18.5f, 4.5f}, {4.5f, 18.5f}, *pen, identity);
    }
}

bool ViewRulers::InCorner(const Point& point) const
{
    // Both ends count as inside, so a point exactly at kSize belongs to the corner and to the
    // strip beside it.
    return point.x >= 0 && point.x <= kSize && point.y >= 0 && point.y <= kSize;
}

bool ViewRulers::InTopStrip(const Point& point) const
{
    return point.x >= kSize && point.x <= kSize + static_cast<float>(m_horizontal.GetLength()) &&
           point.y >= 0 && point.y <= kSize;
}

bool ViewRulers::InLeftStrip(const Point& point) const
{
    return point.x >= 0 && point.x <= kSize && point.y >= kSize &&
           point.y <= kSize + static_cast<float>(m_vertical.GetLength());
}

// Gives the first guide in list order within one pixel of the point, or the list's end. A vertical
// guide at 150 answers for x from 149 to 151.
ViewRulers::GuideList::iterator ViewRulers::FindGuide(const Point& point)
{
    return std::find_if(m_guides.begin(), m_guides.end(), [&](const RulerGuide& guide) {
        const auto p = static_cast<float>(RulerOf(guide).PixelOfValue(guide.value));
        const float end = kSize + static_cast<float>(guide.length);
        if (guide.orientation == 1)
            return point.x >= p - 1 && point.x <= p + 1 && point.y >= kSize && point.y <= end;
        return point.x >= kSize && point.x <= end && point.y >= p - 1 && point.y <= p + 1;
    });
}

ViewRulers::GuideList::const_iterator ViewRulers::FindGuide(const Point& point) const
{
    // The cast is sound because the other overload just searches and changes nothing.
    return const_cast<ViewRulers*>(this)->FindGuide(point);
}

ViewRulers::GuideList::iterator ViewRulers::AddGuide(int32_t orientation)
{
    auto guide = m_guides.emplace(m_guides.end());
    guide->orientation = orientation;
    return guide;
}

// True where the rulers take the pointer. The orientation is kNoGuide unless a guide is hit, so
// the corner and the strips return true with kNoGuide.
bool ViewRulers::HitTest(const Point& point, int32_t& orientation) const
{
    orientation = kNoGuide;
    const auto guide = FindGuide(point);
    if (guide != m_guides.end())
        orientation = guide->orientation;
    return InCorner(point) || guide != m_guides.end() ||
           (m_shown && (InTopStrip(point) || InLeftStrip(point)));
}

// An existing guide wins over the strip, so it is picked up again instead of a new one being made.
// A press in the top strip pulls out a horizontal guide, one in the left strip a vertical guide.
void ViewRulers::BeginDrag(const Point& point)
{
    m_pressedInCorner = InCorner(point);
    const auto guide = FindGuide(point);
    if (guide != m_guides.end())
        m_dragged = guide;
    else if (InTopStrip(point))
        m_dragged = AddGuide(0);
    else if (InLeftStrip(point))
        m_dragged = AddGuide(1);
}

// Stores the new position and tells whether the pointer is past the ruler's strip. The value is
// updated even when the answer is false, and false also means that no guide is held.
bool ViewRulers::MoveDraggedGuide(const Point& point)
{
    if (m_dragged == m_guides.end())
        return false;
    if (m_dragged->orientation == 1) {
        // Cutting to a whole pixel first keeps the line on the pixel grid: with origin 100 and
        // zoom 100, x = 150.7 is taken as 150 and stored as value 50.
        m_dragged->value = m_horizontal.ValueOfPixel(std::trunc(point.x));
        return point.x > kSize;
    }
    m_dragged->value = m_vertical.ValueOfPixel(std::trunc(point.y));
    return point.y > kSize;
}

int32_t ViewRulers::Track(const Point& point)
{
    if (m_dragged != m_guides.end()) {
        MoveDraggedGuide(point);
        return m_dragged->orientation;
    }
    const auto guide = FindGuide(point);
    return guide != m_guides.end() ? guide->orientation : kNoGuide;
}

void ViewRulers::EndDrag(const Point& point)
{
    // The rulers toggle when both press and release are in the corner. Otherwise the guide takes
    // its last position: released past the strip it stays, released over the strip it is removed.
    if (m_pressedInCorner && InCorner(point)) {
        m_toggled = true;
        m_shown = !m_shown;
    } else if (MoveDraggedGuide(point)) {
        // Going from dashed to solid needs a new picture; a guide placed before merely moves.
        if (!m_dragged->placed)
            m_dragged->dirty = true;
        m_dragged->placed = true;
    } else if (m_dragged != m_guides.end()) {
        m_guides.erase(m_dragged);
    }
    m_pressedInCorner = false;
    m_dragged = m_guides.end();
}

// Removes the held guide, including one that was placed before the drag; its earlier position is
// not restored.
void ViewRulers::CancelDrag()
{
    if (m_dragged != m_guides.end())
        m_guides.erase(m_dragged);
    // Erasing made the iterator invalid, so it must go back to the list's end before anything
    // compares or follows it.
    m_dragged = m_guides.end();
}

// Gives the shift that brings an edge of the rectangle onto a guide, for each axis on its own. The
// first guide in list order within kSnapDistance wins, not the nearest, and the left or top edge
// is tried before the right or bottom. A guide at 150 and a left edge at 149 give dx = 1, if the
// distance allows it. With no match, or with the rulers hidden, both shifts are 0 and the answer
// is false.
bool ViewRulers::Snap(const WindowRect& rect, int32_t& dx, int32_t& dy) const
{
    dx = 0;
    dy = 0;
    if (!m_shown)
        return false;
    bool foundX = false;
    bool foundY = false;
    const auto near = [](int32_t p, int32_t edge) { return std::abs(p - edge) <= kSnapDistance; };
    for (const RulerGuide& guide : m_guides) {
        const int32_t p = RulerOf(guide).PixelOfValue(guide.value);
        if (guide.orientation == 0 && !foundY) {
            if (near(p, rect.top)) {
                dy = p - rect.top;
                foundY = true;
            } else if (near(p, rect.bottom)) {
                dy = p - rect.bottom;
                foundY = true;
            }
        } else if (guide.orientation == 1 && !foundX) {
            if (near(p, rect.left)) {
                dx = p - rect.left;
                foundX = true;
            } else if (near(p, rect.right)) {
                dx = p - rect.right;
                foundX = true;
            }
        }
    }
    return foundX || foundY;
}

} // namespace Zelk::Gui
