/*
 * Turns mouse and arrow-key input into changes of the matrix that maps the unit square onto a
 * selected object's place on the page. A press records the start state, each move recomputes the
 * matrix from it, and the release brings an object that has left the page back; moves and releases
 * make sense only after a press. For a framed object the press also decides between resizing by
 * one of eight handles and moving the whole. Base class, frame and handles reach one shared matrix
 * through pointers.
 */
#include "app/view/core/Transformer.h"

#include <algorithm>
#include <cmath>

#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"

namespace Zelk::Gui {

bool IsAnnotationTransformer(const Transformer& transformer)
{
    constexpr uint32_t kAnnotationTransformers = App::kTextAnnotationTransformer | App::kLinkTransformer |
                                                 App::kStampTransformer | App::kInkTransformer |
                                                 App::kWidgetTransformer;
    return (transformer.GetKind() & kAnnotationTransformers) != 0;
}

namespace {

// The unit square through the matrix: (0,0), (0,1), (1,1), (1,0).
Quadrangle UnitSquareThrough(const Matrix& matrix)
{
    Quadrangle quad(Rectangle::ConstructFromValues(0.0f, 1.0f, 1.0f, 0.0f));
    matrix.TransformQuad(quad);
    return quad;
}

Point Midpoint(const Point& p, const Point& q)
{
    return {(p.x + q.x) / 2.0f, (p.y + q.y) / 2.0f};
}

} // namespace

int32_t ViewQuadrantOf(const Matrix& deviceMatrix)
{
    float a, b, c, d, e, f;
    deviceMatrix.GetValues(a, b, c, d, e, f);
    // Client y grows downwards, so an unturned view has a negative d, and negating it makes that
    // case angle 0. With b = 0 and d = -1 the angle is 0; with b = 1 and d = 0 it is about 90. A
    // NaN passes none of the ranges and ends at the final return.
    const double angle = std::atan2(static_cast<double>(b), -static_cast<double>(d)) * 180.0 / 3.1415927;
    if (angle >= -45.0 && angle < 45.0)
        return 0;
    if (angle >= 45.0 && angle < 135.0)
        return 90;
    if ((angle >= 135.0 && angle <= 180.0) || (angle >= -180.0 && angle < -135.0))
        return 180;
    if (angle >= -135.0 && angle < -45.0)
        return 270;
    return 0;
}

Point PointThrough(const Matrix& matrix, Point point)
{
    matrix.TransformPoint(point);
    return point;
}

bool InUnitSquareOf(const Matrix& matrix, const Point& point)
{
    Matrix inverse = matrix;
    inverse.Invert();
    const Point local = PointThrough(inverse, point);
    return local.x >= 0.0f && local.x <= 1.0f && local.y >= 0.0f && local.y <= 1.0f;
}

int32_t CursorOfHandleKind(int32_t kind)
{
    static constexpr int32_t kCursors[4] = {kCursorNorthWestSouthEast, kCursorNorthSouth,
                                            kCursorNorthEastSouthWest, kCursorWestEast};
    // Opposite handles share a cursor, so kinds repeat after four: 6 gives entry 2, as kind 2
    // does. Adding 4 keeps a negative kind inside the table, -1 giving entry 3.
    return kCursors[((kind % 4) + 4) % 4];
}

std::array<HandleRecord, 8> ClassifyHandles(const Quadrangle& quad, int32_t quadrant)
{
    const auto& q = quad.points;
    const Point places[8] = {q[1], Midpoint(q[1], q[2]), q[2], Midpoint(q[2], q[3]),
                             q[3], Midpoint(q[3], q[0]), q[0], Midpoint(q[0], q[1])};
    const double theta = quadrant * 3.14159265358979 / 180.0;
    // Rounding makes sine and cosine exactly 0, 1 or -1 for quarter turns, so that handles level
    // with each other stay level for the sorts below.
    const float cosine = static_cast<float>(std::round(std::cos(theta)));
    const float sine = static_cast<float>(std::round(std::sin(theta)));
    std::array<HandleRecord, 8> records;
    for (int32_t id = 0; id < 8; ++id) {
        const Point& p = places[id];
        // Turned back by the view's clockwise turn, so that y grows towards the screen's top.
        records[id] = {{p.x * cosine + p.y * sine, -p.x * sine + p.y * cosine}, p, 0, id};
    }
    std::array<HandleRecord, 8> rows = records;
    // Rows are cut by count and not by height: the top three, the next two, the last three. A
    // tilted object thus also gets each kind once.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const HandleRecord& l, const HandleRecord& r) { return l.screen.y > r.screen.y; });
    // Within a row the smallest screen x takes the first kind, the largest the second, the other
    // one the third.
    auto place = [&](int32_t first, int32_t count, std::initializer_list<int32_t> kinds) {
        // A row is ordered from left to right and takes its kinds in list order. In a view at 90
        // the page's top-left corner lies at the screen's top right, so id 0 gets kind 2.
        std::stable_sort(
            rows.begin() + first, rows.begin() + first + count,
            [](const HandleRecord& l, const HandleRecord& r) { return l.screen.x < r.screen.x; });
        auto kind = kinds.begin();
        for (int32_t i = first; i < first + count; ++i, ++kind)
            records[rows[i].id].kind = *kind;
    };
    place(0, 3, {0, 1, 2});
    place(3, 2, {7, 3});
    place(5, 3, {6, 5, 4});
    return records;
}

// ---- Transformer ----

int32_t Transformer::OnMouseDown(const Point& point)
{
    m_dragging = true;
    m_downPoint = point;
    return kCursorNone;
}

void Transformer::OnMouseMove(const Point&) {}

void Transformer::OnMouseUp(const Point&, const Rectangle&)
{
    m_dragging = false;
}

// The virtual mouse methods do the work, so a key press follows the same path as a drag.
// Subtracting the view's quarter turns converts the screen direction to a page direction: in a
// view at 90, right is 0 - 1 = -1, which wraps to 3 and moves the object up the page.
void Transformer::Nudge(int32_t direction, const Rectangle& pageBox)
{
    Point p = GetCenter();
    OnMouseDown(p);
    switch (((direction - GetViewQuadrant() / 90) % 4 + 4) % 4) {
    case kNudgeRight:
        p.x += 1.0f;
        break;
    case kNudgeDown:
        p.y -= 1.0f;
        break;
    case kNudgeLeft:
        p.x -= 1.0f;
        break;
    default:
        p.y += 1.0f;
        break;
    }
    OnMouseMove(p);
    OnMouseUp(p, pageBox);
}

void Transformer::SetDeviceMatrix(const Matrix& matrix)
{
    float a, b, c, d, e, f;
    matrix.GetValues(a, b, c, d, e, f);
    m_deviceMatrix.SetValues(a, b, c, d, e, f);
}

// ---- MatrixTransformer ----

int32_t MatrixTransformer::OnMouseDown(const Point& point)
{
    Transformer::OnMouseDown(point);
    // Moves start from this copy and not from the previous move, so rounding does not pile up and
    // returning to the press point restores the object.
    m_startMatrix = *m_objectMatrix;
    return kCursorNone;
}

void MatrixTransformer::OnMouseMove(const Point& point)
{
    Matrix moved = m_startMatrix;
    moved.Translate(point.x - m_downPoint.x, point.y - m_downPoint.y, false);
    *m_objectMatrix = moved;
}

void MatrixTransformer::OnMouseUp(const Point& point, const Rectangle& pageBox)
{
    Transformer::OnMouseUp(point, pageBox);
    KeepOnPage(pageBox, *m_objectMatrix);
}

Rectangle MatrixTransformer::GetBounds() const
{
    return UnitSquareThrough(*m_objectMatrix).GetBoundingRect();
}

void MatrixTransformer::KeepOnPage(const Rectangle& pageBox, Matrix& matrix)
{
    Quadrangle quad = UnitSquareThrough(matrix);
    // Measured from the box's x1 and y1, a crop box away from the origin compares with a page
    // starting at 0. The shift found is a difference, so it fits the matrix unchanged.
    for (Point& corner : quad.points) {
        corner.x -= pageBox.x1;
        corner.y -= pageBox.y1;
    }
    const float width = std::fabs(pageBox.x2 - pageBox.x1);
    const float height = std::fabs(pageBox.y2 - pageBox.y1);
    const Rectangle page = Rectangle::ConstructFromValues(0.0f, height, width, 0.0f);
    if (page.IntersectsQuad(quad))
        return;

    float minX = quad.points[0].x, maxX = minX, minY = quad.points[0].y, maxY = minY;
    for (const Point& corner : quad.points) {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minY = std::min(minY, corner.y);
        maxY = std::max(maxY, corner.y);
    }
    // An interval wholly below 0 moves until its low end is 0, one wholly beyond the extent until
    // its high end meets the extent. With extent 600, low 620 and high 680 the result is 600 - 620
    // - 60 = -80, giving 540 to 600.
    auto shift = [](float low, float high, float extent) {
        if (high < 0.0f)
            return (high - low) - high;
        if (low > extent)
            return extent - low - (high - low);
        return 0.0f;
    };
    float dx = shift(minX, maxX, width);
    float dy = shift(minY, maxY, height);
    // A turned object can miss the page although its bounding box overlaps it, and then neither
    // axis has asked for a shift. With minX = -50 and maxX = 20, dx becomes 50.
    if (dx == 0.0f && dy == 0.0f) {
        // Off a corner, with the box overlapping the page on both axes.
        if (minX < 0.0f)
            dx = -minX;
        else if (maxX > width)
            dx = width - maxX;
        if (maxY > height)
            dy = height - maxY;
        else if (minY < 0.0f)
            dy = -minY;
    }
    matrix.Translate(dx, dy, false);
}

// ---- Anchor ----

int32_t Anchor::HitTest(const Point& point, const Matrix& deviceMatrix) const
{
    Matrix inverse = deviceMatrix;
    inverse.Invert();
    float a, b, c, d, e, f;
    inverse.GetValues(a, b, c, d, e, f);
    // The tolerance is a distance, so the inverse's translation is left out. At double size a is
    // 0.5 and c is 0, giving 3.25 page units; in a view turned by a quarter c supplies the value
    // instead.
    const float toleranceX = std::fabs(a * kTolerance + c * kTolerance);
    const float toleranceY = std::fabs(b * kTolerance + d * kTolerance);
    if (std::fabs(point.x - m_position.x) <= toleranceX && std::fabs(point.y - m_position.y) <= toleranceY)
        return GetCursor();
    return kCursorNone;
}

int32_t Anchor::OnMouseDown(const Point& point, const Matrix& deviceMatrix)
{
    const int32_t cursor = HitTest(point, deviceMatrix);
    if (cursor != kCursorNone) {
        m_startMatrix = *m_objectMatrix;
        m_active = true;
    }
    return cursor;
}

void Anchor::Drag(const Point& point)
{
    if (!m_active)
        return;
    // In the unit space of the matrix at the press the object spans 0 to 1 whatever its size or
    // tilt, and the factors do not compound from move to move.
    Matrix inverse = m_startMatrix;
    inverse.Invert();
    const Point local = PointThrough(inverse, point);
    const float u = local.x;
    const float v = local.y;
    float scaleX = 1.0f, scaleY = 1.0f, moveX = 0.0f, moveY = 0.0f;
    // The move terms hold the opposite point or edge still. For id 0 with v = 1.5 both factors are
    // 1.5 and moveX is -0.5, so corner (1, 0) stays at 1.5 - 0.5 = 1 while (0, 1) goes to (-0.5,
    // 1.5). Dragging past the fixed side makes a factor negative, which mirrors the object.
    switch (m_id) {
    case 0:
        scaleX = scaleY = v;
        moveX = 1.0f - v;
        break;
    case 1:
        scaleY = v;
        break;
    case 2:
        scaleX = scaleY = v;
        break;
    case 3:
        scaleX = u;
        break;
    case 4:
        scaleX = scaleY = 1.0f - v;
        moveY = v;
        break;
    case 5:
        scaleY = 1.0f - v;
        moveY = v;
        break;
    case 6:
        scaleX = scaleY = 1.0f - v;
        moveX = moveY = v;
        break;
    default:
        scaleX = 1.0f - u;
        moveX = u;
        break;
    }
    if (scaleX == 0.0f || scaleY == 0.0f)
        return;
    *m_objectMatrix = Matrix(scaleX, 0.0f, 0.0f, scaleY, moveX, moveY) * m_startMatrix;
}

void Anchor::Draw(Canvas& canvas, const Pen& pen, const Matrix& deviceMatrix) const
{
    const Point p = PointThrough(deviceMatrix, m_position);
    const float x = std::round(p.x);
    const float y = std::round(p.y);
    // The pixels from (x - 3, y - 3) to (x + 4, y + 4), right and bottom excluded, white; the
    // outline runs through the centres of the border pixels so that it stays one pixel sharp.
    const Brush white(0xFFFFFFFFu);
    canvas.FillRectangle(Rectangle::ConstructFromValues(x - 3.0f, y - 3.0f, x + 4.0f, y + 4.0f), white,
                         Matrix());
    canvas.StrokeRectangle(Rectangle::ConstructFromValues(x - 2.5f, y - 2.5f, x + 3.5f, y + 3.5f), pen,
                           Matrix());
}

// ---- AnchoredObjectsTransformer ----

AnchoredObjectsTransformer::AnchoredObjectsTransformer(App::PDFDocument* document, int32_t pageIndex,
                                                       const Matrix& matrix, uint32_t frameColour)
    : MatrixTransformer(pageIndex, m_objectMatrixStorage), m_document(document),
      m_objectMatrixStorage(matrix),
      m_frameColour(frameColour), m_anchors{
                                      Anchor(0, m_objectMatrixStorage), Anchor(1, m_objectMatrixStorage),
                                      Anchor(2, m_objectMatrixStorage), Anchor(3, m_objectMatrixStorage),
                                      Anchor(4, m_objectMatrixStorage), Anchor(5, m_objectMatrixStorage),
                                      Anchor(6, m_objectMatrixStorage), Anchor(7, m_objectMatrixStorage)}
{
    // The device matrix is still the default one here, so the handle kinds are provisional until
    // UpdateAnchors runs again with the view's matrix.
    UpdateAnchors();
}

AnchoredObjectsTransformer::~AnchoredObjectsTransformer() = default;

int32_t AnchoredObjectsTransformer::HitTest(const Point& point)
{
    // Where the handles of a small object overlap, the lowest id wins. OnMouseDown searches in the
    // same order, so the cursor shown matches the handle taken.
    for (const Anchor& anchor : m_anchors) {
        const int32_t cursor = anchor.HitTest(point, m_deviceMatrix);
        if (cursor != kCursorNone)
            return cursor;
    }
    return kCursorNone;
}

// The handles are renewed before they are tested, because the object or the view may have changed
// since the last press. m_activeAnchor is cleared before the nudge check, so that a nudge ends up
// as a plain move in OnMouseMove.
int32_t AnchoredObjectsTransformer::OnMouseDown(const Point& point)
{
    MatrixTransformer::OnMouseDown(point);
    UpdateAnchors();
    m_activeAnchor = -1;
    if (m_nudging)
        return kCursorNone;
    for (Anchor& anchor : m_anchors) {
        const int32_t cursor = anchor.OnMouseDown(point, m_deviceMatrix);
        if (cursor != kCursorNone) {
            m_activeAnchor = anchor.GetId();
            return cursor;
        }
    }
    return kCursorNone;
}

void AnchoredObjectsTransformer::OnMouseMove(const Point& point)
{
    if (m_activeAnchor < 0)
        MatrixTransformer::OnMouseMove(point);
    else
        m_anchors[m_activeAnchor].Drag(point);
}

void AnchoredObjectsTransformer::OnMouseUp(const Point& point, const Rectangle& pageBox)
{
    MatrixTransformer::OnMouseUp(point, pageBox);
    // m_activeAnchor keeps its value until the next press; clearing the handle's own flag is what
    // stops later moves from resizing.
    if (m_activeAnchor >= 0)
        for (Anchor& anchor : m_anchors)
            anchor.OnMouseUp();
}

void AnchoredObjectsTransformer::Nudge(int32_t direction, const Rectangle& pageBox)
{
    // Set around the whole press, move and release, because on a small object a press at the
    // centre could take a handle and resize.
    m_nudging = true;
    Transformer::Nudge(direction, pageBox);
    m_nudging = false;
}

void AnchoredObjectsTransformer::DrawOutline(Canvas& canvas, const Matrix& matrix, uint32_t argb) const
{
    Quadrangle quad = UnitSquareThrough(matrix);
    m_deviceMatrix.TransformQuad(quad);
    // Through pixel centres: a one-pixel line covers whole pixels.
    for (Point& corner : quad.points)
        corner = {std::floor(corner.x) + 0.5f, std::floor(corner.y) + 0.5f};
    const Pen pen(argb, 1.0f);
    canvas.StrokePolygon(quad.points, pen, Matrix());
}

void AnchoredObjectsTransformer::Draw(Canvas& canvas)
{
    const uint32_t rgb = m_frameColour & 0xFFFFFFu;
    // The frame colour's own top byte is dropped: 0x12345678 becomes 0xFF345678 when editable and
    // 0x64345678 when not.
    const uint32_t argb = rgb | ((m_editable ? 0xFFu : kTranslucentAlpha) << 24);
    DrawOutline(canvas, m_objectMatrixStorage, argb);
    if (!m_editable)
        return;
    const Pen pen(argb, 1.0f);
    for (const Anchor& anchor : m_anchors)
        anchor.Draw(canvas, pen, m_deviceMatrix);
}

// Positions follow the object matrix alone, kinds also the view's rotation. The anchors store the
// results, so after a change of either matrix they are out of date until this runs again.
void AnchoredObjectsTransformer::UpdateAnchors()
{
    const std::array<HandleRecord, 8> records =
        ClassifyHandles(UnitSquareThrough(m_objectMatrixStorage), GetViewQuadrant());
    for (Anchor& anchor : m_anchors) {
        const HandleRecord& record = records[anchor.GetId()];
        anchor.SetPosition(record.page);
        anchor.SetKind(record.kind);
        anchor.SetObjectMatrix(m_objectMatrixStorage);
    }
}

} // namespace Zelk::Gui
