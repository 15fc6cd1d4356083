#pragma once

// The frame around the text block being edited. Its top and bottom edges move the block, its left
// and right edges change the block's width, its corners scale the block with its paragraphs and
// words. It has no handles and no matrix of its own: the block's quadrangle is read from the text
// model every time, and the model changes only when the drag ends, as one undoable composite. The
// header/footer variant edits a block of a header or footer, whose page list holds that block's one
// page, and records through the header/footer manager so that every page showing it is redrawn.
#include <memory>

#include "app/view/core/Transformer.h"

namespace Zelk {
class Colontitle;
class MultipleAction;
class PageList;
class RollableAction;
class TextBlock;
} // namespace Zelk

namespace Zelk::Gui {

// Adds to the composite the scaling of a block's contents by the factor: the block's width, then
// per paragraph the paragraph followed by every part of each of its words and the word's trailing
// symbol (the part index one past its parts).
void AddTextBlockScaleActions(MultipleAction& composite, PageList& pages, int32_t pageIndex,
                              int32_t blockIndex, const TextBlock& block, float factor);

class TextBlockTransformer : public Transformer
{
public:
    // What a press took.
    enum Zone : int32_t
    {
        kZoneNone = 0,
        kZoneMove = 1,
        kZoneLeft = 2,
        kZoneRight = 3,
        kZoneTopLeft = 4,
        kZoneTopRight = 5,
        kZoneBottomLeft = 6,
        kZoneBottomRight = 7,
    };
    static constexpr uint32_t kFrameColour = 0x639AE7u;
    // Half the side of a corner square, and how far an edge reaches each way, in client pixels.
    static constexpr float kReach = 5.0f;
    static constexpr float kCornerRadius = 5.0f;

    TextBlockTransformer(App::PDFDocument* document, PageList& pages, int32_t pageIndex, int32_t blockIndex);

    uint32_t GetKind() const override { return App::kTextBlockTransformer; }
    // The cursor of the zone under the point, turned with the view: the move cursor on the top and
    // bottom edges, the left edge's handle cursor on both side edges, the corners' diagonals.
    int32_t HitTest(const Point& point) override;
    int32_t OnMouseDown(const Point& point) override;
    void OnMouseMove(const Point& point) override;
    // Commits the drag of the zone as one composite, performed and recorded; the zone taken
    // nothing records nothing.
    void OnMouseUp(const Point& point, const Rectangle& pageBox) override;
    // Text blocks do not move by the arrow keys (they move the caret).
    void Nudge(int32_t, const Rectangle&) override {}
    // The block's quadrangle (or, while dragged, where the drag takes it) as a rounded frame
    // turned with the block on screen.
    void Draw(Canvas& canvas) override;
    Point GetCenter() const override;
    Rectangle GetBounds() const override;

    // The zone of a page point: corners (only for a block with width and height), then edges,
    // both in client pixels through the device matrix.
    int32_t ClassifyPoint(const Point& point) const;
    // The block's rectangle in page space: q0 bottom-left, q1 top-left, q2 top-right, q3
    // bottom-right for an unturned block.
    Quadrangle GetQuad() const;
    // The quadrangle as the drag would leave it (the block's own while no zone is taken).
    Quadrangle GetDragQuad() const;
    // How large the block becomes, in percent, with the drag point where it is.
    static float ScalePercent(int32_t zone, const Point& dragPoint, const Quadrangle& quad);
    // The block's rectangle in its own frame at the percent, for the zone taken: the opposite edge
    // or corner stays.
    Rectangle ScaleRect(float percent) const;

    int32_t GetZone() const { return m_zone; }
    const Point& GetDragPoint() const { return m_dragPoint; }
    int32_t GetBlockIndex() const { return m_blockIndex; }

protected:
    TextBlock& Block() const;
    // Records the performed composite and flags the document modified.
    virtual void Record(std::unique_ptr<RollableAction> action);

    App::PDFDocument* m_document;
    PageList& m_pages;
    int32_t m_blockIndex;
    Point m_dragPoint{0.0f, 0.0f};
    int32_t m_zone = kZoneNone;
};

class ColontitleTextTransformer final : public TextBlockTransformer
{
public:
    // The pages are the header/footer block's own list (its page 0 holds the text); the display
    // page is the document's page the block is shown and edited on.
    ColontitleTextTransformer(App::PDFDocument* document, PageList& pages, int32_t displayPage,
                              int32_t blockIndex);

    int32_t GetPageIndex() const override { return m_displayPage; }

protected:
    // Through the header/footer manager for the block whose page list this is, so that every page
    // showing it is drawn again now and at each Undo and Redo.
    void Record(std::unique_ptr<RollableAction> action) override;

private:
    int32_t m_displayPage;
};

} // namespace Zelk::Gui
