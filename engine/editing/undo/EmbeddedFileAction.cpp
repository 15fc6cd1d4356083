/*
 * Moves a file specification between the action and the attachments manager, the direction set by
 * which constructor was used. Do and Undo are meant to alternate, since each step relies on what
 * the previous one left in m_held.
 */
#include "engine/editing/undo/EmbeddedFileAction.h"

#include "engine/document/navigation/EmbeddedFilesManager.h"
#include "engine/document/navigation/PDFFileSpecification.h"

namespace Zelk {

EmbeddedFileAction::EmbeddedFileAction(EmbeddedFilesManager& manager, const CUString& key,
                                       std::shared_ptr<PDFFileSpecification> specification)
    : RollableAction(true, -1), m_manager(&manager), m_key(key), m_held(std::move(specification))
{
}

EmbeddedFileAction::EmbeddedFileAction(EmbeddedFilesManager& manager, const CUString& key)
    : RollableAction(false, -1), m_manager(&manager), m_key(key)
{
}

void EmbeddedFileAction::Attach()
{
    if (m_held)
        m_manager->Insert(m_key, std::move(m_held));
    // Leaves nothing held however Insert takes its argument, so a second Attach in a row inserts
    // nothing.
    m_held.reset();
}

void EmbeddedFileAction::Detach()
{
    m_held = m_manager->Remove(m_key);
}

void EmbeddedFileAction::Do(Document*)
{
    if (forward)
        Attach();
    else
        Detach();
}

void EmbeddedFileAction::Undo(Document*)
{
    if (forward)
        Detach();
    else
        Attach();
}

} // namespace Zelk
