#pragma once

// The view's mouse companions that need no window: the rubber band (a rectangle of client pixels
// dragged out with the mouse, which picks a region of a page) and the freehand pencil, whose
// strokes become one ink annotation once the user stops drawing for two seconds. The view gives
// them its page-space conversions, timers and repaints through small interfaces, so that tests
// drive them with a manual clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/commands/core/services/DocumentView.h"
#include "app/view/core/PagePlacement.h"
#include "app/view/core/PagesWindow.h"
#include "engine/objects/geometry/Point.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class Canvas;
class Image;
class Page;
} // namespace Zelk

namespace Zelk::Gui {

class ScreenPages;
class ViewTimer;

// Client pixels to and from the page space of a laid-out page, at the view's zoom and rotation.
class PageSpace
{
public:
    virtual ~PageSpace() = default;
    virtual Point ClientToPage(const PagePlacement& placement, const ClientPoint& point) const = 0;
    virtual ClientPoint PageToClient(const PagePlacement& placement, const Point& point) const = 0;
};

// The conversions of an engine page shown at the zoom (percent) and view rotation (degrees), its
// origin at the placement's page rectangle.
Point ClientToPagePoint(const Page& page, float zoom, float rotation, const PagePlacement& placement,
                        const ClientPoint& point);
ClientPoint PagePointToClientPoint(const Page& page, float zoom, float rotation,
                                   const PagePlacement& placement, const Point& point);

// A rectangle dragged out in client pixels: Begin at the press, Update while the button is held,
// End at the release.
class BaseSelection
{
public:
    virtual ~BaseSelection() = default;

    // Resets, then anchors the drag at the point; extra is the page the press was on.
    virtual void Begin(const ClientPoint& point, int32_t extra);
    // Moves the free corner to the point, clamped to 0..maxX and 0..maxY (the client size).
    // False when no drag is active.
    virtual bool Update(const ClientPoint& point, int32_t maxX, int32_t maxY);
    // Updates and ends the drag: true only when the point moved and the rectangle has width and
    // height.
    virtual bool End(const ClientPoint& point, int32_t maxX, int32_t maxY);
    virtual void Reset();

    bool IsActive() const { return m_active; }
    bool IsShown() const { return m_shown; }
    // Normalised, right and bottom excluded.
    const WindowRect& GetRect() const { return m_rect; }

protected:
    bool m_active = false;
    bool m_shown = false;
    ClientPoint m_anchor;
    ClientPoint m_current;
    WindowRect m_rect;
};

// The rubber band over the pages: drawn over its page, and taken into that page's space.
class ViewSelection : public BaseSelection
{
public:
    static constexpr uint32_t kFill = 0x7DC8C8FFu;
    static constexpr uint32_t kOutline = 0xFFC8C8FFu;

    explicit ViewSelection(const PageSpace& space) : m_space(space) {}

    void Begin(const ClientPoint& point, int32_t pageIndex) override;
    void Reset() override;
    int32_t GetPageIndex() const { return m_pageIndex; }

    // Fills the part of the rectangle inside its page's visible rectangle and outlines it.
    virtual void Draw(Canvas& canvas, const std::vector<PagePlacement>& placements) const;
    // The part of the rectangle inside the placement's visible rectangle in page space (left,
    // top, right, bottom of the page-space corners, normalised); false when they do not meet.
    bool GetPageRect(const PagePlacement& placement, Rectangle& pageRect) const;

protected:
    const PageSpace& m_space;
    int32_t m_pageIndex = -1;
};

// What the snapshot asks of its view.
class SnapshotView
{
public:
    virtual ~SnapshotView() = default;
    virtual void Repaint() = 0;
    // The box owned by the view saying the snapshot is on the clipboard.
    virtual void ShowCopiedMessage() = 0;
};

// The snapshot tool's rubber band: a true End starts the flash; 100 ms later the region shows
// inverted and the view tells the user, 1.3 seconds after that the band goes.
class Snapshot final : public ViewSelection
{
public:
    static constexpr uint32_t kFlashDelay = 100;
    static constexpr uint32_t kFlashPeriod = 1300;

    Snapshot(const PageSpace& space, std::unique_ptr<ViewTimer> timer, SnapshotView& view);
    ~Snapshot() override;

