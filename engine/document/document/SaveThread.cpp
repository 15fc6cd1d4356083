#include "engine/document/document/SaveThread.h"

#include "engine/document/document/Zelk_Document.h"
#include "engine/objects/base/ManualResetEvent.h"
#include "engine/objects/file/SaveProgress.h"

namespace Zelk {

SaveThread::~SaveThread()
{
    // Run uses the members below, which are gone by the time the base waits.
    Stop();
}

bool SaveThread::Start(Document* document, const CUString& path, ManualResetEvent* event,
                       const DocumentInfoDefaults& defaults)
{
    if (!document || !event || IsRunning())
        return false;
    m_document = document;
    m_path = path;
    m_event = event;
    m_defaults = defaults;
    return Thread::Start();
}

uint32_t SaveThread::Run()
{
    SaveProgress& progress = SaveProgress::Instance();
    // A thread stopped before its event came still ends as a stopped save: the document empties
    // its undo history and the dialog sees the percentage of the end.
    m_event->Wait(GetStopFlag());
    progress.SetStopFlag(GetStopFlag());
    progress.SetPercentage(SaveProgress::kPercentageStart);
    // However the save ends, the dialog sees the end and the record forgets this thread's flag.
    struct Finish
    {
        SaveThread& thread;
        ~Finish()
        {
            SaveProgress::Instance().SetPercentage(SaveProgress::kPercentageFinished);
            SaveProgress::Instance().SetStopFlag(nullptr);
            thread.m_document = nullptr;
            thread.m_path = CUString();
        }
    } finish{*this};
    return static_cast<uint32_t>(m_document->Save(m_path, m_defaults));
}

} // namespace Zelk
