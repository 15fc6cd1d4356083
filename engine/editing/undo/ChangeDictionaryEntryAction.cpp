/*
 * Swaps a held value with a dictionary entry, so Do and Undo must alternate for each to have its
 * meaning.
 */
#include "engine/editing/undo/ChangeDictionaryEntryAction.h"

#include "engine/objects/syntax/PDF_Objects.h"

namespace Zelk {

ChangeDictionaryEntryAction::ChangeDictionaryEntryAction(std::shared_ptr<PDFObjectDictionary> dictionary,
                                                         const CAString& key,
                                                         std::unique_ptr<PDFObject> value)
    : RollableAction(true, -1), m_dictionary(std::move(dictionary)), m_key(key), m_value(std::move(value))
{
}

// Defined here because destroying m_value needs the complete PDFObject, which the header only
// declares.
ChangeDictionaryEntryAction::~ChangeDictionaryEntryAction() = default;

void ChangeDictionaryEntryAction::Do(Document*)
{
    Exchange();
}

void ChangeDictionaryEntryAction::Undo(Document*)
{
    Exchange();
}

void ChangeDictionaryEntryAction::Exchange()
{
    if (!m_dictionary)
        return;
    // Detached before Set, so the old value passes to the action: with 5 stored and 7 held, 7 is
    // stored and 5 held afterwards.
    std::unique_ptr<PDFObject> current = m_dictionary->Detach(m_key.GetData());
    if (m_value)
        m_dictionary->Set(m_key, std::move(m_value));
    m_value = std::move(current);
}

} // namespace Zelk
