#include "app/operations/core/RecognizeSession.h"

#include <algorithm>

#include "engine/content/images/Image.h"
#include "engine/content/recognition/RecognitionJob.h"
#include "engine/objects/base/Thread.h"
#include "engine/objects/base/UString.h"

namespace Zelk::App {

// The worker: waits for the start event, recognises the picture and posts the text, unless it was
// stopped. It borrows the event and the progress from the session, which joins it before they go.
class CRecognize_Thread final : public Thread
{
public:
    CRecognize_Thread(ManualResetEvent& start, std::shared_ptr<RecognizeLink> link,
                      std::shared_ptr<Image> picture, const Recognizer& recognize,
                      std::atomic<int32_t>& progress)
        : m_start(start), m_link(std::move(link)), m_picture(std::move(picture)), m_recognize(recognize),
          m_progress(progress)
    {
    }
    ~CRecognize_Thread() override { Stop(); }

    uint32_t Run() override
    {
        // Nothing is reported before the dialog exists.
        if (!m_start.Wait(GetStopFlag()))
            return 0;
        if (!m_picture)
            return 0;
        const std::string text = m_recognize(*m_picture, *GetStopFlag(), m_progress);
        if (!IsStopRequested())
            m_link->Post(CUString::FromUtf8(text).Str());
        return 1;
    }

private:
    ManualResetEvent& m_start;
    std::shared_ptr<RecognizeLink> m_link;
    std::shared_ptr<Image> m_picture;
    Recognizer m_recognize;
    std::atomic<int32_t>& m_progress;
};

std::string RecognizeWithTesseract(Image& picture, const std::atomic<bool>& stop,
                                   std::atomic<int32_t>& progress)
{
    // A job that is not ready has logged its problem; it recognises nothing.
    RecognitionJob job;
    job.SetPicture(picture);
    return job.Recognize(stop, progress).Str();
}

void RecognizeLink::Post(std::u16string text)
{
    std::lock_guard lock(m_mutex);
    if (!m_connected)
        return;
    m_text = std::move(text);
    if (m_notify)
        m_notify();
}

std::optional<std::u16string> RecognizeLink::Take()
{
    std::lock_guard lock(m_mutex);
    std::optional<std::u16string> text = std::move(m_text);
    m_text.reset();
    return text;
}

void RecognizeLink::Drop()
{
    std::lock_guard lock(m_mutex);
    m_connected = false;
    m_text.reset();
}

bool RecognizeLink::IsConnected() const
{
    std::lock_guard lock(m_mutex);
    return m_connected;
}

RecognizeSession::RecognizeSession(std::function<void()> notify, Recognizer recognizer)
    : m_recognize(std::move(recognizer)), m_link(std::make_shared<RecognizeLink>(std::move(notify)))
{
}

RecognizeSession::~RecognizeSession()
{
    EndWork();
}

void RecognizeSession::Start(const Image& picture)
{
    if (m_worker)
        return;
    m_worker = std::make_unique<CRecognize_Thread>(m_startEvent, m_link, picture.Clone(), m_recognize,
                                                   m_workerProgress);
    m_worker->Start();
}

void RecognizeSession::Open()
{
    m_progress = 0;
    m_timerRunning = true;
    m_startEvent.Set();
}

void RecognizeSession::Tick()
{
    if (m_state != State::Waiting)
        return;
    m_progress = std::clamp(m_workerProgress.load(), 0, 100);
    if (std::optional<std::u16string> text = m_link->Take()) {
        m_state = State::Done;
        m_text = std::move(*text);
        m_progress = 100;
        m_timerRunning = false;
    }
}

void RecognizeSession::Stop()
{
    if (m_state != State::Waiting)
        return;
    m_state = State::Canceled;
    m_text.clear();
    EndWork();
}

void RecognizeSession::Close()
{
    EndWork();
}

uint32_t RecognizeSession::GetStatusTextId() const
{
    switch (m_state) {
    case State::Done:
        return kDoneTextId;
    case State::Canceled:
        return kCanceledTextId;
    case State::Waiting:
        break;
    }
    return kWaitingTextId;
}

bool RecognizeSession::IsWorking() const
{
    return m_worker && m_worker->IsRunning();
}

void RecognizeSession::EndWork()
{
    m_timerRunning = false;
    // A text posted from now on is dropped, so the worker never waits for this thread.
    m_link->Drop();
    if (m_worker)
        m_worker->Stop();
}

} // namespace Zelk::App
