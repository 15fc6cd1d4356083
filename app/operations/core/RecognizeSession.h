#pragma once

// RecognizeSession: the window-free half of the recognize dialog. It keeps a copy of the picture,
// runs the recognition on its worker thread (CRecognize_Thread) and holds what the dialog shows:
// the state with its status text, which of Stop and Cancel is visible, the recognised text, the
// bar's position and whether the 100 ms timer runs. The worker never calls into the dialog: it
// posts its text through a RecognizeLink shared with the session, which the session drops on Stop
// and on Close, so that the UI thread can stop and join the worker at any moment. The dialog owns
// the session and the toolkit timer whose ticks it passes to Tick. UI thread only, but for the
// notify callback, which runs on the worker.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/objects/base/ManualResetEvent.h"

namespace Zelk {
class Image;
}

namespace Zelk::App {

class CRecognize_Thread;

// The recognition of one picture (the worker's own copy): its text (UTF-8 lines, each ending in a line feed),
// reading the stop flag as it goes and writing its progress (0 to 100). The program's one is a
// RecognitionJob.
using Recognizer =
    std::function<std::string(Image& picture, const std::atomic<bool>& stop, std::atomic<int32_t>& progress)>;
// A RecognitionJob over the picture; without language data it logs why and gives an empty text.
std::string RecognizeWithTesseract(Image& picture, const std::atomic<bool>& stop,
                                   std::atomic<int32_t>& progress);

// What the worker holds: Post keeps the text for the session and calls the notify callback, unless
// the session has dropped the link. Never waits for the UI thread.
class RecognizeLink
{
public:
    explicit RecognizeLink(std::function<void()> notify) : m_notify(std::move(notify)) {}
    void Post(std::u16string text);
    // The text posted and not yet taken.
    std::optional<std::u16string> Take();
    // From now on Post does nothing; a notify call under way has ended when this returns.
    void Drop();
    bool IsConnected() const;

private:
    mutable std::mutex m_mutex;
    std::function<void()> m_notify;
    std::optional<std::u16string> m_text;
    bool m_connected = true;
};

class RecognizeSession
{
public:
    enum class State
    {
        Waiting,
        Done,
        Canceled,
    };
    static constexpr uint32_t kWaitingTextId = 5306;
    static constexpr uint32_t kCanceledTextId = 5307;
    static constexpr uint32_t kDoneTextId = 5308;
    static constexpr uint32_t kTimerPeriod = 100;

    // notify runs on the worker once it has posted its text (the dialog asks the UI thread for a
    // Tick); the recognizer does the work.
    explicit RecognizeSession(std::function<void()> notify = {},
                              Recognizer recognizer = RecognizeWithTesseract);
    // Stops and joins the worker.
    ~RecognizeSession();
    RecognizeSession(const RecognizeSession&) = delete;
    RecognizeSession& operator=(const RecognizeSession&) = delete;

    // Copies the picture at its own pixel size and starts the worker, which waits for Open.
    void Start(const Image& picture);
    // The end of the dialog's opening: the timer runs and the worker may begin.
    void Open();
    // A tick of the timer, or the UI thread's answer to notify: the bar follows the worker's
    // progress; a posted text ends the waiting (Done, the text, bar 100, timer stopped).
    void Tick();
    // The Stop button: "Canceled by user", timer stopped, the worker stopped and joined, no text.
    void Stop();
    // The window closes: the timer stops and the worker is stopped and joined.
    void Close();

    State GetState() const { return m_state; }
    uint32_t GetStatusTextId() const;
    bool IsStopVisible() const { return m_state == State::Waiting; }
    const std::u16string& GetText() const { return m_text; }
    int32_t GetProgress() const { return m_progress; }
    bool IsTimerRunning() const { return m_timerRunning; }
    // Whether the worker is still running.
    bool IsWorking() const;

private:
    void EndWork();

    Recognizer m_recognize;
    std::shared_ptr<RecognizeLink> m_link;
    ManualResetEvent m_startEvent;
    std::atomic<int32_t> m_workerProgress{0};
    std::unique_ptr<CRecognize_Thread> m_worker;
    State m_state = State::Waiting;
    std::u16string m_text;
    int32_t m_progress = 0;
    bool m_timerRunning = false;
};

} // namespace Zelk::App
