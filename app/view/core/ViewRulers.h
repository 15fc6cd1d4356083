#pragma once

// ViewRulers: the two rulers of a pages view (along the top and the left of the client area, each
// RulerSize pixels thick, with a corner box where they meet) and the guides the user drags out of
// them. In scale mode each ruler shows a white band over the visible part of the first laid-out
// page with ticks and numbers in page units from the page's left or top edge; in plain mode (the
// print preview) a dimension line across the sheet with its size written in the middle, and no
// guides or corner box. Each ruler, guide and the corner box keep a cached picture, drawn again
// only when what it shows changes. Window thread only; the pages view owns the rulers.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class Canvas;
class Image;
} // namespace Zelk

namespace Zelk::Gui {

// A picture kept between paints with the canvas that draws into it; copied onto a target with
// its transparency (a dashed guide leaves the view visible between its dashes).
class CachedPicture
{
public:
    CachedPicture();
    ~CachedPicture();
    CachedPicture(CachedPicture&&) noexcept;
    CachedPicture& operator=(CachedPicture&&) noexcept;
    // A new transparent picture of the size; false (and none) when it cannot be made.
    bool Make(int32_t width, int32_t height);
    void Release();
    bool IsEmpty() const { return m_canvas == nullptr; }
    Canvas* GetCanvas() const { return m_canvas.get(); }
    const Image* GetImage() const { return m_image.get(); }
    // Draws the picture with its top-left corner at the offset, then the matrix, then the target's
    // own transform.
    void Draw(Canvas& target, float x, float y, const Matrix& matrix) const;

private:
    std::shared_ptr<Image> m_image;
    std::unique_ptr<Canvas> m_canvas;
};

// A rectangle the rulers measure: client pixels, or for the print preview's paper page units.
struct RulerBox
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    static RulerBox Of(const WindowRect& rect)
    {
        const auto f = [](int32_t value) { return static_cast<float>(value); };
        return {f(rect.left), f(rect.top), f(rect.right), f(rect.bottom)};
    }
};

class Ruler
{
public:
    static constexpr int32_t kHorizontal = 0;
    static constexpr int32_t kVertical = 1;

    explicit Ruler(int32_t kind = kHorizontal) : m_kind(kind) {}

    // The numbers are multiples of step, spacing pixels apart (about 50).
    struct TickStep
    {
        int32_t step = 2;
        float spacing = 0.0f;
    };
    TickStep GetTickStep() const;
    // Client coordinate of a value in page units, and the value at a client coordinate.
    int32_t PixelOfValue(float value) const;
    float ValueOfPixel(float pixel) const;

    // Stores the geometry of the next draw and notes what changed.
    void SetGeometry(uint32_t length, float origin, float pageEnd, float visibleStart, float visibleEnd,
                     float zoom, int32_t labelKind);
    // Draws the ruler onto the target: the cached picture (made again when the geometry changed)
    // at the offset under the matrix, or in plain mode the dimension line in client coordinates.
    void Draw(Canvas& target, float x, float y, const Matrix& matrix);
    // Makes the picture again: the background, the band over the visible part and, unless plain,
    // the scale. A length of 0 releases it.
    void Render();
    // The white band with ticks and the numbers along the whole ruler, in picture coordinates.
    void DrawScale(Canvas& canvas, const Rectangle& band) const;
    // The plain mode's dimension line with arrows and the size, in client coordinates.
    void DrawDimension(Canvas& canvas) const;

    int32_t GetKind() const { return m_kind; }
    uint32_t GetLength() const { return m_length; }
    float GetOrigin() const { return m_origin; }
    float GetPageEnd() const { return m_pageEnd; }
    int32_t GetBandStart() const { return m_bandStart; }
    float GetZoom() const { return m_zoom; }
    bool IsGeometryChanged() const { return m_geometryChanged; }
    bool IsLengthChanged() const { return m_lengthChanged; }
    uint32_t GetColour() const { return m_colour; }
    void SetColour(uint32_t colour) { m_colour = colour; }
    const std::u16string& GetFontFace() const { return m_fontFace; }
    void SetFontFace(std::u16string face) { m_fontFace = std::move(face); }
    bool IsPlain() const { return m_plain; }
    // A change of mode draws the picture again.
    void SetPlain(bool plain);
    const CachedPicture& GetPicture() const { return m_picture; }

private:
    int32_t m_kind;
    uint32_t m_length = 0;
    float m_origin = 0.0f;
    float m_pageEnd = 0.0f;
    float m_visibleStart = 0.0f;
    float m_visibleEnd = 0.0f;
    int32_t m_bandStart = 0;
    float m_zoom = 100.0f;
    int32_t m_labelKind = 0;
    bool m_geometryChanged = false;
    bool m_lengthChanged = false;
    uint32_t m_colour = 0;
    std::u16string m_fontFace;
    bool m_plain = false;
    CachedPicture m_picture;
};

