#include "engine/editing/document/DocumentEditing.h"

#include "engine/document/document/Zelk_Document.h"
#include "engine/editing/headers/ZelkColontitleMng.h"

namespace Zelk {

DocumentEditing::DocumentEditing(Document& document) : m_document(&document), m_caret(&document)
{
    // Typing and deleting at the caret are recorded with every other edit.
    m_caret.SetUndoHistory(&m_history);
    // A save rewrites and unloads pages that recorded actions point into: no edit is undone across
    // it, whether it succeeded or not.
    document.SetUndoHistoryClearer([this] { m_history.Clear(); });
    // Pages inserted, removed or moved invalidate the caret's positions and marks. A running
    // search appends to the marked results and walks the text: it stops first.
    document.SetCaretClearer([this] {
        m_caret.StopSearch();
        m_caret.ClearMarks();
        m_caret.Reset();
    });
    // Header and footer edits are recorded here too.
    if (auto* headers = dynamic_cast<ZelkColontitleMng*>(document.GetColontitleManager()))
        headers->SetUndoHistory(&m_history);
}

DocumentEditing::~DocumentEditing()
{
    m_document->SetUndoHistoryClearer(nullptr);
    m_document->SetCaretClearer(nullptr);
    if (auto* headers = dynamic_cast<ZelkColontitleMng*>(m_document->GetColontitleManager()))
        headers->SetUndoHistory(nullptr);
}

} // namespace Zelk
