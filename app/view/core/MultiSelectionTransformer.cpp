/*
 * Moves, scales, highlights and deletes a mixed selection of images and text blocks on one page as
 * a single unit. The frame matrix maps the unit square onto the rectangle around the selection,
 * and dragging changes only that matrix. On mouse up the difference from the matrix saved at mouse
 * down is applied to each image and block, and the whole is recorded as one edit. Images are held
 * by pointer and blocks by index within the page, so both lists hold good only while the page
 * content they refer to stays in place.
 */
#include "app/view/core/MultiSelectionTransformer.h"

#include <algorithm>
#include <cmath>

#include "app/commands/core/services/PDFDocument.h"
#include "app/view/core/GraphicObjectsTransformer.h"
#include "app/view/core/TextBlockTransformer.h"
#include "engine/content/canvas/Canvas.h"
#include "engine/content/canvas/Pen.h"
#include "engine/content/elements/GraphicsObject.h"
#include "engine/content/elements/PageElementSequence.h"
#include "engine/content/images/InlineImage.h"
#include "engine/content/text/Phrase.h"
#include "engine/content/xobjects/RasterImage.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/document/pages/PageList.h"
#include "engine/editing/headers/ZelkColontitleMng.h"
#include "engine/editing/images/ImageAction.h"
#include "engine/editing/page/MatrixObjectAction.h"
#include "engine/editing/page/PageActions.h"
#include "engine/editing/text/TextBlockActions.h"
#include "engine/editing/text/TextBlockRemovalActions.h"
#include "engine/editing/text/TextBlockVector.h"
#include "engine/editing/undo/MultipleAction.h"
#include "engine/editing/undo/UndoHistory.h"

