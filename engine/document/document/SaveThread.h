#pragma once
// SaveThread: runs one save of a document at a time in the background, for the GUI's progress
// dialog. It waits for the dialog's event, lends the process-wide SaveProgress its stop flag for
// the save, and always leaves the percentage at 101 when the save ends; the exit code is the
// result of Document::Save. The document, the event and the progress record are borrowed.
#include <cstdint>

#include "engine/document/structure/PDF_File_Info.h"
#include "engine/objects/base/Thread.h"
#include "engine/objects/base/UString.h"

namespace Zelk {

class Document;
class ManualResetEvent;

class SaveThread : public Thread
{
public:
    SaveThread() = default;
    // Asks a save still running to stop and waits for it to end.
    ~SaveThread() override;

    // Starts saving the document to the path once the event is set. False for a null document
    // or a null event, or while a save runs.
    bool Start(Document* document, const CUString& path, ManualResetEvent* event,
               const DocumentInfoDefaults& defaults);
    // The save; a stop requested before the event was set gives a stopped save.
    uint32_t Run() override;

private:
    Document* m_document = nullptr;
    CUString m_path;
    ManualResetEvent* m_event = nullptr;
    DocumentInfoDefaults m_defaults;
};

} // namespace Zelk
