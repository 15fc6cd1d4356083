/*
 * Lets the user select, move, resize, draw and delete the clips of one page object. ClippingMng
 * routes the mouse: a press goes to the frame of the selected clip, else to a path clip under the
 * pointer, else it starts a rubber band that becomes a new rectangular clip on release.
 * ClippingTransformer carries the drag of one clip; the frame alone moves during the drag, and the
 * path gets its new matrix in Finish. Changes reach the document as undoable actions through
 * RecordPageEdit. SetObject has to name the object before clips can be picked or made.
 */
#include "app/view/core/ClippingMng.h"

#include <cmath>

#include "app/commands/core/services/PDFDocument.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "engine/content/canvas/Brush.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"
#include "engine/content/elements/ClipList.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/Path_Element.h"
#include "engine/content/elements/Vector_Clip_Object.h"
#include "engine/content/elements/Vector_Image.h"
#include "engine/content/graphicsstate/GraphicsState.h"
#include "engine/content/operators/Path_Operators.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/editing/page/ClippingAction.h"
#include "engine/editing/page/MatrixObjectAction.h"
#include "engine/editing/page/PageEditPause.h"
#include "engine/editing/undo/MultipleAction.h"

namespace Zelk::Gui {

namespace {

// The path of a path clip; null for a clip of text.
VectorImage* PathOf(const CClip_Object& clip)
{
    // The returned pointer is borrowed from the clip and lives as long as the clip keeps its path,
    // so callers hold the clip while they use it.
    const auto* vector = dynamic_cast<const CVector_Clip_Object*>(&clip);
    return vector ? vector->GetClipPath().get() : nullptr;
}

// The matrix that maps the unit square onto the rectangle (its lower-left corner and extent).
Matrix UnitSquareOnto(const Rectangle& bounds)
{
    // Bounds from (100, 200) to (160, 240) give (60, 0, 0, 40, 100, 200), which sends (0, 0) to
    // (100, 200) and (1, 1) to (160, 240).
    return Matrix(bounds.x2 - bounds.x1, 0.0f, 0.0f, bounds.y2 - bounds.y1, bounds.x1, bounds.y1);
}

} // namespace

// ---- ClippingTransformer ----

ClippingTransformer::ClippingTransformer(App::PDFDocument* document, int32_t pageIndex, const Matrix& matrix,
                                         GraphicsObject& element, uint32_t frameColour)
    : AnchoredObjectsTransformer(document, pageIndex, matrix, frameColour), m_element(element)
{
}

ClippingTransformer::~ClippingTransformer() = default;

int32_t ClippingTransformer::HitTest(const Point& point)
{
    const int32_t cursor = AnchoredObjectsTransformer::HitTest(point);
    if (cursor != kCursorNone)
        return cursor;
    // The working matrix is tested rather than the path's bounds, because the path stays where it
    // was until Finish.
    return InUnitSquareOf(m_objectMatrixStorage, point) ? kCursorMove : kCursorNone;
}

void ClippingTransformer::OnMouseMove(const Point& point)
{
    AnchoredObjectsTransformer::OnMouseMove(point);
    VectorImage* path = m_clip ? PathOf(*m_clip) : nullptr;
    if (m_pending || m_shareChecked || !path)
        return;
    // Set before the work, so that later moves skip the sharing check.
    m_shareChecked = true;
    Document* engine = m_document ? m_document->GetEngineDocument() : nullptr;
    {
        // Elements painted under one clip share its list: the element's own copy of the list
        // holds the same clips, each then counting the other elements' list as well.
        const PageEditPause pause(engine, GetPageIndex());
        OwnClipList(m_element);
    }
    // A clip used in one place can be edited directly. A shared one is replaced in this element by
    // a clone first, or the drag would also change the clipping of the other elements.
    if (m_clip->GetUseCount() <= 1)
        return;
    std::shared_ptr<CClip_Object> copy = std::make_shared<CVector_Clip_Object>(path->Clone());
    m_pending = std::make_unique<ClippingReplaceAction>(GetPageIndex(), m_element, copy, m_clip);
    // The replacement is performed now but not yet recorded; it waits in m_pending until Finish
    // puts it into the same undo step as the move.
    m_pending->Do(engine);
    // Switched last, since the action above needs the old clip as well as the copy. From here on
    // Finish finds the path of the copy.
    m_clip = std::move(copy);
}

Point ClippingTransformer::GetCenter() const
{
    return PointThrough(m_objectMatrixStorage, {0.5f, 0.5f});
}

void ClippingTransformer::Finish(const Point& point, App::PDFDocument* document, int32_t pageIndex,
                                 const Rectangle& pageBox)
{
    AnchoredObjectsTransformer::OnMouseUp(point, pageBox);
    VectorImage* path = m_clip ? PathOf(*m_clip) : nullptr;
    if (!path || !document || !document->GetEngineDocument())
        return;
    const Matrix before = path->GetCtm();
    Matrix change = m_startMatrix;
    change.Invert();
    // Inverting the start matrix and multiplying by the current one leaves just what the drag did.
    // A start of (60, 0, 0, 40, 100, 200) and an end of (60, 0, 0, 40, 110, 200) give a shift of
    // 10 in x, which is applied after the path's own matrix.
    const Matrix after = before * (change * m_objectMatrixStorage);
    if (after == before)
        return;
    UpdateAnchors();
    auto composite = std::make_unique<MultipleAction>();
    // One composite holds the swap to the copy and the move, so that a single undo step covers
    // both.
    if (m_pending)
        composite->Add(std::move(m_pending));
    // The bounding rectangle is read before Do, so it is the one the path had before the move.
    auto move = std::make_unique<MatrixClippingAction>(*path, pageIndex, path->GetBoundingRect());
    move->SetMatrices(before, after);
    move->Do(document->GetEngineDocument());
    composite->Add(std::move(move));
    // Both actions have been performed already, hence the false; CreateClip and DeleteClip hand
    // over actions not yet performed and pass true.
    RecordPageEdit(*document, pageIndex, &m_element, std::move(composite), false);
}

// ---- ClippingMng ----

ClippingMng::ClippingMng() = default;

ClippingMng::~ClippingMng() = default;

void ClippingMng::SetObject(GraphicsObject* object, int32_t pageIndex)
{
    // The object is not owned and must stay alive until Reset or the next SetObject.
    m_object = object;
    m_pageIndex = pageIndex;
}

void ClippingMng::Reset()
{
    m_band.Reset();
    m_clipTransformer.reset();
    m_object = nullptr;
    m_pageIndex = -1;
}

void ClippingMng::RestoreObjectTransformer(ClippingView& view)
{
    App::PDFDocument* document = view.GetLoadedDocument();
    if (!document || !m_object)
        return;
    // Puts the frame around the whole object back into the view, which takes it over. It needs
    // m_object, so it has to run before Reset.
    auto frame = std::make_unique<GraphicObjectsTransformer>(document, m_pageIndex, *m_object,
                                                             GraphicObjectsTransformer::kFrameColour);
    frame->SetEditable(true);
    view.SetTransformer(std::move(frame));
}

void ClippingMng::UpdateDeviceMatrix(const ClippingView& view)
{
    Matrix device;
    if (m_clipTransformer && view.GetPageDeviceMatrix(m_pageIndex, device)) {
        m_clipTransformer->SetDeviceMatrix(device);
        // The anchors are updated after the new device matrix is set. When the view has no matrix
        // for the page, the old one stays in place.
        m_clipTransformer->UpdateAnchors();
    }
}

bool ClippingMng::GetClipBounds(const CClip_Object& clip, Rectangle& bounds)
{
    const VectorImage* path = PathOf(clip);
    if (!path)
        return false;
    bounds = path->GetBoundingRect();
    // A text clip has no bounds to offer, and a path of zero width or height is refused because
    // its unit square matrix could not be inverted in Finish.
    return bounds.x2 - bounds.x1 != 0.0f && bounds.y2 - bounds.y1 != 0.0f;
}

int32_t ClippingMng::HitTest(const Point& point) const
{
    // The selected clip's frame is asked first, so its handles win over another clip lying beneath
    // them. A crosshair means that a press here would start a new band.
    if (m_clipTransformer) {
        const int32_t cursor = m_clipTransformer->HitTest(point);
        if (cursor != kCursorNone)
            return cursor;
    }
    const ClipList* clips = m_object ? m_object->GetState().clipList.get() : nullptr;
    if (!clips || clips->IsEmpty())
        return kCursorCrosshair;
    for (int32_t i = 0; i < clips->Count(); ++i) {
        Rectangle bounds;
        if (GetClipBounds(*clips->At(i), bounds) && bounds.ContainsPoint(point))
            return kCursorMove;
    }
    return kCursorCrosshair;
}

void ClippingMng::SelectClip(App::PDFDocument* document, std::shared_ptr<CClip_Object> clip)
{
    // Reads m_clipMatrix and m_object, so callers set the matrix and make sure of the object
    // beforehand. Any earlier transformer is destroyed here, and the new one still needs its
    // device matrix.
    m_clipTransformer = std::make_unique<ClippingTransformer>(document, m_pageIndex, m_clipMatrix, *m_object);
    m_clipTransformer->SetEditable(true);
    m_clipTransformer->SetClip(std::move(clip));
}

void ClippingMng::OnMouseDown(const Point& pagePoint, const ClientPoint& clientPoint,
                              App::PDFDocument* document, int32_t pageIndex)
{
    m_pageIndex = pageIndex;
    if (m_clipTransformer && m_clipTransformer->HitTest(pagePoint) != kCursorNone) {
        m_clipTransformer->OnMouseDown(pagePoint);
        return;
    }
    const ClipList* clips = m_object ? m_object->GetState().clipList.get() : nullptr;
    for (int32_t i = 0; clips && i < clips->Count(); ++i) {
        Rectangle bounds;
        if (!GetClipBounds(*clips->At(i), bounds))
            continue;
        // Overwritten for each path clip examined, so the value counts only when SelectClip
        // follows at once. The first clip in list order that contains the point wins.
        m_clipMatrix = UnitSquareOnto(bounds);
        if (!bounds.ContainsPoint(pagePoint))
            continue;
        // Taken before SelectClip, which destroys the transformer that holds it.
        const Matrix device = m_clipTransformer ? m_clipTransformer->GetDeviceMatrix() : Matrix();
        SelectClip(document, clips->At(i));
        m_clipTransformer->SetDeviceMatrix(device);
        // The press that selects a clip is passed on, so the same gesture can drag it straight
        // away.
        m_clipTransformer->OnMouseDown(pagePoint);
        return;
    }
    m_band.Begin(clientPoint, pageIndex);
}

void ClippingMng::OnMouseMove(const Point& pagePoint, const ClientPoint& clientPoint,
                              const ClientSize& clientSize, bool buttonDown)
{
    if (m_clipTransformer && m_clipTransformer->IsDragging())
        m_clipTransformer->OnMouseMove(pagePoint);
    else if (buttonDown)
        m_band.Update(clientPoint, clientSize.width, clientSize.height);
}

void ClippingMng::OnMouseUp(const Point& pagePoint, const ClientPoint& clientPoint,
                            const ClientSize& clientSize, ClippingView& view)
{
    App::PDFDocument* document = view.GetLoadedDocument();
    // A drag of the frame and a band exclude each other: the release goes to Finish or to the
    // band, and the page box is empty when the page cannot be found.
    if (m_clipTransformer && m_clipTransformer->IsDragging()) {
        Page* page = document ? document->GetEngineDocument()->GetPage(m_pageIndex) : nullptr;
        m_clipTransformer->Finish(pagePoint, document, m_pageIndex, page ? page->GetPageBox() : Rectangle());
        return;
    }
    if (m_band.End(clientPoint, clientSize.width, clientSize.height))
        CreateClip(view);
}

void ClippingMng::CreateClip(ClippingView& view)
{
    const WindowRect& band = m_band.GetRect();
    App::PDFDocument* document = view.GetLoadedDocument();
    Matrix device;
    // A band narrower or lower than 2 pixels makes no clip, so a plain click on empty space
    // changes nothing.
    if (band.right - band.left < 2 || band.bottom - band.top < 2 || !document || !m_object ||
        !view.GetPageDeviceMatrix(m_pageIndex, device))
        return;
    Document* engine = document->GetEngineDocument();
    Page* page = engine->GetPage(m_pageIndex);
    Repository* repository = engine->GetRepository();
    if (!page || !repository)
        return;
    Matrix toPage = device;
    // The device matrix maps the page to client pixels, so its inverse brings the band back. With
    // (2, 0, 0, -2, 0, 1600) the band corners (100, 200) and (300, 400) become (50, 700) and (150,
    // 600), a clip 100 wide and 100 high.
    toPage.Invert();
    const Point topLeft = PointThrough(toPage, {static_cast<float>(band.left), static_cast<float>(band.top)});
    const Point bottomRight =
        PointThrough(toPage, {static_cast<float>(band.right), static_cast<float>(band.bottom)});
    // x ordered; y as the corners give it (bottom below top on an unturned page).
    Rectangle rect = Rectangle::ConstructFromValues(std::min(topLeft.x, bottomRight.x), topLeft.y,
                                                    std::max(topLeft.x, bottomRight.x), bottomRight.y);
    Rectangle overlap = rect;
    // A copy is put in order for the overlap test, because a turned page can leave the y values
    // reversed; rect keeps its own order for the path and the frame.
    overlap.Normalize();
    Rectangle box = page->GetPageBox();
    box.Normalize();
    // Edges that merely touch count as overlap, so only a band entirely off the page is refused.
    if (!(overlap.x1 <= box.x2 && overlap.x2 >= box.x1 && overlap.y1 <= box.y2 && overlap.y2 >= box.y1))
        return;

    auto path = std::make_shared<VectorImage>(GraphicsState(*repository));
    path->AddSubpathElement(
        std::make_unique<CPE_Rect>(rect.x1, rect.y1, rect.x2 - rect.x1, rect.y2 - rect.y1));
    const CPOP_W winding;
    path->SetClipOperator(&winding);
    std::shared_ptr<CClip_Object> clip = std::make_shared<CVector_Clip_Object>(std::move(path));
    RecordPageEdit(*document, m_pageIndex, m_object,
                   std::make_unique<ClippingAction>(true, m_pageIndex, *m_object, clip, rect), true);

    m_clipMatrix = Matrix(rect.x2 - rect.x1, 0.0f, 0.0f, rect.y2 - rect.y1, rect.x1, rect.y1);
    // The recorded action and the new frame share this clip, so a following drag works on the very
    // clip that was added.
    SelectClip(document, std::move(clip));
    m_clipTransformer->SetDeviceMatrix(device);
    m_clipTransformer->UpdateAnchors();
}

bool ClippingMng::DeleteClip(App::PDFDocument* document)
{
    if (!m_clipTransformer)
        return false;
    // Holding the shared pointer keeps the clip and its path alive while the action is built.
    std::shared_ptr<CClip_Object> clip = m_clipTransformer->GetClip();
    const VectorImage* path = clip ? PathOf(*clip) : nullptr;
    if (document && document->GetEngineDocument() && m_object && path)
        RecordPageEdit(
            *document, m_pageIndex, m_object,
            std::make_unique<ClippingAction>(false, m_pageIndex, *m_object, clip, path->GetBoundingRect()),
            true);
    m_clipTransformer.reset();
    // True says that a clip was selected and its frame is gone, even when there was no path or
    // document to record a removal for.
    return true;
}

void ClippingMng::Draw(Canvas& canvas) const
{
    if (m_clipTransformer && m_clipTransformer->IsEditable())
        m_clipTransformer->Draw(canvas);
    if (!m_band.IsActive())
        return;
    const WindowRect& band = m_band.GetRect();
    // Boxes start at (x1, y2): the band's top-left corner on screen.
    const Rectangle rect =
        Rectangle::ConstructFromValues(static_cast<float>(band.left), static_cast<float>(band.top),
                                       static_cast<float>(band.right), static_cast<float>(band.bottom));
    canvas.FillRectangle(rect, Brush(kBandFill), Matrix());
    // Through the centres of the border pixels.
    const Rectangle outline = Rectangle::ConstructFromValues(band.left + 0.5f, band.top + 0.5f,
                                                             band.right - 0.5f, band.bottom - 0.5f);
    canvas.StrokeRectangle(outline, Pen(kBandOutline, 1.0f), Matrix());
}

} // namespace Zelk::Gui