namespace Zelk::Gui {

namespace {

// For a frame of width 200 and height 100 with its corner at (50, 60), the result spans x 50 to
// 250 and y 60 to 160. A rotated matrix gives the upright box around the turned square.
Rectangle UnitSquareBounds(const Matrix& matrix)
{
    Quadrangle quad(Rectangle::ConstructFromValues(0.0f, 1.0f, 1.0f, 0.0f));
    matrix.TransformQuad(quad);
    return quad.GetBoundingRect();
}

Rectangle Grown(Rectangle rect, float by)
{
    rect.x1 -= by;
    rect.y1 -= by;
    rect.x2 += by;
    rect.y2 += by;
    return rect;
}

} // namespace

// The base is constructed before the member m_frame, so its constructor must not read the matrix
// it is handed. The anchor ids 0, 2, 4 and 6 are the corner entries among the eight handle
// records.
MultiSelectionTransformer::MultiSelectionTransformer(App::PDFDocument* document, PageList& pages,
                                                     int32_t pageIndex)
    : MatrixTransformer(pageIndex, m_frame), m_document(document),
      m_pages(pages), m_anchors{Anchor(0, m_frame), Anchor(2, m_frame), Anchor(4, m_frame),
                                Anchor(6, m_frame)},
      m_buildBlocks([](Page& page) { BuildTextBlocks(page); })
{
    m_editable = true;
    UpdateAnchors();
}

MultiSelectionTransformer::~MultiSelectionTransformer()
{
    // Takes the highlight off whatever is still selected, so the page and the selected objects
    // have to outlive the transformer.
    Clear();
}

Page& MultiSelectionTransformer::GetPage() const
{
    Page* page = m_pages.GetPage(m_pageIndex);
    return page ? *page : *m_pages.PageAt(m_pageIndex); // the list raises for a bad index
}

void MultiSelectionTransformer::UpdateAnchors()
{
    const Rectangle bounds = Grown(UnitSquareBounds(m_frame), kHandleMargin);
    // q0 bottom-left, q1 top-left, q2 top-right, q3 bottom-right; the handles are the corners.
    const std::array<HandleRecord, 8> records = ClassifyHandles(Quadrangle(bounds), GetViewQuadrant());
    // An anchor's id doubles as its index into the records, so the ids must stay below 8.
    for (Anchor& anchor : m_anchors) {
        anchor.SetPosition(records[anchor.GetId()].page);
        anchor.SetKind(records[anchor.GetId()].kind);
    }
}

int32_t MultiSelectionTransformer::HitTest(const Point& point)
{
    // The corners are asked first: they lie close to the band, and a resize has to win over a move
    // there.
    for (const Anchor& anchor : m_anchors) {
        const int32_t cursor = anchor.HitTest(point, m_deviceMatrix);
        if (cursor != kCursorNone)
            return cursor;
    }
    const Rectangle inner = UnitSquareBounds(m_frame);
    const Rectangle outer = Grown(inner, kBand);
    const bool inOuter =
        point.x >= outer.x1 && point.x <= outer.x2 && point.y >= outer.y1 && point.y <= outer.y2;
    // The outer test includes its edges and the inner one excludes them, so a point exactly on the
    // frame counts as the band. With a frame from x 50 to 250, x = 50 gives the move cursor, while
    // x = 51 at mid-height is inside and gives none.
    const bool inInner = point.x > inner.x1 && point.x < inner.x2 && point.y > inner.y1 && point.y < inner.y2;
    return inOuter && !inInner ? kCursorMove : kCursorNone;
}

int32_t MultiSelectionTransformer::OnMouseDown(const Point& point)
{
    MatrixTransformer::OnMouseDown(point);
    UpdateAnchors();
    m_activeAnchor = -1;
    int32_t cursor = kCursorNone;
    // While nudging, no handle can be grabbed even if the point falls on one; m_activeAnchor stays
    // -1 and the gesture remains a move of the whole frame.
    for (size_t i = 0; i < m_anchors.size() && !m_nudging; ++i) {
        cursor = m_anchors[i].OnMouseDown(point, m_deviceMatrix);
        if (cursor != kCursorNone) {
            m_activeAnchor = static_cast<int32_t>(i);
            break;
        }
    }
    // The reference for the whole gesture: OnMouseUp compares the frame with it and derives the
    // change from it.
    m_startMatrix = m_frame;
    m_editable = true;
    return cursor;
}

void MultiSelectionTransformer::OnMouseMove(const Point& point)
{
    // Without a grabbed corner the base class moves the frame; otherwise the corner resizes it.
    // The selected content itself stays put until OnMouseUp.
    if (m_activeAnchor < 0)
        MatrixTransformer::OnMouseMove(point);
    else
        m_anchors[static_cast<size_t>(m_activeAnchor)].Drag(point);
}

void MultiSelectionTransformer::Nudge(int32_t direction, const Rectangle& pageBox)
{
    // Raised only for the length of the base call, where OnMouseDown reads it to leave the corners
    // out.
    m_nudging = true;
    MatrixTransformer::Nudge(direction, pageBox);
    m_nudging = false;
}

void MultiSelectionTransformer::OnMouseUp(const Point& point, const Rectangle& pageBox)
{
    MatrixTransformer::OnMouseUp(point, pageBox);
    Document* engine = m_document ? m_document->GetEngineDocument() : nullptr;
    // A click that leaves the frame as it was records nothing, so it adds no empty undo step.
    if (m_frame != m_startMatrix && engine && GetCount() > 0) {
        // Undoing the start matrix and then applying the new one gives the change in page space.
        // If a frame of 200 by 100 at (50, 60) doubles in size with that corner fixed, x becomes
        // 2x - 50 and y becomes 2y - 60, so the point (150, 110) goes to (250, 160).
        Matrix change = m_startMatrix;
        change.Invert();
        change = change * m_frame;
        auto composite = std::make_unique<MultipleAction>();
        for (GraphicsObject* object : m_objects) {
            Matrix placed = object->GetCtm() * change;
            // Works on each object's own matrix, not on the frame, so objects are limited one by
            // one.
            KeepOnPage(pageBox, placed);
            auto action = std::make_unique<MatrixObjectAction>(*object, m_pageIndex);
            // The old matrix has to be read before Do replaces it, since undo needs it.
            action->SetMatrices(object->GetCtm(), placed);
            action->Do(engine);
            composite->Add(std::move(action));
        }
        const Rectangle before = UnitSquareBounds(m_startMatrix);
        const Rectangle after = UnitSquareBounds(m_frame);
        const float widthBefore = before.x2 - before.x1, heightBefore = before.y2 - before.y1;
        const float widthAfter = after.x2 - after.x1, heightAfter = after.y2 - after.y1;
        // Text takes one factor for both directions, from the widths alone. A frame of zero width
        // gives 1, which avoids the division and leaves the text size as it is.
        const float scale = widthBefore != 0.0f ? widthAfter / widthBefore : 1.0f;
        for (const int32_t index : m_blocks) {
            const TextIterator at(m_pages, TextIndices{m_pageIndex, index, 0, 0, 0, 0});
            const TextBlock& block = GetTextBlock(GetPage(), index);
            // Taken in page space before any action runs, because the shift is measured against
            // the frame as it was at mouse down.
            const Point origin = block.LocalToPage(block.GetOrigin());
            // The origin keeps its relative place in the frame.
            Point shift{after.x1 - before.x1, after.y1 - before.y1};
            // Continuing the example, an origin at x = 150 in a frame growing from 200 to 400 wide
            // at x1 = 50 shifts by 200 * 100 / 200 = 100 and lands at 250, just where an image
            // point would.
            if (scale != 1.0f) {
                if (widthBefore != 0.0f)
                    shift.x += (widthAfter - widthBefore) * (origin.x - before.x1) / widthBefore;
                if (heightBefore != 0.0f)
                    shift.y += (heightAfter - heightBefore) * (origin.y - before.y1) / heightBefore;
            }
            if (shift.x != 0.0f || shift.y != 0.0f) {
                auto move = std::make_unique<CFIFO_Multiple_Action>();
                // The target is known in page coordinates but the action wants the block's own,
                // hence the conversion.
                move->Add(std::make_unique<MoveTextBlockAction>(
                    m_pages, m_pageIndex, index,
                    block.PageToLocal({origin.x + shift.x, origin.y + shift.y})));
                move->Add(std::make_unique<UpdateTextBlockAction>(false, at));
                move->Do(engine);
                composite->Add(std::move(move));
            }
            if (scale != 1.0f) {
                auto resize = std::make_unique<CFIFO_Multiple_Action>();
                // The block is looked up again because the move above may already have run and
                // changed it.
                AddTextBlockScaleActions(*resize, m_pages, m_pageIndex, index, GetTextBlock(GetPage(), index),
                                         scale);
                resize->Add(std::make_unique<UpdateTextBlockAction>(false, at));
                resize->Do(engine);
                composite->Add(std::move(resize));
            }
        }
        // Each part has already been carried out by its own Do; what is handed over here is the
        // finished group.
        RecordPageEdit(*m_document, m_pageIndex, GetFirstElement(), std::move(composite), false);
        // The frame is measured afresh from the content, which may differ from the dragged frame
        // after KeepOnPage and the single text factor.
        FitToSelection();
    }
    if (m_activeAnchor >= 0)
        for (Anchor& anchor : m_anchors)
            anchor.OnMouseUp();
    m_activeAnchor = -1;
}

void MultiSelectionTransformer::Draw(Canvas& canvas)
{
    // The frame is taken to device space before the margin is added, so the gap around the
    // selection stays the same at any zoom. That is also why the stroke gets an identity matrix.
    Quadrangle quad(Rectangle::ConstructFromValues(0.0f, 1.0f, 1.0f, 0.0f));
    (m_frame * m_deviceMatrix).TransformQuad(quad);
    const Rectangle bounds = quad.GetBoundingRect();
    // Through the centres of pixels: one pixel sharp.
    auto sharp = [](float v) { return std::floor(v) + 0.5f; };
    // Both 12.3 and 12.9 become 12.5, so the line falls on a single row or column of pixels.
    const Rectangle frame =
        Rectangle::ConstructFromValues(sharp(bounds.x1 - kDrawMargin), sharp(bounds.y2 + kDrawMargin),
                                       sharp(bounds.x2 + kDrawMargin), sharp(bounds.y1 - kDrawMargin));
    canvas.StrokeRoundedRectangle(frame, TextBlockTransformer::kCornerRadius, Pen(kFrameColour, 1.0f),
                                  Matrix());
}

Point MultiSelectionTransformer::GetCenter() const
{
    return PointThrough(m_frame, {0.5f, 0.5f});
}

// Gathers the four corners of every image and block and takes their extremes, so rotated items are
// fully enclosed.
Rectangle MultiSelectionTransformer::GetBounds() const
{
    std::vector<Point> points;
    for (const GraphicsObject* object : m_objects) {
        Quadrangle quad(Rectangle::ConstructFromValues(0.0f, 1.0f, 1.0f, 0.0f));
        object->GetCtm().TransformQuad(quad);
        points.insert(points.end(), quad.points.begin(), quad.points.end());
    }
    for (const int32_t index : m_blocks) {
        const TextBlock& block = GetTextBlock(GetPage(), index);
        const Quadrangle quad = block.LocalToPage(block.GetRect());
        points.insert(points.end(), quad.points.begin(), quad.points.end());
    }
    if (points.empty())
        return Rectangle();
    // Starts from a real point; starting from zeros would pull the page origin into the bounds.
    Rectangle bounds = Rectangle::ConstructFromValues(points[0].x, points[0].y, points[0].x, points[0].y);
    for (const Point& p : points) {
        bounds.x1 = std::min(bounds.x1, p.x);
        bounds.x2 = std::max(bounds.x2, p.x);
        bounds.y1 = std::min(bounds.y1, p.y);
        bounds.y2 = std::max(bounds.y2, p.y);
    }
    return bounds;
}

// Rebuilds the frame as a plain scale and offset, so it is upright even around rotated items. It
// has to run after each change to the selection or its content, as the handles are placed from it.
void MultiSelectionTransformer::FitToSelection()
{
    const Rectangle bounds = GetBounds();
    m_frame = Matrix(bounds.x2 - bounds.x1, 0.0f, 0.0f, bounds.y2 - bounds.y1, bounds.x1, bounds.y1);
    UpdateAnchors();
}

// Only raster and inline images carry a selected state here; any other object is left untouched.
void MultiSelectionTransformer::HighlightObject(GraphicsObject& object, bool on) const
{
    if (auto* raster = dynamic_cast<RasterImage*>(&object))
        raster->SetState(on ? 1 : 0);
    else if (auto* inline_ = dynamic_cast<InlineImage*>(&object))
        inline_->SetSelected(on ? 1 : 0);
}

// A block has no flag of its own in this code: the mark is set symbol by symbol through
// paragraphs, words and parts. The index must be valid at the time of the call.
void MultiSelectionTransformer::HighlightBlock(int32_t blockIndex, bool on) const
{
    const TextBlock& block = GetTextBlock(GetPage(), blockIndex);
    for (const Paragraph& paragraph : block.GetParagraphs())
        for (const Word& word : paragraph.GetWords()) {
            for (const WordPart& part : word.GetParts())
                for (int32_t i = 0; i < part.GetSymbolRefs().Count(); ++i) {
                    SymbolRef symbol = part.GetSymbolRefs().At(i);
                    symbol.SetSelected(on);
                }
            if (!word.GetTrailer().HasOwner()) {
                SymbolRef trailing = word.GetTrailingSymbol();
                trailing.SetSelected(on);
            }
        }
}

// A second call for the same object takes it out again, so toggling never stores duplicates. New
// objects go to the end, which keeps the first one picked at the front for GetFirstElement.
void MultiSelectionTransformer::ToggleObject(GraphicsObject& object)
{
    const auto found = std::find(m_objects.begin(), m_objects.end(), &object);
    if (found != m_objects.end()) {
        m_objects.erase(found);
        HighlightObject(object, false);
    } else {
        m_objects.push_back(&object);
        HighlightObject(object, true);
    }
    FitToSelection();
}

void MultiSelectionTransformer::ToggleBlock(int32_t blockIndex)
{
    const auto found = std::find(m_blocks.begin(), m_blocks.end(), blockIndex);
    if (found != m_blocks.end()) {
        m_blocks.erase(found);
        HighlightBlock(blockIndex, false);
    } else {
        m_blocks.push_back(blockIndex);
        HighlightBlock(blockIndex, true);
    }
    FitToSelection();
}

// Neither checks for duplicates nor highlights nor refits the frame. After adding blocks this way,
// call HighlightBlocks and FitToSelection.
void MultiSelectionTransformer::AddBlock(int32_t blockIndex)
{
    m_blocks.push_back(blockIndex);
}

void MultiSelectionTransformer::HighlightBlocks()
{
    for (const int32_t index : m_blocks)
        HighlightBlock(index, true);
}

// Images come before text whatever the order of selection. The result is null for an empty
// selection, or when there are no images and the first block has no runs, so callers must allow
// for that.
PageElement* MultiSelectionTransformer::GetFirstElement() const
{
    if (!m_objects.empty())
        return m_objects.front();
    if (m_blocks.empty())
        return nullptr;
    const std::vector<CPhrase*> runs = GetTextBlock(GetPage(), m_blocks.front()).GetRuns();
    return runs.empty() ? nullptr : runs.front();
}

bool MultiSelectionTransformer::Contains(const PageElement* element)
{
    if (!element)
        return false;
    if (element->GetKind() == kElementPhrase) {
        Page& page = GetPage();
        // The stored numbers index the page's built text blocks, so these must exist before any of
        // them is looked up.
        if (!page.AreTextBlocksBuilt() && m_buildBlocks)
            m_buildBlocks(page);
        const auto* run = static_cast<const CPhrase*>(element);
        return std::any_of(m_blocks.begin(), m_blocks.end(),
                           [&](int32_t index) { return GetTextBlock(page, index).UsesRun(run); });
    }
    if (element->GetKind() == kElementInlineImage || element->GetKind() == kElementRasterImage)
        return std::find(m_objects.begin(), m_objects.end(), element) != m_objects.end();
    return false;
}

std::vector<std::pair<TextIterator, TextIterator>>
MultiSelectionTransformer::GetTextRanges(bool ascending) const
{
    std::vector<std::pair<TextIterator, TextIterator>> ranges;
    for (const int32_t index : m_blocks) {
        const TextIterator start(m_pages, TextIndices{m_pageIndex, index, 0, 0, 0, 0});
        TextIterator end = start;
        // A range runs from the start of its block to wherever NextBlock leads.
        end.NextBlock();
        ranges.emplace_back(start, end);
    }
    // The blocks are stored in the order they were picked, not in page order. Descending order
    // lets a caller remove blocks one after another without shifting the indices of those still to
    // come.
    std::sort(ranges.begin(), ranges.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    return ranges;
}

// The highlights go first, while the lists still say what to unmark. The frame is left as it was.
void MultiSelectionTransformer::Clear()
{
    for (GraphicsObject* object : m_objects)
        HighlightObject(*object, false);
    for (const int32_t index : m_blocks)
        HighlightBlock(index, false);
    m_objects.clear();
    m_blocks.clear();
}

void MultiSelectionTransformer::DeleteSelection()
{
    Document* engine = m_document ? m_document->GetEngineDocument() : nullptr;
    if (!engine || GetCount() == 0)
        return;
    ZelkColontitleMng* colontitles = m_document->GetColontitleMng();
    // Asked before anything is removed, while the first element can still be found. This one
    // answer chooses how the whole deletion is recorded.
    const bool header = colontitles && colontitles->FindByElement(GetFirstElement());
    auto composite = std::make_unique<MultipleAction>();
    Page& page = GetPage();
    for (GraphicsObject* object : m_objects) {
        // Unmarked before removal, so that undo does not bring the image back looking selected.
        HighlightObject(*object, false);
        std::unique_ptr<RollableAction> removal;
        if (colontitles && colontitles->FindByElement(object)) {
            removal = colontitles->CreateDeleteImageAction(*object);
        } else if (PageElementSequence* sequence = page.GetElements().FindContainer(object)) {
            removal = std::make_unique<ImageAction>(m_pageIndex, *sequence, *object);
            removal->Do(engine);
        }
        if (removal)
            composite->Add(std::move(removal));
    }
    // A copy, because the indices are corrected as blocks disappear. For 2, 5, 3: removing 2 turns
    // the rest into 4 and 2; removing 4 leaves the 2 alone, and the last removal takes what was
    // block 3.
    std::vector<int32_t> blocks = m_blocks;
    for (size_t i = 0; i < blocks.size(); ++i) {
        HighlightBlock(blocks[i], false);
        auto removal = std::make_unique<RemoveTextBlocksAction>(
            TextIterator(m_pages, {m_pageIndex, blocks[i], 0, 0, 0, 0}));
        removal->Do(engine);
        composite->Add(std::move(removal));
        for (size_t j = i + 1; j < blocks.size(); ++j)
            if (blocks[j] > blocks[i])
                --blocks[j];
    }
    std::unique_ptr<RollableAction> recorded = std::move(composite);
    // header is true only when colontitles is not null, so the call never goes through a null
    // pointer. When RecordAction returns false, recorded must still hold the group, as it is used
    // again below.
    if (!header || !colontitles->RecordAction(recorded, false)) {
        // Comes after all removals, so the page is updated once for the final content.
        auto update = std::make_unique<UpdatePageAction>(m_pageIndex, m_pages);
        update->Do(engine);
        static_cast<MultipleAction&>(*recorded).Add(std::move(update));
        if (colontitles && colontitles->GetUndoHistory())
            colontitles->GetUndoHistory()->Push(std::move(recorded));
    }
    m_document->SetModifiedFlag(true);
    // The lists are emptied directly, not through Clear, which would try to unmark images and
    // blocks that are already gone.
    m_objects.clear();
    m_blocks.clear();
}

} // namespace Zelk::Gui
