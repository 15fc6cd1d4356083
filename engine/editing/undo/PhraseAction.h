#pragma once

// PhraseAction: the undoable removal of one text run from its text object, as removing a text
// block records it for each of its runs. While the run is out of the text object the action owns
// it; putting it back hands it to the text object again, so that it is deleted exactly once
// whichever state the action ends in. The text object is borrowed and must outlive the action.
#include <cstdint>
#include <memory>

#include "engine/editing/undo/RollableAction.h"

namespace Zelk {

class CPhrase;
class TextObject;

class PhraseAction : public RollableAction
{
public:
    // Names the run at the index; the recorder calls Do at once, which takes it out. No page.
    PhraseAction(TextObject& text, int32_t index);
    // Deletes the run while the action holds it.
    ~PhraseAction() override;

    // Do takes the run out, Undo puts it back. With a document, its rendering is held off
    // meanwhile.
    void Do(Document* document) override;
    void Undo(Document* document) override;

    // Puts the held run back at the index (the count appends) and holds nothing; nothing when no
    // run is held. An index outside the run list raises its ZelkListException, the run kept.
    virtual void Insert();
    // Takes the run at the index out and holds it. An index outside the run list raises its
    // ZelkListException; the action then holds nothing.
    virtual void Remove();

    // The run while it is out of its text object; null while it is in.
    const CPhrase* GetHeldPhrase() const { return m_run.get(); }
    int32_t GetIndex() const { return m_index; }

private:
    TextObject& m_text;
    std::unique_ptr<CPhrase> m_run;
    int32_t m_index;
};

} // namespace Zelk
