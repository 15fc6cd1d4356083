/*
 * Moves paragraphs, words, word parts or symbols between two places in the text and takes them
 * back again. Do and Undo of the first three both run Move, which pauses rendering, calls the
 * MoveItems of the concrete class and then swaps the two positions; the swap makes the next call
 * the reverse one, so Do and Undo have to alternate. The symbol move keeps its positions fixed and
 * has a separate loop for each direction.
 */
#include "engine/editing/text/TextMoveActions.h"

#include <utility>

#include "engine/content/text/Phrase.h"
#include "engine/editing/page/PageEditPause.h"
#include "engine/editing/text/TextBlock.h"

namespace Zelk {

// The base class gets the source's page, and the swaps in Move do not change it. Move therefore
// uses that page only while both positions share it.
MoveTextItemsAction::MoveTextItemsAction(const TextIterator& source, const TextIterator& destination,
                                         int32_t count)
    : RollableAction(true, source.GetPageIndex()), m_source(source), m_destination(destination),
      m_count(count)
{
}

void MoveTextItemsAction::Do(Document* document)
{
    Move(document);
}

void MoveTextItemsAction::Undo(Document* document)
{
    Move(document);
}

void MoveTextItemsAction::Move(Document* document)
{
    // The positions may lie on two pages: every rendering is held off then.
    const PageEditPause pause(document,
                              m_source.GetPageIndex() == m_destination.GetPageIndex() ? pageIndex : -1);
    MoveItems();
    // Swapped only after the items have moved: if MoveItems throws, the positions still describe
    // the move that was asked for.
    std::swap(m_source, m_destination);
}

namespace {

// Takes count items out of the source container at one index (the next comes to the same index)
// and inserts each before destination + i.
template <class Container, class Take, class Insert>
void MoveConsecutive(Container& source, int32_t from, Container& destination, int32_t to, int32_t count,
                     Take take, Insert insert)
{
    // With A B C D as source, from 1, count 2, and X Y as destination, to 1, the first pass takes
    // B and gives X B Y; the second finds C at index 1 and gives X B C Y.
    for (int32_t i = 0; i < count; ++i)
        insert(destination, to + i, take(source, from));
}

} // namespace

void MoveParagraphAction::MoveItems()
{
    TextBlock& source = m_source.GetBlock();
    TextBlock& destination = m_destination.GetBlock();
    MoveConsecutive(
        source, m_source.GetParagraphIndex(), destination, m_destination.GetParagraphIndex(), m_count,
        [](TextBlock& block, int32_t index) { return block.TakeParagraph(index); },
        [](TextBlock& block, int32_t index, const Paragraph& item) { block.InsertParagraph(index, item); });
}

void MoveWordAction::MoveItems()
{
    Paragraph& source = m_source.GetParagraph();
    Paragraph& destination = m_destination.GetParagraph();
    MoveConsecutive(
        source, m_source.GetWordIndex(), destination, m_destination.GetWordIndex(), m_count,
        [](Paragraph& paragraph, int32_t index) { return paragraph.TakeWord(index); },
        [](Paragraph& paragraph, int32_t index, const Word& item) { paragraph.InsertWord(index, item); });
}

void MoveWordPartAction::MoveItems()
{
    Word& source = m_source.GetWord();
    Word& destination = m_destination.GetWord();
    MoveConsecutive(
        source, m_source.GetPartIndex(), destination, m_destination.GetPartIndex(), m_count,
        [](Word& word, int32_t index) { return word.TakePart(index); },
        [](Word& word, int32_t index, const WordPart& item) { word.InsertPart(index, item); });
}

MoveSymbolsAction::MoveSymbolsAction(const TextIterator& firstPart, const TextIterator& secondPart,
                                     int32_t firstIndex)
    : RollableAction(true, firstPart.GetPageIndex()), m_first(firstPart), m_second(secondPart),
      m_firstIndex(firstIndex)
{
}

void MoveSymbolsAction::Do(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    WordPart& first = m_first.GetPart();
    WordPart& second = m_second.GetPart();
    // The index stays put because each removal brings the next symbol to it: "abcde" with first
    // index 2 gives up c, d, e in that order. A part no longer than the index gives up nothing.
    while (first.Size() > m_firstIndex)
        second.AppendSymbol(first.RemoveSymbol(m_firstIndex));
}

void MoveSymbolsAction::Undo(Document* document)
{
    const PageEditPause pause(document, pageIndex);
    WordPart& first = m_first.GetPart();
    WordPart& second = m_second.GetPart();
    // Empties the second part from its front, which keeps the order. It counts nothing, so the
    // second part must have been empty before Do.
    while (second.Size() > 0)
        first.AppendSymbol(second.RemoveSymbol(0));
}

} // namespace Zelk
