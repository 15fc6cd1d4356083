#pragma once

// The undoable insertion and removal of one paragraph, word, word part or symbol of a page's text
// blocks. forward chooses the direction: true, Do inserts and Undo removes; false, the other way
// round. While its thing is out of the structure an action keeps exactly what it needs to make it
// again (the word and part actions a SavedRunState, the word action also a synthetic space it
// keeps alive) and drops that again when it makes it. A removed paragraph, word or part takes its
// contents with it: recorders empty it first with the move actions. None lays the block out;
// the composite that uses them ends with an UpdateTextBlockAction. With a document, each step
// holds the document's rendering off the page meanwhile.
#include <cstdint>
#include <memory>

#include "engine/editing/text/Paragraph.h"
#include "engine/editing/text/SavedRunState.h"
#include "engine/editing/text/TextActionPage.h"

namespace Zelk {

class CPhrase;
class GraphicsState;
class CText_Params;
class TextObject;
class WordPart;
class WordTrailer;

// Inserts an empty paragraph with the stored attributes before the target's paragraph index, or
// stores the attributes of the paragraph there and destroys it with its words.
class ParagraphAction : public TwoWayTextAction
{
public:
    // Inserts a paragraph with the model's attributes.
    ParagraphAction(const Paragraph& model, const TextIterator& target);
    // Removes the target's paragraph.
    explicit ParagraphAction(const TextIterator& target);

    const ParagraphAttributes& GetAttributes() const { return m_attributes; }

private:
    void Insert() override;
    void Remove() override;

    TextIterator m_target;
    ParagraphAttributes m_attributes;
};

// Inserts or removes the word at the target's word index. A word is inserted without parts: its
// trailing space is the synthetic run it kept alive, or a new space run made like the saved one.
// Removing a word whose space is the page's deletes that run from its text object.
class WordAction : public TwoWayTextAction
{
public:
    // Removes the target's word.
    explicit WordAction(const TextIterator& target);
    // Inserts a word whose space is made like the model's run, right at the model's run index.
    WordAction(const TextIterator& target, const WordPart& model);
    // Inserts a word whose space is made like the trailer's run, at its index
    // (WordTrailer::GetPhraseIndex).
    WordAction(const TextIterator& target, const WordTrailer& model);
    // Inserts a word whose space is a new run of the states, the first run of the text object.
    WordAction(const TextIterator& target, TextObject& textObject, const CText_Params& textState,
               const GraphicsState& graphicsState, float offset);
    ~WordAction() override;

    const SavedRunState& GetSaved() const { return m_saved; }
    const std::shared_ptr<CPhrase>& GetTrailingOwner() const { return m_owner; }
    CPhrase* GetTrailingHost() const { return m_host; }

private:
    void Insert() override;
    void Remove() override;

    TextIterator m_target;
    SavedRunState m_saved;
    std::shared_ptr<CPhrase> m_owner;
    CPhrase* m_host = nullptr;
    // A word made like a model: its space, when the font draws none, still takes the room of the
    // model's word space (0: none known).
    bool m_madeLikeModel = false;
    float m_modelRoom = 0.0f;
    // Whether the removed word ended its line (TextStructureActions keep it for undo).
    bool m_endsLine = false;
};

// Inserts an empty part (a new run without symbols, made like the saved one) before the target's
// part index, or removes the part there and deletes its run with any symbols it still has.
class WordPartAction : public TwoWayTextAction
{
public:
    // Removes the target's part.
    explicit WordPartAction(const TextIterator& target);
    // Inserts a part whose run is made like the model's and goes right after it.
    WordPartAction(const TextIterator& target, const WordPart& model);
    // Inserts a part whose run is made of the states at the run index of the text object.
    WordPartAction(const TextIterator& target, TextObject& textObject, int32_t runIndex,
                   const CText_Params& textState, const GraphicsState& graphicsState, float offset);
    ~WordPartAction() override;

    const SavedRunState& GetSaved() const { return m_saved; }

private:
    void Insert() override;
    void Remove() override;

    TextIterator m_target;
    SavedRunState m_saved;
};

// Inserts the character into the target's part at the target's symbol index, or removes the
// symbol there and keeps its character. The target is always inside a part.
class SymbolAction : public TwoWayTextAction
{
public:
    SymbolAction(const TextIterator& target, char16_t character);
    // Removes the target's symbol.
    explicit SymbolAction(const TextIterator& target);

    char16_t GetCharacter() const { return m_character; }

private:
    void Insert() override;
    void Remove() override;

    TextIterator m_target;
    char16_t m_character = 0;
};

} // namespace Zelk
