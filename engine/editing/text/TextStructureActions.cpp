/*
 * Inserts and removes paragraphs, space words, word parts and single characters as undoable steps.
 * In each action Insert and Remove are opposites: Remove records what Insert needs to build the
 * item again at the same target. A constructor given a model, a text state or a character prepares
 * an insertion; one given just the target prepares a removal, and its record is filled when Remove
 * runs. Words and parts also keep the text object's run list in step with the block structure.
 */
#include "engine/editing/text/TextStructureActions.h"

#include <algorithm>

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/editing/text/TextBlock.h"

namespace Zelk {

namespace {

// The run's index in its text object; the run list's ZelkListException when it is in none, so that
// a removal changes nothing before it fails.
int32_t IndexInTextObject(const CPhrase& run)
{
    // A run without a text object is treated like one its text object does not list: both give a
    // negative index and throw.
    const TextObject* text = run.GetTextObject();
    const int32_t index = text ? text->IndexOfPhrase(&run) : -1;
    if (index < 0)
        throw TextObject::Phrases::ZelkListException{index};
    return index;
}

// An index equal to the count is allowed and means appending: with 3 items, 0 to 3 pass. The
// caller names the exception type, so the error is the container's own.
template <class Exception> void CheckInsertIndex(int32_t index, int32_t count)
{
    if (index < 0 || index > count)
        throw Exception{index};
}

} // namespace

// ---- ParagraphAction ----

ParagraphAction::ParagraphAction(const Paragraph& model, const TextIterator& target)
    : TwoWayTextAction(true, target.GetPageIndex()), m_target(target), m_attributes(model.GetAttributes())
{
}

ParagraphAction::ParagraphAction(const TextIterator& target)
    : TwoWayTextAction(false, target.GetPageIndex()), m_target(target)
{
}

void ParagraphAction::Insert()
{
    m_target.GetBlock().InsertParagraph(m_target.GetParagraphIndex(), Paragraph(m_attributes));
}

// The attributes alone are kept; words still in the paragraph are not saved here.
void ParagraphAction::Remove()
{
    m_attributes = m_target.GetBlock().TakeParagraph(m_target.GetParagraphIndex()).GetAttributes();
}

// ---- WordAction ----

WordAction::WordAction(const TextIterator& target)
    : TwoWayTextAction(false, target.GetPageIndex()), m_target(target)
{
}

WordAction::WordAction(const TextIterator& target, const WordPart& model)
    : TwoWayTextAction(true, target.GetPageIndex()), m_target(target), m_madeLikeModel(true)
{
    m_saved.Save(*model.GetPhrase(), model.GetPhraseIndex(), model.GetOffset(), 0.0f);
}

// The model's room is its width plus the gap after it, say 3 + 0.5 = 3.5. Insert falls back on it
// when the new space turns out to have no width.
WordAction::WordAction(const TextIterator& target, const WordTrailer& model)
    : TwoWayTextAction(true, target.GetPageIndex()), m_target(target), m_madeLikeModel(true),
      m_modelRoom(model.GetSize().width + model.GetGapAfter())
{
    m_saved.Save(*model.GetPhrase(), model.GetPhraseIndex(), model.GetOffset(), 0.0f);
}

WordAction::WordAction(const TextIterator& target, TextObject& textObject, const CText_Params& textState,
                       const GraphicsState& graphicsState, float offset)
    : TwoWayTextAction(true, target.GetPageIndex()), m_target(target), m_madeLikeModel(true)
{
    m_saved.Save(&textObject, 0, textState, graphicsState, offset, 0.0f);
}

WordAction::~WordAction() = default;

// Puts back the synthetic space an earlier Remove kept, or else makes a new space run in the text
// object. The record is cleared only once the paragraph has the word, and the next Remove fills it
// again.
void WordAction::Insert()
{
    Paragraph& paragraph = m_target.GetParagraph();
    const int32_t index = m_target.GetWordIndex();
    // Before a space run is made that the paragraph would then refuse.
    CheckInsertIndex<Paragraph::ZelkListException>(index, paragraph.GetWordCount());
    WordTrailer trailer;
    if (m_owner) {
        trailer.Init(m_host, m_saved.offset, m_owner);
    } else {
        CPhrase& space = m_saved.InsertNewRun();
        space.InsertSymbol(0x20, 0);
        space.UpdateSymbolMetrics();
        trailer.InitSimple(&space, m_saved.offset);
    }
    float gapAfter = m_saved.gapAfter;
    // A new space of a font without a space glyph takes no width: the text after it moves by the
    // model's word space (its width and the gap after it), else by the run's.
    constexpr float kNoWidth = 0.01f;
    // Taking the larger value rather than adding keeps repeated redo stable: with a room of 3.5
    // the first insertion sets the gap to 3.5, Remove saves 3.5, and the next insertion again
    // arrives at 3.5.
    if (m_madeLikeModel && !m_owner && trailer.GetSize().width < kNoWidth)
        gapAfter =
            std::max(gapAfter, m_modelRoom > kNoWidth ? m_modelRoom : trailer.GetPhrase()->GetWordSpace());
    trailer.SetGapAfter(gapAfter);
    trailer.SetEndsLine(m_endsLine);
    paragraph.InsertWord(index, Word(std::move(trailer)));
    m_saved.Clear();
    m_owner.reset();
    m_host = nullptr;
}

// Saves the trailer and not any parts of the word, so it fits words that consist of a space alone.
void WordAction::Remove()
{
    Paragraph& paragraph = m_target.GetParagraph();
    const Word& word = m_target.GetWord();
    const WordTrailer& trailer = word.GetTrailer();
    m_endsLine = trailer.EndsLine();
    if (trailer.HasOwner()) {
        // The synthetic space is in no run list: the action keeps it alive until it is put back.
        m_saved.Clear();
        m_saved.offset = trailer.GetOffset();
        m_saved.gapAfter = trailer.GetGapAfter();
        m_owner = trailer.GetOwner();
        m_host = trailer.GetHost();
    } else {
        CPhrase& space = *trailer.GetPhrase();
        const int32_t index = IndexInTextObject(space);
        // The run's state has to be saved while the run still exists; the deletion below ends
        // that.
        m_saved.Save(space, index, trailer.GetOffset(), trailer.GetGapAfter());
        m_owner.reset();
        m_host = nullptr;
        space.GetTextObject()->DeletePhraseAt(index);
    }
    // Comes last because the trailer read above belongs to this word.
    paragraph.TakeWord(m_target.GetWordIndex());
}

// ---- WordPartAction ----

WordPartAction::WordPartAction(const TextIterator& target)
    : TwoWayTextAction(false, target.GetPageIndex()), m_target(target)
{
}

WordPartAction::WordPartAction(const TextIterator& target, const WordPart& model)
    : TwoWayTextAction(true, target.GetPageIndex()), m_target(target)
{
    // One past the model's index, so that the new run follows the model's: a model at index 4
    // gives 5.
    m_saved.Save(*model.GetPhrase(), model.GetPhraseIndex() + 1, model.GetOffset(), 0.0f);
}

WordPartAction::WordPartAction(const TextIterator& target, TextObject& textObject, int32_t runIndex,
                               const CText_Params& textState, const GraphicsState& graphicsState,
                               float offset)
    : TwoWayTextAction(true, target.GetPageIndex()), m_target(target)
{
    m_saved.Save(&textObject, runIndex, textState, graphicsState, offset, 0.0f);
}

WordPartAction::~WordPartAction() = default;

void WordPartAction::Insert()
{
    Word& word = m_target.GetWord();
    const int32_t index = m_target.GetPartIndex();
    // Checked before the run is made, so that a bad part index leaves no stray run in the text
    // object.
    CheckInsertIndex<Word::ZelkListException>(index, word.GetPartCount());
    CPhrase& run = m_saved.InsertNewRun();
    WordPart part(m_saved.offset, &run);
    part.SetGapAfter(m_saved.gapAfter);
    word.InsertPart(index, part);
    m_saved.Clear();
}

void WordPartAction::Remove()
{
    Word& word = m_target.GetWord();
    const WordPart& part = m_target.GetPart();
    CPhrase& run = *part.GetPhrase();
    const int32_t index = IndexInTextObject(run);
    // Offset and gap are read before TakePart, since the part is a reference into the word. The
    // run itself belongs to the text object and stays valid until it is deleted there.
    m_saved.Save(run, index, part.GetOffset(), part.GetGapAfter());
    word.TakePart(m_target.GetPartIndex());
    // Whatever symbols the run still has go with it.
    run.GetTextObject()->DeletePhraseAt(index);
}

// ---- SymbolAction ----

SymbolAction::SymbolAction(const TextIterator& target, char16_t character)
    : TwoWayTextAction(true, target.GetPageIndex()), m_target(target), m_character(character)
{
}

SymbolAction::SymbolAction(const TextIterator& target)
    : TwoWayTextAction(false, target.GetPageIndex()), m_target(target)
{
}

void SymbolAction::Insert()
{
    m_target.GetPart().InsertCharAt(m_character, m_target.GetSymbolIndex());
}

void SymbolAction::Remove()
{
    WordPart& part = m_target.GetPart();
    const int32_t index = m_target.GetSymbolIndex();
    // Read before the deletion, which ends the symbol, and stored in the action only after the
    // deletion has succeeded. The character is all that is kept: Insert makes a new symbol from
    // it.
    const char16_t character = part.GetSymbolRef(index).GetChar();
    part.DeleteSymbol(index);
    m_character = character;
}

} // namespace Zelk
