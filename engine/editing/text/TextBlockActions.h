#pragma once

// The undoable changes of a page's text blocks themselves: inserting and removing an empty block,
// laying a block out again, and moving, turning, widening and scaling it. The geometry actions
// change the block's fields only; its runs move when the block is laid out again, which the
// recorder arranges by framing its changes with UpdateTextBlockAction (forward true) first and
// UpdateTextBlockActionInv (or an UpdateTextBlockAction with forward false) last in the same
// composite. ChangeTextBlockRotate turns the runs itself. With a document, each step holds the
// document's rendering off the block's page meanwhile. The page list is borrowed.
#include <cstdint>
#include <vector>

#include "engine/editing/text/TextActionPage.h"
#include "engine/editing/text/TextIterator.h"
#include "engine/editing/undo/RollableAction.h"
#include "engine/objects/geometry/Matrix.h"
#include "engine/objects/geometry/Point.h"

namespace Zelk {

class TextBlock;

// Inserts an empty block (no paragraphs, height 0) before the target's block index, or removes the
// block there with its paragraphs, keeping its left, top, width, angle and mirroring (not its
// height or paragraphs).
class TextBlockAction final : public TwoWayTextAction
{
public:
    // Inserts a block of the origin (left, top), width, angle and mirroring.
    TextBlockAction(const TextIterator& target, const Point& origin, float width, float angle, bool mirrored);
    // Removes the target's block.
    explicit TextBlockAction(const TextIterator& target);

private:
    void Insert() override;
    void Remove() override;

    TextIterator m_target;
    float m_left = 0.0f;
    float m_top = 0.0f;
    float m_width = 0.0f;
    float m_angle = 0.0f;
    bool m_mirrored = false;
};

// Lays the target block out again: Do only when forward is false, Undo always. A layout places
// every run of the block, stores the block's centre in page space, and marks the page modified and
// due for drawing. Both locations are the page and that centre.
class UpdateTextBlockAction : public RollableAction
{
public:
    UpdateTextBlockAction(bool forward, const TextIterator& target);

    void Do(Document* document) override;
    void Undo(Document* document) override;
    ActionLocation GetLocationAfterUndo() const override { return {pageIndex, m_centre}; }
    ActionLocation GetLocationAfterRedo() const override { return {pageIndex, m_centre}; }

    // (0, 0) before the first layout.
    const Point& GetCentre() const { return m_centre; }

protected:
    void Layout(Document* document);

private:
    TextIterator m_target;
    Point m_centre{0.0f, 0.0f};
};

// Lays the target block out on Do always and on Undo never (constructed forward): the last action
// of a composite, acting last on redo.
class UpdateTextBlockActionInv final : public UpdateTextBlockAction
{
public:
    explicit UpdateTextBlockActionInv(const TextIterator& target) : UpdateTextBlockAction(true, target) {}

    void Do(Document* document) override;
    void Undo(Document* document) override;
};

// Sets the block's left and top; Undo sets the ones it found.
class MoveTextBlockAction final : public RollableAction
{
public:
    MoveTextBlockAction(PageList& pages, int32_t pageIndex, int32_t blockIndex, const Point& newOrigin);

    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    TextIterator m_block;
    Point m_newOrigin;
    Point m_oldOrigin{0.0f, 0.0f};
};

// Turns the block and every run of it to the new angle (degrees); Undo turns the block back to the
// angle it found and gives every run back the matrix it had, exactly: turning back by the
// difference would leave rounding in the runs' matrices that changes how they are drawn. The page
// is marked modified and due for drawing, as it may be recorded alone.
class ChangeTextBlockRotate final : public RollableAction
{
public:
    ChangeTextBlockRotate(PageList& pages, int32_t blockIndex, float newAngle, int32_t pageIndex);

    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    TextIterator m_block;
    float m_newAngle;
    float m_oldAngle = 0.0f;
    // The block's corner before the last Do: turning about the centre moves it, and turning back
    // would give it back only to a rounding.
    Point m_oldOrigin;
    // The matrices of the block's runs (of every part, then the trailing space, word by word)
    // before the last Do.
    std::vector<Matrix> m_oldMatrices;
};

// Sets the block's width; Undo sets the one it found.
class ChangeTextBlockWidth final : public RollableAction
{
public:
    ChangeTextBlockWidth(PageList& pages, int32_t pageIndex, int32_t blockIndex, float newWidth);

    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    TextIterator m_block;
    float m_newWidth;
    float m_oldWidth = 0.0f;
};

// Multiplies the block's width by the factor; Undo sets the width it found. Nothing else of the
// block changes: the recorder scales its paragraphs and parts with their own actions.
class TextBlockScaleAction final : public RollableAction
{
public:
    TextBlockScaleAction(const TextIterator& target, float factor);

    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    TextIterator m_target;
    float m_factor;
    float m_oldWidth = 0.0f;
};

} // namespace Zelk
