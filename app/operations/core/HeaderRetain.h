#pragma once

// The header/footer retain: page elements selected on one page become a header/footer block of
// the document wherever the same elements recur, as one undoable edit. The pages of the selected
// page's parity are scanned first (a miss there retains nothing), then the others; the block
// covers every page, or the pages of the selected page's parity only. Progress runs 0 to 50 over
// the scan and on to 100 over the pages changed. HeaderRetainThread runs it on a worker under a
// progress dialog, of which it knows only what it posts to. Window-free.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/editing/headers/ColontitleCreation.h"
#include "engine/objects/base/Thread.h"

namespace Zelk {
class CCaret;
class ManualResetEvent;
class PageElement;
class ZelkColontitleMng;
} // namespace Zelk

namespace Zelk::App {

class HeaderRetain
{
public:
    // The outcomes: nothing retained; every page; the pages of odd index (even page numbers); the
    // pages of even index (odd page numbers). Also the header/footer modes applied.
    enum Result : int32_t
    {
        kNotFound = 0,
        kAllPages = 1,
        kEvenNumberedPages = 2,
        kOddNumberedPages = 3,
    };
    // The UI texts of the dialog's title and of the outcomes.
    static constexpr uint32_t kTitleText = 60414;
    static constexpr uint32_t kNotFoundText = 60415;
    static constexpr uint32_t kEvenPagesText = 60416;
    static constexpr uint32_t kOddPagesText = 60417;

    using Progress = std::function<void(float percent)>;

    // The manager's document is the one retained in; the caret is borrowed while the block is made.
    HeaderRetain(ZelkColontitleMng& manager, CCaret& caret);

    void SetSelection(int32_t pageIndex, std::vector<PageElement*> objects,
                      std::vector<ColontitleCreation::Range> ranges);
    // Scans and applies; false when nothing was retained. Progress is posted as it goes.
    bool Process(const Progress& post);

    int32_t GetResult() const { return m_result.load(); }
    float GetProgress() const { return m_progress.load(); }
    // The text to tell the user for a result; 0 for none.
    static uint32_t MessageOf(int32_t result);

private:
    bool ScanPages(int32_t start, const Progress& post);
    bool Apply(int32_t mode, const Progress& post);
    void Advance(float by, const Progress& post);

    ZelkColontitleMng& m_manager;
    CCaret& m_caret;
    int32_t m_pageIndex = 0;
    std::vector<PageElement*> m_objects;
    std::vector<ColontitleCreation::Range> m_ranges;
    std::atomic<int32_t> m_result{kAllPages};
    std::atomic<float> m_progress{0.0f};
};

// What the worker tells its progress dialog; every call posts and never waits.
class RetainProgressSink
{
public:
    virtual ~RetainProgressSink() = default;
    virtual void SetTitle(std::u16string title) = 0;
    virtual void SetProgress(float percent) = 0;
    virtual void Close() = 0;
};

// The retain on a worker: waits for the start event, titles the dialog, runs the retain posting
// its progress, closes the dialog. The caller joins it (Stop) before it reads the result.
class HeaderRetainThread final : public Thread
{
public:
    HeaderRetainThread(HeaderRetain& retain, ManualResetEvent& ready, RetainProgressSink& sink)
        : m_retain(retain), m_ready(ready), m_sink(sink)
    {
    }
    ~HeaderRetainThread() override { Stop(); }
    uint32_t Run() override;

private:
    HeaderRetain& m_retain;
    ManualResetEvent& m_ready;
    RetainProgressSink& m_sink;
};

} // namespace Zelk::App
