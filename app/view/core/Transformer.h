#pragma once

// Transformers: the on-page editors of a selection. A transformer draws the selection's frame and
// handles over the page, names the cursor under the mouse, follows a drag on a private copy of the
// object's geometry and commits the finished drag to the document as one undoable action. The view
// holds at most one, feeds it mouse events in the page space of its page and asks it to draw after
// the page images. Points are page space (y up); the device matrix takes them to client pixels.
// Window thread only; nothing here needs a window.
#include <array>
#include <cstdint>

#include "app/commands/core/services/DocumentView.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Quadrangle.h"
#include "engine/objects/geometry/Rectangle.h"

namespace Zelk {
class Canvas;
class Pen;
} // namespace Zelk

namespace Zelk::App {
class PDFDocument;
}

namespace Zelk::Gui {

// Cursor codes a transformer or a mode answers with (indices into the view's cursor table).
enum TransformerCursor : int32_t
{
    kCursorNone = -1,
    kCursorArrow = 0,
    kCursorMove = 1,
    kCursorNorthSouth = 2,
    kCursorWestEast = 3,
    kCursorNorthEastSouthWest = 4,
    kCursorNorthWestSouthEast = 5,
    kCursorIBeam = 6,
    kCursorCross = 7,
    kCursorOpenHand = 8,
    kCursorGrabHand = 9,
    kCursorPointHand = 10,
    kCursorTarget = 11,
    kCursorPencil = 12,
};

// Arrow directions of Nudge, as the view maps the arrow keys.
enum NudgeDirection : int32_t
{
    kNudgeRight = 0,
    kNudgeDown = 1,
    kNudgeLeft = 2,
    kNudgeUp = 3,
};

// One handle of a frame, placed by ClassifyHandles.
struct HandleRecord
{
    Point screen;
    Point page;
    int32_t kind = 0;
    int32_t id = 0;
};

// The eight handle records of a page-space quadrangle (q0 bottom-left, q1 top-left, q2 top-right,
// q3 bottom-right for an unrotated object): ids 0..7 at q1, q1q2, q2, q2q3, q3, q3q0, q0, q0q1;
// screen points turned by the view quadrant; kinds 0 top-left, 1 top, 2 top-right, 3 right,
// 4 bottom-right, 5 bottom, 6 bottom-left, 7 left as they lie on screen. Indexed by id.
std::array<HandleRecord, 8> ClassifyHandles(const Quadrangle& quad, int32_t quadrant);

// The view rotation a device matrix shows: 0, 90, 180 or 270 (0 for a matrix that gives no angle).
int32_t ViewQuadrantOf(const Matrix& deviceMatrix);

// The cursor code of a handle of the kind.
int32_t CursorOfHandleKind(int32_t kind);

// The point taken through the matrix.
Point PointThrough(const Matrix& matrix, Point point);
// Whether the point lies in the unit square the matrix maps onto the page, edges included.
bool InUnitSquareOf(const Matrix& matrix, const Point& point);

class Transformer;
// Whether the transformer edits an annotation (hidden with the comments) rather than page content.
bool IsAnnotationTransformer(const Transformer& transformer);

class Transformer
{
public:
    virtual ~Transformer() = default;
    Transformer(const Transformer&) = delete;
    Transformer& operator=(const Transformer&) = delete;

    virtual uint32_t GetKind() const = 0;
    // The cursor code at a page point, kCursorNone when the transformer has nothing there.
    virtual int32_t HitTest(const Point& point) = 0;
    // Starts a drag; answers the cursor code of what was taken (kCursorNone for the whole object).
    virtual int32_t OnMouseDown(const Point& point);
    virtual void OnMouseMove(const Point& point);
    // Ends the drag; pageBox is the crop box of the page, on which objects are held.
    virtual void OnMouseUp(const Point& point, const Rectangle& pageBox);
    // One page unit in the arrow's direction on screen, as a press, move and release at GetCenter.
    virtual void Nudge(int32_t direction, const Rectangle& pageBox);
    virtual void Draw(Canvas& canvas) = 0;
    virtual Point GetCenter() const = 0;
    virtual Rectangle GetBounds() const = 0;
    virtual int32_t GetPageIndex() const { return m_pageIndex; }

    void SetDeviceMatrix(const Matrix& matrix);
    const Matrix& GetDeviceMatrix() const { return m_deviceMatrix; }
    void SetEditable(bool editable) { m_editable = editable; }
    bool IsEditable() const { return m_editable; }
    bool IsDragging() const { return m_dragging; }
    int32_t GetViewQuadrant() const { return ViewQuadrantOf(m_deviceMatrix); }

protected:
    explicit Transformer(int32_t pageIndex) : m_pageIndex(pageIndex) {}

