/*
 * Turns mouse drags on a text block's frame into a move, a new width or a scaling of the block,
 * and draws that frame. A press sorts the pointer into a zone measured in device pixels; later
 * moves update m_dragPoint and leave the text model alone, so the block's quadrangle stays a fixed
 * reference during the drag. The preview and the commit both go through ScalePercent and
 * ScaleRect. The release builds a composite, performs it and passes it to the virtual Record.
 * m_zone and m_dragPoint carry the drag between calls, so a press must come first.
 */
#include "app/view/core/TextBlockTransformer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/commands/core/services/PDFDocument.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/pages/PageList.h"
#include "engine/editing/headers/Colontitle.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/text/TextAttributeActions.h"
#include "engine/editing/text/TextBlockActions.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/UndoHistory.h"

namespace Zelk::Gui {

namespace {

Point Minus(const Point& p, const Point& q)
{
    return {p.x - q.x, p.y - q.y};
}

float Length(const Point& v)
{
    return std::hypot(v.x, v.y);
}

// The distance from the point to the nearest point of the segment.
float DistanceToSegment(const Point& point, const Point& a, const Point& b)
{
    const Point ab = Minus(b, a);
    const float squared = ab.x * ab.x + ab.y * ab.y;
    // t is the projection of the point onto the segment, 0 at a and 1 at b. The clamp makes points
    // beyond an end measure to that end: for a (0,0), b (10,0) and point (13,4), t is 1.3, clamped
    // to 1, and the distance is 5. Coinciding ends keep t at 0, which avoids a division by zero
    // and measures to a.
    float t = 0.0f;
    if (squared > 0.0f)
        t = std::clamp(((point.x - a.x) * ab.x + (point.y - a.y) * ab.y) / squared, 0.0f, 1.0f);
    return Length(Minus(point, {a.x + t * ab.x, a.y + t * ab.y}));
}

// Whether the point lies strictly inside the segment's band: the segment lengthened by the reach
// at both ends and widened by it on both sides. A segment of no length has a square band.
bool InBand(const Point& point, const Point& a, const Point& b, float reach)
{
    const Point ab = Minus(b, a);
    const float length = Length(ab);
    const Point along = length > 0.0f ? Point{ab.x / length, ab.y / length} : Point{1.0f, 0.0f};
    const Point ap = Minus(point, a);
    // u runs along the segment from a and v across it. With a length of 100 and a reach of 5, u
    // must lie between -5 and 105 and v between -5 and 5, the limits excluded.
    const float u = ap.x * along.x + ap.y * along.y;
    const float v = -ap.x * along.y + ap.y * along.x;
    return u > -reach && u < length + reach && std::fabs(v) < reach;
}

// An extent of zero gives 0 instead of dividing by it, so in ScalePercent a block without width or
// height leaves the larger corner ratio to the other axis.
float Ratio(float distance, float extent)
{
    return extent > 0.0f ? distance / extent : 0.0f;
}

} // namespace

// Only collects actions; nothing changes until the caller performs the composite, and the block is
// read just for its counts. The factor is a fraction, 1.5 for 150 percent. One paragraph with two
// words of one part apiece yields six actions: block, paragraph and two per word.
void AddTextBlockScaleActions(MultipleAction& composite, PageList& pages, int32_t pageIndex,
                              int32_t blockIndex, const TextBlock& block, float factor)
{
    composite.Add(std::make_unique<TextBlockScaleAction>(
        TextIterator(pages, TextIndices{pageIndex, blockIndex, 0, 0, 0, 0}), factor));
    for (int32_t p = 0; p < block.GetParagraphCount(); ++p) {
        const Paragraph& paragraph = block.GetParagraph(p);
        composite.Add(std::make_unique<ParagraphScaleAction>(
            TextIterator(pages, TextIndices{pageIndex, blockIndex, p, 0, 0, 0}), factor));
        for (int32_t w = 0; w < paragraph.GetWordCount(); ++w)
            for (int32_t part = 0; part <= paragraph.GetWord(w).GetPartCount(); ++part)
                composite.Add(std::make_unique<WordPartScaleAction>(
                    TextIterator(pages, TextIndices{pageIndex, blockIndex, p, w, part, 0}), factor));
    }
}

// ---- TextBlockTransformer ----

TextBlockTransformer::TextBlockTransformer(App::PDFDocument* document, PageList& pages, int32_t pageIndex,
                                           int32_t blockIndex)
    : Transformer(pageIndex), m_document(document), m_pages(pages), m_blockIndex(blockIndex)
{
}

// Looks the block up anew at each call instead of keeping a reference. It uses m_pageIndex, not
// GetPageIndex(), because the header/footer variant returns the display page from the latter while
// its text sits on page 0 of its own list.
TextBlock& TextBlockTransformer::Block() const
{
    Page* page = m_pages.GetPage(m_pageIndex);
    if (!page)
        page = m_pages.PageAt(m_pageIndex); // raises the list's exception for a bad index
    return GetTextBlock(*page, m_blockIndex);
}

Quadrangle TextBlockTransformer::GetQuad() const
{
    const TextBlock& block = Block();
    return block.LocalToPage(block.GetRect());
}

int32_t TextBlockTransformer::ClassifyPoint(const Point& point) const
{
    const Quadrangle quad = GetQuad();
    // Both the pointer and the corners go through the device matrix, so kReach covers the same
    // number of screen pixels at any zoom.
    const Point p = PointThrough(m_deviceMatrix, point);
    Point q[4];
    for (int32_t i = 0; i < 4; ++i)
        q[i] = PointThrough(m_deviceMatrix, quad.points[i]);
    const Extent size = Block().GetSize();
    // Without width or height, corners coincide and could not be told apart, so such a block is
    // left to the edge test.
    if (size.width != 0.0f && size.height != 0.0f) {
        static constexpr int32_t kCorners[4][2] = {
            {1, kZoneTopLeft}, {2, kZoneTopRight}, {0, kZoneBottomLeft}, {3, kZoneBottomRight}};
        // Corners come before edges because the edge bands cover them too: a point 3 pixels right
        // of and 4 below the top-left corner also lies in the top edge's band, yet must scale, not
        // move.
        for (const auto& [corner, zone] : kCorners)
            if (std::fabs(p.x - q[corner].x) < kReach && std::fabs(p.y - q[corner].y) < kReach)
                return zone;
    }
    static constexpr int32_t kEdges[4][3] = {
        {1, 2, kZoneMove}, {2, 3, kZoneRight}, {3, 0, kZoneMove}, {0, 1, kZoneLeft}};
    // The first matching band wins. On a block of no width both sides coincide, and the right one,
    // listed earlier, takes the press.
    for (const auto& [from, to, zone] : kEdges)
        if (InBand(p, q[from], q[to], kReach))
            return zone;
    return kZoneNone;
}

int32_t TextBlockTransformer::HitTest(const Point& point)
{
    const int32_t zone = ClassifyPoint(point);
    if (zone == kZoneNone)
        return kCursorNone;
    if (zone == kZoneMove)
        return kCursorMove;
    // No zone and the move zone have already returned, so the test for zones up to kZoneRight
    // below means just the two sides.
    const std::array<HandleRecord, 8> handles = ClassifyHandles(GetQuad(), GetViewQuadrant());
    // The handle whose cursor the zone shows: the left edge's for the sides, the top-left corner's
    // for the falling diagonal, the bottom-left corner's for the rising one.
    const int32_t id = zone <= kZoneRight ? 7 : (zone == kZoneTopLeft || zone == kZoneBottomRight) ? 0 : 6;
    return CursorOfHandleKind(handles[id].kind);
}

int32_t TextBlockTransformer::OnMouseDown(const Point& point)
{
    m_zone = ClassifyPoint(point);
    const int32_t cursor = Transformer::OnMouseDown(point);
    // Sets the drag point at once; otherwise GetDragQuad would work from the previous drag's point
    // until the first move. It follows the base call because it reads m_downPoint, which this
    // class does not set itself.
    OnMouseMove(point);
    return cursor;
}

void TextBlockTransformer::OnMouseMove(const Point& point)
{
    const Quadrangle quad = GetQuad();
    // Subtracting d adds the pointer's travel to the grabbed corner, which keeps the offset of the
    // press. Pressing at (102,203) for a corner at (100,200) and moving to (112,203) gives d =
    // (-10,0) and a drag point of (110,200).
    const Point d = Minus(m_downPoint, point);
    switch (m_zone) {
    case kZoneMove:
    case kZoneTopLeft:
        m_dragPoint = Minus(quad.points[1], d);
        break;
    case kZoneTopRight:
        m_dragPoint = Minus(quad.points[2], d);
        break;
    case kZoneBottomLeft:
        m_dragPoint = Minus(quad.points[0], d);
        break;
    case kZoneBottomRight:
        m_dragPoint = Minus(quad.points[3], d);
        break;
    case kZoneLeft:
    case kZoneRight:
        // The sides take the pointer itself, as ScalePercent needs just its distance from the
        // opposite side.
        m_dragPoint = point;
        break;
    default:
        break;
    }
}

// Measures the drag point from the edges opposite the zone, relative to the block's present size;
// a corner takes the larger ratio, so both axes scale alike. For an unturned 200 by 100 block with
// the bottom-right point 300 right of and 80 below the top-left corner, the left edge gives 150
// percent. The top edge gives about 128, since the distance runs to its right end, so the result
// is 150.
float TextBlockTransformer::ScalePercent(int32_t zone, const Point& dragPoint, const Quadrangle& quad)
{
    const auto& q = quad.points;
    const float width = Length(Minus(q[2], q[1]));
    const float height = Length(Minus(q[1], q[0]));
    const float toTop = Ratio(DistanceToSegment(dragPoint, q[1], q[2]), height);
    const float toBottom = Ratio(DistanceToSegment(dragPoint, q[0], q[3]), height);
    const float toLeft = Ratio(DistanceToSegment(dragPoint, q[1], q[0]), width);
    const float toRight = Ratio(DistanceToSegment(dragPoint, q[2], q[3]), width);
    switch (zone) {
    case kZoneLeft:
        return toRight * 100.0f;
    case kZoneRight:
        return toLeft * 100.0f;
    case kZoneTopLeft:
        return std::max(toBottom, toRight) * 100.0f;
    case kZoneTopRight:
        return std::max(toBottom, toLeft) * 100.0f;
    case kZoneBottomLeft:
        return std::max(toTop, toRight) * 100.0f;
    case kZoneBottomRight:
        return std::max(toTop, toLeft) * 100.0f;
    default:
        return 100.0f;
    }
}

Rectangle TextBlockTransformer::ScaleRect(float percent) const
{
    const Rectangle rect = Block().GetRect();
    const float r = percent / 100.0f;
    const float left = rect.x1, right = rect.x2, bottom = rect.y1, top = rect.y2;
    const float width = (right - left) * r;
    // The sides change the width alone, so the height keeps a ratio of 1.
    const float height = (top - bottom) * (m_zone == kZoneLeft || m_zone == kZoneRight ? 1.0f : r);
    if (m_zone < kZoneLeft || m_zone > kZoneBottomRight)
        return rect;
    // The zone's opposite edge or corner stays where it is.
    const bool fromRight = m_zone == kZoneLeft || m_zone == kZoneTopLeft || m_zone == kZoneBottomLeft;
    const bool fromBottom = m_zone == kZoneTopLeft || m_zone == kZoneTopRight;
    // For a rectangle from x 10 to 110 and y 0 to 50, the top-left zone at 150 percent gives width
    // 150 and height 75. The right and bottom edges stay, so the new left is -40 and the new top
    // 75.
    const float newLeft = fromRight ? right - width : left;
    const float newTop = fromBottom ? bottom + height : top;
    return Rectangle::ConstructFromValues(newLeft, newTop, newLeft + width, newTop - height);
}

Quadrangle TextBlockTransformer::GetDragQuad() const
{
    Quadrangle quad = GetQuad();
    if (m_zone == kZoneNone)
        return quad;
    if (m_zone == kZoneMove) {
        // In the move zone m_dragPoint stands for the top-left corner, so its distance from that
        // corner is the shift of the whole quadrangle.
        const Point shift = Minus(m_dragPoint, quad.points[1]);
        for (Point& corner : quad.points) {
            corner.x += shift.x;
            corner.y += shift.y;
        }
        return quad;
    }
    return Block().LocalToPage(ScaleRect(ScalePercent(m_zone, m_dragPoint, quad)));
}

void TextBlockTransformer::OnMouseUp(const Point& point, const Rectangle& pageBox)
{
    // Takes in the final pointer position before the base handles the release.
    OnMouseMove(point);
    Transformer::OnMouseUp(point, pageBox);
    {
        // Kept on the page as any object is: the shift moves the drag point.
        const auto& q = GetDragQuad().points;
        // Maps the unit square onto the dragged quadrangle: origin at the bottom-left corner, x
        // axis along the bottom edge, y axis up the left edge. Only the translation is read back.
        // If the origin goes from x -20 to 0, the drag point moves 20 to the right; in a scaling
        // zone that alters the percent, and the opposite edge or corner still stays.
        Matrix placed(q[3].x - q[0].x, q[3].y - q[0].y, q[1].x - q[0].x, q[1].y - q[0].y, q[0].x, q[0].y);
        MatrixTransformer::KeepOnPage(pageBox, placed);
        float a, b, c, d, e, f;
        placed.GetValues(a, b, c, d, e, f);
        m_dragPoint.x += e - q[0].x;
        m_dragPoint.y += f - q[0].y;
    }
    // Record uses m_document without a check, so this test also protects it and its override.
    if (m_zone == kZoneNone || !m_document || !m_document->GetEngineDocument())
        return;

    TextBlock& block = Block();
    const TextIterator at(m_pages, TextIndices{m_pageIndex, m_blockIndex, 0, 0, 0, 0});
    auto composite = std::make_unique<CFIFO_Multiple_Action>();
    if (m_zone == kZoneMove) {
        // The target is the new top-left corner in the block's own frame, the same frame that
        // ScaleRect uses for the other zones.
        composite->Add(std::make_unique<MoveTextBlockAction>(m_pages, m_pageIndex, m_blockIndex,
                                                             block.PageToLocal(m_dragPoint)));
    } else {
        // The percent and rectangle must be worked out before Do, because they are read from the
        // model that the actions change.
        const float percent = ScalePercent(m_zone, m_dragPoint, GetQuad());
        const Rectangle scaled = ScaleRect(percent);
        const Point topLeft{scaled.x1, scaled.y2};
        if (m_zone == kZoneLeft || m_zone == kZoneRight) {
            composite->Add(std::make_unique<ChangeTextBlockWidth>(m_pages, m_pageIndex, m_blockIndex,
                                                                  percent * block.GetSize().width / 100.0f));
            composite->Add(
                std::make_unique<MoveTextBlockAction>(m_pages, m_pageIndex, m_blockIndex, topLeft));
        } else {
            composite->Add(
                std::make_unique<MoveTextBlockAction>(m_pages, m_pageIndex, m_blockIndex, topLeft));
            AddTextBlockScaleActions(*composite, m_pages, m_pageIndex, m_blockIndex, block, percent / 100.0f);
        }
    }
    // Added last, so it runs on the block after its move and size changes.
    composite->Add(std::make_unique<UpdateTextBlockAction>(false, at));
    // Performed first and recorded afterwards: Record takes ownership of an action that is already
    // done.
    composite->Do(m_document->GetEngineDocument());
    Record(std::move(composite));
}

void TextBlockTransformer::Record(std::unique_ptr<RollableAction> action)
{
    ZelkColontitleMng* colontitles = m_document->GetColontitleMng();
    // Without a manager or history the action is destroyed on return; the edit stays in the
    // document, which is still flagged modified.
    if (colontitles && colontitles->GetUndoHistory())
        colontitles->GetUndoHistory()->Push(std::move(action));
    m_document->SetModifiedFlag(true);
}

void TextBlockTransformer::Draw(Canvas& canvas)
{
    Quadrangle quad = IsDragging() ? GetDragQuad() : GetQuad();
    m_deviceMatrix.TransformQuad(quad);
    const auto& q = quad.points;
    // The block's angle on screen: its top edge's direction, or its left edge's turned a quarter
    // for a block of no width.
    const Point top = Minus(q[2], q[1]);
    const Point side = Minus(q[1], q[0]);
    // On screen y grows downwards, so the left edge of an upright block points at -90 degrees; the
    // added quarter turn brings the angle to 0.
    const double angle =
        Length(top) > 0.0f ? std::atan2(top.y, top.x) : std::atan2(side.y, side.x) + std::numbers::pi / 2.0;
    const float cosine = static_cast<float>(std::cos(angle));
    const float sine = static_cast<float>(std::sin(angle));
    // Turns points back by the angle so that two opposite corners describe an upright rectangle;
    // the matrix given to the stroke turns it forward again.
    auto turnBack = [&](const Point& p) {
        return Point{p.x * cosine + p.y * sine, -p.x * sine + p.y * cosine};
    };
    const Point from = turnBack(q[1]);
    const Point to = turnBack(q[3]);
    // Through the centres of pixels, so that an unturned frame stays one pixel sharp.
    auto sharp = [](float v) { return std::floor(v) + 0.5f; };
    // x1, y1 the corner nearest the origin of the screen.
    const Rectangle frame =
        Rectangle::ConstructFromValues(sharp(std::min(from.x, to.x)), sharp(std::max(from.y, to.y)),
                                       sharp(std::max(from.x, to.x)), sharp(std::min(from.y, to.y)));
    const uint32_t alpha = m_editable ? 0xFFu : AnchoredObjectsTransformer::kTranslucentAlpha;
    // kFrameColour uses the low 24 bits, which leaves the top byte free for the alpha.
    const Pen pen((alpha << 24) | kFrameColour, 1.0f);
    canvas.StrokeRoundedRectangle(frame, kCornerRadius, pen, Matrix(cosine, sine, -sine, cosine, 0.0f, 0.0f));
}

Point TextBlockTransformer::GetCenter() const
{
    const Quadrangle quad = GetQuad();
    // The midpoint of a diagonal is the centre however the block is turned.
    return {(quad.points[1].x + quad.points[3].x) / 2.0f, (quad.points[1].y + quad.points[3].y) / 2.0f};
}

Rectangle TextBlockTransformer::GetBounds() const
{
    return GetQuad().GetBoundingRect();
}

// ---- ColontitleTextTransformer ----

ColontitleTextTransformer::ColontitleTextTransformer(App::PDFDocument* document, PageList& pages,
                                                     int32_t displayPage, int32_t blockIndex)
    : TextBlockTransformer(document, pages, 0, blockIndex), m_displayPage(displayPage)
{
}

void ColontitleTextTransformer::Record(std::unique_ptr<RollableAction> action)
{
    ZelkColontitleMng* colontitles = m_document->GetColontitleMng();
    Colontitle* owner = nullptr;
    if (colontitles)
        for (int32_t i = 0; i < colontitles->GetBlockCount() && !owner; ++i)
            if (&colontitles->GetBlock(i)->GetPageList() == &m_pages)
                owner = colontitles->GetBlock(i);
    // The action is passed without a move, so it is still at hand for the ordinary history if the
    // manager declines it. A found owner implies a manager, which makes the second test's
    // dereference valid.
    if (!owner || !colontitles->RecordPerformed(action, *owner)) {
        TextBlockTransformer::Record(std::move(action));
        return;
    }
    m_document->SetModifiedFlag(true);
}

} // namespace Zelk::Gui
