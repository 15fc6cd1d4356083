#include "engine/editing/undo/PhraseAction.h"

#include "engine/content/text/Phrase.h"
#include "engine/content/text/TextObject.h"
#include "engine/editing/page/PageEditPause.h"

namespace Zelk {

PhraseAction::PhraseAction(TextObject& text, int32_t index)
    : RollableAction(false, -1), m_text(text), m_index(index)
{
}

PhraseAction::~PhraseAction() = default;

void PhraseAction::Do(Document* document)
{
    // The action knows no page: every rendering is held off while the run list changes.
    const PageEditPause pause(document, -1);
    if (forward)
        Insert();
    else
        Remove();
}

void PhraseAction::Undo(Document* document)
{
    const PageEditPause pause(document, -1);
    if (forward)
        Remove();
    else
        Insert();
}

void PhraseAction::Insert()
{
    if (!m_run)
        return;
    // Checked first: the run list would drop a run it refuses.
    if (m_index < 0 || m_index > m_text.Count())
        throw TextObject::Phrases::ZelkListException{m_index};
    m_text.InsertAt(std::move(m_run), m_index);
}

void PhraseAction::Remove()
{
    // At raises for a bad index before anything changes.
    const CPhrase* run = m_text.At(m_index);
    m_run = m_text.RemovePhrase(run);
}

} // namespace Zelk
