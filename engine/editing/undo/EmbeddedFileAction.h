#pragma once

// EmbeddedFileAction: attaching a file to the document, or detaching one, as an undoable edit.
// While the file is out of the document's attachments the action holds its specification
// (shared). Neither direction touches the file's objects: the change reaches the file when the
// next save writes the attachments' name tree anew.
#include <memory>

#include "engine/editing/undo/RollableAction.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class EmbeddedFilesManager;
class PDFFileSpecification;

class EmbeddedFileAction : public RollableAction
{
public:
    // Attaches the specification under the key on Do. The action acts on the attachments it is
    // given here (the document's, which outlive the history's actions).
    EmbeddedFileAction(EmbeddedFilesManager& manager, const CUString& key,
                       std::shared_ptr<PDFFileSpecification> specification);
    // Detaches the key's file on Do.
    EmbeddedFileAction(EmbeddedFilesManager& manager, const CUString& key);

    // Attach: the held specification goes into the map under the key and is released. Detach:
    // the key's specification leaves the map and is held. Undo does the opposite.
    void Do(Document* document) override;
    void Undo(Document* document) override;
    // No page to show, at point (0, 0).
    ActionLocation GetLocationAfterUndo() const override { return {-1, Point{0.0f, 0.0f}}; }
    ActionLocation GetLocationAfterRedo() const override { return {-1, Point{0.0f, 0.0f}}; }

    const CUString& GetKey() const { return m_key; }
    // The specification held while the file is out of the map; null while it is in.
    const std::shared_ptr<PDFFileSpecification>& GetHeld() const { return m_held; }

private:
    void Attach();
    void Detach();

    EmbeddedFilesManager* m_manager;
    CUString m_key;
    std::shared_ptr<PDFFileSpecification> m_held;
};

} // namespace Zelk
