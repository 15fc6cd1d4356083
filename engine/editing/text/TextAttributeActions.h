#pragma once

// The undoable changes of a paragraph's indents and of the scale of a paragraph or a word part, as
// the view's text-block scaling records them beside the block's own. None lays the block out.
// With a document, each step holds the document's rendering off the page meanwhile.
#include "engine/editing/text/Paragraph.h"
#include "engine/editing/text/TextIterator.h"
#include "engine/editing/undo/RollableAction.h"
#include "engine/objects/geometry/Matrix.h"

namespace Zelk {

// Exchanges the target paragraph's space before, left, right and first-line indents with the four
// values it holds: one routine for Do and Undo.
class ParagraphIndentsAction final : public RollableAction
{
public:
    ParagraphIndentsAction(const TextIterator& target, float spaceBefore, float leftIndent, float rightIndent,
                           float firstLineIndent);

    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    void Exchange(Document* document);

    TextIterator m_target;
    float m_spaceBefore;
    float m_leftIndent;
    float m_rightIndent;
    float m_firstLineIndent;
};

// Do multiplies the target paragraph's space before and indents by the factor, and its line
// spacing too when that is a distance (rule 1; a factor of the line height stays); Undo writes the
// saved values back.
class ParagraphScaleAction final : public RollableAction
{
public:
    ParagraphScaleAction(const TextIterator& target, float factor);

    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    TextIterator m_target;
    float m_factor;
    ParagraphAttributes m_saved;
};

// Do scales the run of the target part (of the word's trailing space when the part index is the
// word's part count) about its origin by the factor, and multiplies the part's (or the trailing
// space's) offset and gap after by it; Undo gives the run its saved matrix and the saved measures.
class WordPartScaleAction final : public RollableAction
{
public:
    WordPartScaleAction(const TextIterator& target, float factor);

    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    TextIterator m_target;
    float m_factor;
    Matrix m_savedMatrix;
    float m_savedOffset = 0.0f;
    float m_savedGapAfter = 0.0f;
};

} // namespace Zelk
