/*
 * Changes paragraph and word part measures in place and can put them back. Each action finds its
 * paragraph, word or part through its stored iterator at every step, so the iterator must name the
 * same place at Do and at Undo. The indents action swaps values, while the two scale actions save
 * the old ones in Do, which must therefore run before Undo.
 */
#include "engine/editing/text/TextAttributeActions.h"

#include <utility>

#include "engine/content/text/Phrase.h"
#include "engine/editing/page/PageEditPause.h"

namespace Zelk {

ParagraphIndentsAction::ParagraphIndentsAction(const TextIterator& target, float spaceBefore,
                                               float leftIndent, float rightIndent, float firstLineIndent)
    : RollableAction(true, target.GetPageIndex()), m_target(target), m_spaceBefore(spaceBefore),
      m_leftIndent(leftIndent), m_rightIndent(rightIndent), m_firstLineIndent(firstLineIndent)
{
}

void ParagraphIndentsAction::Do(Document* document)
{
    Exchange(document);
}

void ParagraphIndentsAction::Undo(Document* document)
{
    Exchange(document);
}

// After a swap the members hold the values just replaced, so the next call brings them back. Calls
// must alternate between Do and Undo for the paragraph to end up as expected.
void ParagraphIndentsAction::Exchange(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    ParagraphAttributes& attributes = m_target.GetParagraph().GetAttributes();
    std::swap(attributes.spaceBefore, m_spaceBefore);
    std::swap(attributes.leftIndent, m_leftIndent);
    std::swap(attributes.rightIndent, m_rightIndent);
    std::swap(attributes.firstLineIndent, m_firstLineIndent);
}

ParagraphScaleAction::ParagraphScaleAction(const TextIterator& target, float factor)
    : RollableAction(true, target.GetPageIndex()), m_target(target), m_factor(factor)
{
}

void ParagraphScaleAction::Do(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    ParagraphAttributes& attributes = m_target.GetParagraph().GetAttributes();
    // Saved afresh at each Do, before anything is multiplied. Undo writes these values back
    // instead of dividing by the factor, which could leave rounding errors.
    m_saved = attributes;
    attributes.spaceBefore *= m_factor;
    attributes.leftIndent *= m_factor;
    attributes.rightIndent *= m_factor;
    attributes.firstLineIndent *= m_factor;
    // Under rules 1 and 2 the spacing is a length and scales with the text: 14 at a factor of 1.5
    // becomes 21. Under rule 0 it is a multiple of the line height, which grows with the type
    // already, so scaling it would count the factor twice.
    if (attributes.lineSpacingRule == 1 || attributes.lineSpacingRule == 2)
        attributes.lineSpacing *= m_factor;
    attributes.lineRoom *= m_factor;
}

void ParagraphScaleAction::Undo(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    ParagraphAttributes& attributes = m_target.GetParagraph().GetAttributes();
    // The paragraph's place (left, top) belongs to the layout, not to this action.
    attributes.spaceBefore = m_saved.spaceBefore;
    attributes.leftIndent = m_saved.leftIndent;
    attributes.rightIndent = m_saved.rightIndent;
    attributes.firstLineIndent = m_saved.firstLineIndent;
    attributes.lineSpacingRule = m_saved.lineSpacingRule;
    attributes.lineSpacing = m_saved.lineSpacing;
    attributes.lineRoom = m_saved.lineRoom;
}

WordPartScaleAction::WordPartScaleAction(const TextIterator& target, float factor)
    : RollableAction(true, target.GetPageIndex()), m_target(target), m_factor(factor)
{
}

void WordPartScaleAction::Do(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    Word& word = m_target.GetWord();
    // The parts have indices 0 to count less one; the index equal to the count stands for the
    // word's trailing space. In a word of two parts, index 2 is the trailer, for which GetPart is
    // not called.
    const bool trailing = m_target.GetPartIndex() == word.GetPartCount();
    CPhrase& run = trailing ? *word.GetTrailer().GetPhrase() : *m_target.GetPart().GetPhrase();
    // A copy of the whole matrix, taken before scaling, so that Undo restores it exactly.
    m_savedMatrix = run.GetState().ctm;
    // Scaled first, in the run's own space: its origin stays where it is.
    run.GetState().ctm.ScalePercent(m_factor * 100.0f, true);
    if (trailing) {
        WordTrailer& trailer = word.GetTrailer();
        m_savedOffset = trailer.GetOffset();
        m_savedGapAfter = trailer.GetGapAfter();
        trailer.SetOffset(m_savedOffset * m_factor);
        trailer.SetGapAfter(m_savedGapAfter * m_factor);
    } else {
        WordPart& part = m_target.GetPart();
        m_savedOffset = part.GetOffset();
        m_savedGapAfter = part.GetGapAfter();
        part.SetOffset(m_savedOffset * m_factor);
        part.SetGapAfter(m_savedGapAfter * m_factor);
    }
}

void WordPartScaleAction::Undo(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    Word& word = m_target.GetWord();
    // The same test as in Do, so the saved measures return to the trailer or part they came from;
    // the word must have as many parts as it had then.
    if (m_target.GetPartIndex() == word.GetPartCount()) {
        WordTrailer& trailer = word.GetTrailer();
        // Assigned: the run is told that its matrix changed.
        trailer.GetPhrase()->GetState().ctm = m_savedMatrix;
        trailer.SetOffset(m_savedOffset);
        trailer.SetGapAfter(m_savedGapAfter);
    } else {
        WordPart& part = m_target.GetPart();
        part.GetPhrase()->GetState().ctm = m_savedMatrix;
        part.SetOffset(m_savedOffset);
        part.SetGapAfter(m_savedGapAfter);
    }
}

} // namespace Zelk