    bool m_dragging = false;
    Matrix m_deviceMatrix;
    int32_t m_pageIndex = 0;
    bool m_editable = false;
    Point m_downPoint;
};

class MatrixTransformer : public Transformer
{
public:
    int32_t OnMouseDown(const Point& point) override;
    // The object follows the pointer: the start matrix, then the pointer's offset from the press.
    void OnMouseMove(const Point& point) override;
    void OnMouseUp(const Point& point, const Rectangle& pageBox) override;
    Rectangle GetBounds() const override;

    // An object that no longer touches the page box at all is shifted back onto it, per axis to
    // the box's nearest edge; one that still touches it stays where it is.
    static void KeepOnPage(const Rectangle& pageBox, Matrix& matrix);

    const Matrix& GetObjectMatrix() const { return *m_objectMatrix; }

protected:
    MatrixTransformer(int32_t pageIndex, Matrix& objectMatrix)
        : Transformer(pageIndex), m_objectMatrix(&objectMatrix)
    {
    }

    Matrix m_startMatrix;
    Matrix* m_objectMatrix;
};

// A resize handle at one point of the unit square of its transformer's object matrix.
class Anchor
{
public:
    Anchor(int32_t id, Matrix& objectMatrix) : m_id(id), m_kind(id), m_objectMatrix(&objectMatrix) {}
    virtual ~Anchor() = default;

    // The handle's cursor when the point lies within 6.5 device pixels each way, else kCursorNone.
    int32_t HitTest(const Point& point, const Matrix& deviceMatrix) const;
    int32_t GetCursor() const { return CursorOfHandleKind(m_kind); }
    // A hit takes the object matrix as the start of the handle's drag.
    int32_t OnMouseDown(const Point& point, const Matrix& deviceMatrix);
    void OnMouseUp() { m_active = false; }
    // Resizes the object about the opposite point or edge: corners uniformly by the pointer's
    // height in the object's unit space, edges along their axis. A factor of exactly 0 would
    // leave the object without an inverse, so the drag keeps its last usable matrix then.
    void Drag(const Point& point);
    void Draw(Canvas& canvas, const Pen& pen, const Matrix& deviceMatrix) const;

    void SetPosition(const Point& position) { m_position = position; }
    void SetKind(int32_t kind) { m_kind = kind; }
    void SetObjectMatrix(Matrix& objectMatrix) { m_objectMatrix = &objectMatrix; }
    int32_t GetId() const { return m_id; }
    int32_t GetKind() const { return m_kind; }
    bool IsActive() const { return m_active; }
    const Point& GetPosition() const { return m_position; }

    // Half the side of the square a handle answers within, in device pixels.
    static constexpr float kTolerance = 6.5f;

private:
    int32_t m_id;
    int32_t m_kind;
    Matrix* m_objectMatrix;
    Matrix m_startMatrix;
    bool m_active = false;
    Point m_position;
};

class AnchoredObjectsTransformer : public MatrixTransformer
{
public:
    ~AnchoredObjectsTransformer() override;

    int32_t HitTest(const Point& point) override;
    int32_t OnMouseDown(const Point& point) override;
    void OnMouseMove(const Point& point) override;
    void OnMouseUp(const Point& point, const Rectangle& pageBox) override;
    // Always moves the object, also when its centre lies within reach of a handle.
    void Nudge(int32_t direction, const Rectangle& pageBox) override;
    // The frame (opaque when editable, translucent when not) and, when editable, the handles.
    void Draw(Canvas& canvas) override;

    // The handles' positions and screen kinds from the object matrix and the device matrix.
    void UpdateAnchors();

    int32_t GetActiveAnchor() const { return m_activeAnchor; }
    const std::array<Anchor, 8>& GetAnchors() const { return m_anchors; }
    uint32_t GetFrameColour() const { return m_frameColour; }

    static constexpr uint32_t kTranslucentAlpha = 0x64;

protected:
    AnchoredObjectsTransformer(App::PDFDocument* document, int32_t pageIndex, const Matrix& matrix,
                               uint32_t frameColour);

    // The outline of the unit square through the matrix and the device matrix.
    void DrawOutline(Canvas& canvas, const Matrix& matrix, uint32_t argb) const;

    App::PDFDocument* m_document;
    Matrix m_objectMatrixStorage;
    int32_t m_activeAnchor = -1;
    uint32_t m_frameColour;
    std::array<Anchor, 8> m_anchors;

private:
    bool m_nudging = false;
};

} // namespace Zelk::Gui
