#pragma once

// DocumentEditing: what the editor keeps for one open Document, its undo history and its caret,
// for the document's whole life. The document model cannot hold them itself (it lies below the
// editing layer), so this record does, and hooks them into the document: every save empties the
// history, and every page-list edit detaches the caret. The owner of the document makes one
// record per document and destroys it before the document; the record borrows the document.
#include "engine/editing/caret/Caret.h"
#include "engine/editing/undo/UndoHistory.h"

namespace Zelk {

class Document;

class DocumentEditing
{
public:
    // Installs the document's history and caret clearers, and lends the history to the document's
    // header/footer manager (set before).
    explicit DocumentEditing(Document& document);
    // Removes the clearers before the history and the caret go.
    ~DocumentEditing();
    DocumentEditing(const DocumentEditing&) = delete;
    DocumentEditing& operator=(const DocumentEditing&) = delete;

    Document& GetDocument() const { return *m_document; }
    UndoHistory& GetUndoHistory() { return m_history; }
    CCaret& GetCaret() { return m_caret; }

private:
    Document* m_document;
    UndoHistory m_history;
    CCaret m_caret;
};

} // namespace Zelk
