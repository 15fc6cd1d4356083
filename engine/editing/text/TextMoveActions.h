#pragma once

// The undoable moves inside a page's text blocks. The paragraph, word and part moves take count
// consecutive items from the source index and insert them before destination index + i, then
// exchange the two positions they hold, so that one routine serves as both Do and Undo: the next
// call moves the items back. The symbol move takes the symbols of one part from an index on to the
// end of another part, and back. None lays the block out. With a document, each step holds the
// document's rendering off the page of the (first) position meanwhile.
#include <cstdint>

#include "engine/editing/text/TextIterator.h"
#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class MoveTextItemsAction : public RollableAction
{
public:
    void Do(Document* document) override;
    void Undo(Document* document) override;

    const TextIterator& GetSource() const { return m_source; }
    const TextIterator& GetDestination() const { return m_destination; }
    int32_t GetCount() const { return m_count; }

protected:
    MoveTextItemsAction(const TextIterator& source, const TextIterator& destination, int32_t count);
    // Moves the items from the source to the destination; the positions are exchanged afterwards.
    virtual void MoveItems() = 0;

    TextIterator m_source;
    TextIterator m_destination;
    int32_t m_count;

private:
    void Move(Document* document);
};

// Paragraphs between text blocks (or inside one).
class MoveParagraphAction final : public MoveTextItemsAction
{
public:
    MoveParagraphAction(const TextIterator& source, const TextIterator& destination, int32_t count)
        : MoveTextItemsAction(source, destination, count)
    {
    }

private:
    void MoveItems() override;
};

// Words between paragraphs (or inside one).
class MoveWordAction final : public MoveTextItemsAction
{
public:
    MoveWordAction(const TextIterator& source, const TextIterator& destination, int32_t count)
        : MoveTextItemsAction(source, destination, count)
    {
    }

private:
    void MoveItems() override;
};

// Word parts between words (or inside one).
class MoveWordPartAction final : public MoveTextItemsAction
{
public:
    MoveWordPartAction(const TextIterator& source, const TextIterator& destination, int32_t count)
        : MoveTextItemsAction(source, destination, count)
    {
    }

private:
    void MoveItems() override;
};

// Do moves the symbols of the first part from the first index on, in order, to the end of the
// second part (and of its run); Undo moves every symbol of the second part back to the end of the
// first. The second part is meant to be a new empty part of the same composite.
class MoveSymbolsAction final : public RollableAction
{
public:
    MoveSymbolsAction(const TextIterator& firstPart, const TextIterator& secondPart, int32_t firstIndex);

    void Do(Document* document) override;
    void Undo(Document* document) override;

private:
    TextIterator m_first;
    TextIterator m_second;
    int32_t m_firstIndex;
};

} // namespace Zelk