// A line across the view dragged out of a ruler: orientation 0 a horizontal line (out of the top
// ruler, its value a distance from the page's top edge), 1 a vertical one (out of the left
// ruler, from the page's left edge). Drawn dashed white until placed, then solid.
struct RulerGuide
{
    bool placed = false;
    bool dirty = false;
    int32_t orientation = 0;
    float value = 0.0f;
    uint32_t length = 0;
    CachedPicture picture;

    // Makes the line picture again: length x 1 (orientation 0) or 1 x length (orientation 1).
    void Render();
    void Draw(Canvas& target, float x, float y, const Matrix& matrix);
};

class ViewRulers
{
public:
    // Thickness of each ruler and side of the corner box.
    static constexpr int32_t kRulerSize = 23;
    // No guide, as HitTest and Track give it.
    static constexpr int32_t kNoGuide = 2;
    static constexpr uint32_t kDocumentColour = 0xFDC7CDDBu;
    static constexpr uint32_t kPreviewColour = 0xFFA4C3F0u;
    static constexpr uint32_t kPlacedGuideColour = 0xFFFF48FFu;
    // How far an edge may lie from a guide and still snap onto it.
    static constexpr int32_t kSnapDistance = 5;

    using GuideList = std::list<RulerGuide>;

    ViewRulers();

    void SetStyle(uint32_t colour, const std::u16string& fontFace);
    void SetPlain(bool plain);
    // Stores the geometry for the next draw (nothing while hidden): the rulers run along the client
    // area less the corner, their zero at the page rectangle's left and top edges, their bands over
    // the visible rectangle. labelKind 0 writes the visible extent in plain mode, 1 the page's.
    void Layout(int32_t clientWidth, int32_t clientHeight, const RulerBox& visibleRect,
                const RulerBox& pageRect, float zoom, int32_t labelKind);
    // Guides (unless plain), rulers while shown, then the corner box, also while hidden (never in
    // plain mode).
    void Draw(Canvas& target, const Matrix& matrix);
    void DrawCorner();

    // Whether the rulers claim the point (the corner box, a guide, or while shown either strip),
    // and the orientation of the guide under it (kNoGuide when none).
    bool HitTest(const Point& point, int32_t& orientation) const;
    void BeginDrag(const Point& point);
    // The dragged guide follows the point; the orientation of the dragged guide, else of the guide
    // under the point, else kNoGuide.
    int32_t Track(const Point& point);
    // Moves the dragged guide to the point; whether the point lies beyond its ruler.
    bool MoveDraggedGuide(const Point& point);
    // A press and release in the corner box shows or hides the rulers; a guide released beyond
    // its ruler is placed, one released on it removed.
    void EndDrag(const Point& point);
    // The pointer left the window: the dragged guide goes.
    void CancelDrag();
    // The offset that puts an edge of the rectangle (client pixels) onto a guide within reach;
    // the first guide of each direction wins. False when none is, or while hidden.
    bool Snap(const WindowRect& rect, int32_t& dx, int32_t& dy) const;

    GuideList::iterator FindGuide(const Point& point);
    GuideList::const_iterator FindGuide(const Point& point) const;
    GuideList::iterator AddGuide(int32_t orientation);

    bool IsShown() const { return m_shown; }
    bool IsToggled() const { return m_toggled; }
    bool IsPlain() const { return m_plain; }
    const Ruler& GetHorizontal() const { return m_horizontal; }
    const Ruler& GetVertical() const { return m_vertical; }
    const GuideList& GetGuides() const { return m_guides; }
    bool IsDragging() const { return m_dragged != m_guides.end(); }
    uint32_t GetCornerColour() const { return m_cornerColour; }

private:
    // The ruler a guide's value is read on.
    const Ruler& RulerOf(const RulerGuide& guide) const;
    bool InCorner(const Point& point) const;
    bool InTopStrip(const Point& point) const;
    bool InLeftStrip(const Point& point) const;

    bool m_shown = true;
    bool m_toggled = false;
    bool m_plain = false;
    Ruler m_horizontal{Ruler::kHorizontal};
    Ruler m_vertical{Ruler::kVertical};
    CachedPicture m_corner;
    uint32_t m_cornerColour = 0;
    GuideList m_guides;
    GuideList::iterator m_dragged;
    bool m_pressedInCorner = false;
};

} // namespace Zelk::Gui