    bool End(const ClientPoint& point, int32_t maxX, int32_t maxY) override;
    void Reset() override;
    void OnTimer();
    bool IsBlinking() const { return m_blink; }
    ViewTimer& GetTimer() const { return *m_timer; }

    // The band is shown inverted: nothing drawn over the pages (InvertedParts says where).
    void Draw(Canvas&, const std::vector<PagePlacement>&) const override {}
    // The parts of the band inside the placements' visible rectangles while it is dragged or shown.
    std::vector<WindowRect> InvertedParts(const std::vector<PagePlacement>& placements) const;
    // The band as the user saw it: each page's part copied from its image at the zoom and
    // rotation, the rest in the background colour (ARGB), then what paintOver paints over the
    // images in client pixels (the view's annotation layer). Null for an empty band.
    std::shared_ptr<Image> RenderToBitmap(ScreenPages& pages, const std::vector<PagePlacement>& placements,
                                          float zoom, float rotation, uint32_t background,
                                          const std::function<void(Canvas&)>& paintOver = {}) const;

private:
    std::unique_ptr<ViewTimer> m_timer;
    SnapshotView& m_view;
    bool m_blink = false;
};

// The part of the rectangle inside the other; false when they do not meet.
bool IntersectWindowRects(const WindowRect& a, const WindowRect& b, WindowRect& common);

// What the pencil asks of its view.
class PencilView : public PageSpace
{
public:
    using Strokes = std::vector<std::shared_ptr<std::vector<Point>>>;
    // Makes one ink annotation of the strokes (page space) on the placement's page.
    virtual void CreateInkAnnotation(const PagePlacement& placement, const Strokes& strokes, uint32_t colour,
                                     float width) = 0;
    // Repaints the client rectangle (right and bottom excluded).
    virtual void Invalidate(const WindowRect& rect) = 0;
};

// Freehand strokes in page space. Strokes begun within two seconds of each other make one ink
// annotation; the strokes not yet handed over are drawn in the view's paint.
class Pencil final : public App::Pencil
{
public:
    static constexpr uint32_t kIdlePeriod = 2000;
    static constexpr uint32_t kDefaultColour = 0x0000FFu; // red, as 0x00BBGGRR

    Pencil(std::unique_ptr<ViewTimer> timer, PencilView& view);
    ~Pencil() override;
    Pencil(const Pencil&) = delete;
    Pencil& operator=(const Pencil&) = delete;

    // A press in pencil mode on the placement (null: outside every page). A press outside every
    // page or on another page than the strokes so far hands those over first; a press on a page
    // begins a stroke with the button held.
    void Press(const ClientPoint& point, const PagePlacement* placement);
    void BeginStroke(const ClientPoint& point, const PagePlacement& placement);
    // Appends the point to the current stroke and repaints the new segment; nothing without one.
    void AddPoint(const ClientPoint& point);
    // Hands the strokes to the view (when the placement has a page rectangle) and discards them.
    void Clear() override;
    // Drops the strokes without an annotation (the view lets its document go).
    void Discard();
    void OnTimer();
    void SetButtonHeld(bool held) { m_buttonHeld = held; }
    // The low 24 bits of a 0x00BBGGRR colour.
    void SetColor(uint32_t colour) override { m_colour = colour & 0xFFFFFFu; }
    uint32_t GetColor() const { return m_colour; }
    void SetWidth(float width) override { m_width = width; }
    float GetWidth() const { return m_width; }
    const PagePlacement& GetPlacement() const { return m_placement; }
    const PencilView::Strokes& GetStrokes() const { return m_strokes; }
    ViewTimer& GetTimer() const { return *m_timer; }

    // The strokes not yet handed over, as polylines of the pencil's colour and whole-pixel width.
    void Draw(Canvas& canvas) const;

private:
    int32_t PixelWidth() const;

    PencilView::Strokes m_strokes;
    int32_t m_current = -1;
    uint32_t m_colour = kDefaultColour;
    float m_width = 1.0f;
    std::unique_ptr<ViewTimer> m_timer;
    PencilView& m_view;
    PagePlacement m_placement;
    bool m_buttonHeld = false;
};

} // namespace Zelk::Gui
