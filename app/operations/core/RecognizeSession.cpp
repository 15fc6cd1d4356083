#include "app/operations/core/RecognizeSession.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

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

namespace {

// The progress the recognising process writes and this one reads, in memory both share.
class SharedProgress
{
public:
    SharedProgress()
    {
        void* page = ::mmap(nullptr, sizeof(std::atomic<int32_t>), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (page != MAP_FAILED)
            m_value = new (page) std::atomic<int32_t>(0);
    }
    ~SharedProgress()
    {
        if (m_value)
            ::munmap(m_value, sizeof(std::atomic<int32_t>));
    }
    SharedProgress(const SharedProgress&) = delete;
    SharedProgress& operator=(const SharedProgress&) = delete;
    std::atomic<int32_t>* Get() const { return m_value; }

private:
    std::atomic<int32_t>* m_value = nullptr;
};

// The child's side: recognises with the engine made ready by the parent, writes the text to the
// descriptor and ends without running anything of the parent's (no destructor, no exit handler).
[[noreturn]] void RecognizeInChild(RecognitionJob& job, int output, std::atomic<int32_t>& progress)
{
    // Only the text's pipe stays open: the parent's sockets and files must not outlive it here.
    if (output != 3 && ::dup2(output, 3) < 0)
        ::_exit(2);
    ::close_range(4, ~0u, 0);
    static const std::atomic<bool> never{false};
    const std::string text = job.Recognize(never, progress).Str();
    for (size_t sent = 0; sent < text.size();) {
        const ssize_t wrote = ::write(3, text.data() + sent, text.size() - sent);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            ::_exit(3);
        sent += static_cast<size_t>(wrote);
    }
    ::_exit(0);
}

} // namespace

std::string RecognizeWithTesseract(Image& picture, const std::atomic<bool>& stop,
                                   std::atomic<int32_t>& progress)
{
    // A job that is not ready has logged its problem; it recognises nothing. The engine is made
    // ready here, and the recognition runs in a child process of this one that a stop ends at
    // once: the recogniser looks at its cancel callback only now and then (not at all while it
    // analyses the page's layout), which may be many seconds apart.
    RecognitionJob job;
    job.SetPicture(picture);
    SharedProgress shared;
    int pipe[2];
    if (stop.load() || !shared.Get() || ::pipe2(pipe, O_CLOEXEC) != 0)
        return stop.load() ? std::string() : job.Recognize(stop, progress).Str();
    const pid_t child = ::fork();
    if (child == 0)
        RecognizeInChild(job, pipe[1], *shared.Get());
    ::close(pipe[1]);
    if (child < 0) {
        ::close(pipe[0]);
        return job.Recognize(stop, progress).Str();
    }
    std::string text;
    bool ended = false;
    while (!ended && !stop.load()) {
        pollfd end{pipe[0], POLLIN, 0};
        const int ready = ::poll(&end, 1, 50);
        progress.store(shared.Get()->load());
        if (ready <= 0)
            continue;
        char chunk[4096];
        const ssize_t got = ::read(pipe[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            ended = true;
        else
            text.append(chunk, static_cast<size_t>(got));
    }
    ::close(pipe[0]);
    if (!ended)
        ::kill(child, SIGKILL);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    progress.store(100);
    return text;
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
