// The recognize dialog's session without a window: real Tesseract over pictures drawn here, and
// Stop and Close against a worker held on a latch, with the test ticking the timer itself.
#include "app/operations/core/RecognizeSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/content/images/Image.h"
#include "engine/content/images/XObjectImage.h"
#include "engine/objects/base/Execution_Log.h"
#include "engine/objects/filters/ImageSamples.h"
#include "tests/engine/content/images/ImageElementSupport.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TextPicture.h"
#include "tests/support/commands/FakeServices.h"

using namespace Zelk;
using namespace Zelk::App;
using State = RecognizeSession::State;

namespace {

// Ticks as the dialog's timer does until the session stops waiting.
bool TickUntilDone(RecognizeSession& session)
{
    return ZelkTest::WaitUntil(
        [&] {
            session.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return session.GetState() != State::Waiting;
        },
        std::chrono::seconds(60));
}

// A recognizer that reports 40 %, then holds until the test opens the latch or it is stopped,
// then gives its text: a job slowed so that the test can act while it runs.
struct LatchedRecognizer
{
    std::atomic<bool> open{false};
    std::atomic<bool> entered{false};
    std::atomic<bool> sawStop{false};
    std::atomic<bool> ended{false};

    Recognizer Get()
    {
        return [this](Image&, const std::atomic<bool>& stop, std::atomic<int32_t>& progress) {
            entered.store(true);
            progress.store(40);
            while (!open.load() && !stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            sawStop.store(stop.load());
            // Still working a little after the stop, as a recogniser between its looks would.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            ended.store(true);
            return std::string("late text\n");
        };
    }
};

} // namespace

TEST(RecognizeSession, TesseractGivesTheLinesOfThePicture)
{
    struct Case
    {
        std::vector<std::string> lines;
        std::u16string text;
    };
    const Case cases[] = {
        {{"ZELK RECOGNISE 2024", "second line here"}, u"ZELK RECOGNISE 2024\nsecond line here\n"},
        {{}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.empty() ? "blank" : c.lines.front());
        std::atomic<int> notified{0};
        RecognizeSession session([&] { ++notified; });
        {
            // The session keeps its own copy: the picture may go at once.
            std::shared_ptr<Image> picture = ZelkTest::TextLinesPicture(c.lines);
            session.Start(*picture);
        }
        EXPECT_EQ(session.GetStatusTextId(), RecognizeSession::kWaitingTextId);
        EXPECT_TRUE(session.IsStopVisible());
        // Nothing happens before the opening has ended.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        session.Tick();
        EXPECT_EQ(notified.load(), 0);
        session.Open();
        EXPECT_TRUE(session.IsTimerRunning());
        ASSERT_TRUE(TickUntilDone(session));
        EXPECT_EQ(session.GetState(), State::Done);
        EXPECT_EQ(session.GetStatusTextId(), RecognizeSession::kDoneTextId);
        EXPECT_EQ(session.GetText(), c.text);
        EXPECT_EQ(session.GetProgress(), 100);
        EXPECT_FALSE(session.IsStopVisible());
        EXPECT_FALSE(session.IsTimerRunning());
        EXPECT_EQ(notified.load(), 1);
    }
}

TEST(RecognizeSession, ThePictureOfAnImageObjectSelectedInTheViewIsRead)
{
    // A page whose one image object is an 8-bit grey scan of two lines, decoded by the engine and
    // handed over as the view's selected image, as the recognize command does.
    const std::shared_ptr<Image> drawn = ZelkTest::TextLinesPicture({"SCANNED PAGE 42", "kept as a picture"});
    const int32_t width = static_cast<int32_t>(drawn->GetWidth());
    const int32_t height = static_cast<int32_t>(drawn->GetHeight());
    std::string grey;
    {
        ImageBitsLock lock(*drawn, false, PixelFormat::Argb32);
        ASSERT_TRUE(lock);
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x)
                grey += static_cast<char>(lock.Pixels(y)[x] & 0xFF);
        }
    }
    ZelkTest::PdfBuilder pdf = ZelkTest::ImagePage(width, height);
    pdf.SetStream(5,
                  "/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                      std::to_string(height) + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                  grey);
    ZelkTest::ScratchFolder folder("recognize-scan");
    ZelkTest::ImageDocument document(folder, pdf);
    const std::shared_ptr<XObjectImage> image = document.Image();
    ASSERT_TRUE(image && image->GetSamples() && image->GetSamples()->GetImage());
    ZelkTest::FakeDocumentView view;
    view.selectedImage = image->GetSamples()->GetImage().get();

    RecognizeSession session;
    session.Start(*view.GetSelectedImage());
    session.Open();
    ASSERT_TRUE(TickUntilDone(session));
    EXPECT_EQ(session.GetText(), u"SCANNED PAGE 42\nkept as a picture\n");
}

TEST(RecognizeSession, WithoutLanguageDataItLogsWhyAndEndsDoneAndEmpty)
{
    ZelkTest::ScratchFolder folder("recognize-nodata");
    ZelkTest::ScopedEnvironment data("TESSDATA_PREFIX", (folder / "tessdata").string());
    CloseExecutionLog();
    ASSERT_TRUE(OpenExecutionLog(folder.Path().string()));
    RecognizeSession session;
    session.Start(*ZelkTest::TextLinesPicture({"ZELK RECOGNISE 2024"}));
    session.Open();
    ASSERT_TRUE(TickUntilDone(session));
    CloseExecutionLog();
    EXPECT_EQ(session.GetState(), State::Done);
    EXPECT_EQ(session.GetText(), u"");
    EXPECT_EQ(session.GetProgress(), 100);
    const std::string log = ZelkTest::ReadFile(folder / kExecutionLogName);
    EXPECT_NE(log.find("language data"), std::string::npos) << log;
}

TEST(RecognizeSession, StopEndsTheWorkAndDropsItsText)
{
    LatchedRecognizer job;
    RecognizeSession session({}, job.Get());
    session.Start(*ZelkTest::TextLinesPicture({}));
    session.Open();
    ASSERT_TRUE(ZelkTest::WaitUntil([&] { return job.entered.load(); }));
    session.Tick();
    EXPECT_EQ(session.GetProgress(), 40);

    session.Stop();
    // Stop returned only once the worker had seen the stop and ended.
    EXPECT_TRUE(job.sawStop.load());
    EXPECT_TRUE(job.ended.load());
    EXPECT_FALSE(session.IsWorking());
    EXPECT_EQ(session.GetState(), State::Canceled);
    EXPECT_EQ(session.GetStatusTextId(), RecognizeSession::kCanceledTextId);
    EXPECT_FALSE(session.IsStopVisible());
    EXPECT_FALSE(session.IsTimerRunning());
    session.Tick();
    EXPECT_EQ(session.GetText(), u"");
    EXPECT_EQ(session.GetState(), State::Canceled);
}

TEST(RecognizeSession, ATextPostedAfterStopIsDropped)
{
    // The worker finished and posted, but the timer had not ticked yet when Stop came.
    LatchedRecognizer job;
    std::atomic<int> notified{0};
    RecognizeSession session([&] { ++notified; }, job.Get());
    session.Start(*ZelkTest::TextLinesPicture({}));
    session.Open();
    job.open.store(true);
    ASSERT_TRUE(ZelkTest::WaitUntil([&] { return notified.load() == 1; }));
    session.Stop();
    session.Tick();
    EXPECT_EQ(session.GetState(), State::Canceled);
    EXPECT_EQ(session.GetText(), u"");

    // A link the session dropped takes no text and calls nobody.
    RecognizeLink link([&] { ++notified; });
    link.Drop();
    link.Post(u"after\n");
    EXPECT_FALSE(link.Take());
    EXPECT_EQ(notified.load(), 1);
}

TEST(RecognizeSession, CloseReturnsOnlyOnceTheWorkerHasEnded)
{
    struct Case
    {
        const char* name;
        bool opened;
    };
    // Closed while recognising, and closed before the opening ended (the worker still waits for
    // its start).
    for (const Case c : {Case{"working", true}, Case{"waiting for the start", false}}) {
        SCOPED_TRACE(c.name);
        LatchedRecognizer job;
        RecognizeSession session({}, job.Get());
        session.Start(*ZelkTest::TextLinesPicture({}));
        if (c.opened) {
            session.Open();
            ASSERT_TRUE(ZelkTest::WaitUntil([&] { return job.entered.load(); }));
        }
        EXPECT_TRUE(session.IsWorking());
        session.Close();
        EXPECT_FALSE(session.IsWorking());
        EXPECT_EQ(job.ended.load(), c.opened);
        EXPECT_FALSE(session.IsTimerRunning());
        session.Tick();
        EXPECT_EQ(session.GetText(), u"");
    }
}

// Stop ends Tesseract itself at once, also while it analyses a page's layout, where it looks at no
// stop flag: a page of noise keeps it busy for many seconds there.
TEST(RecognizeSession, StopEndsTesseractAtOnceWhereverItIs)
{
    std::shared_ptr<Image> noise = Image::Create(3000, 3000, PixelFormat::Argb32);
    {
        ImageBitsLock lock(*noise, true, PixelFormat::Argb32);
        uint32_t seed = 12345;
        for (int32_t y = 0; y < 3000; ++y) {
            auto* row = const_cast<uint32_t*>(lock.Pixels(y));
            for (int32_t x = 0; x < 3000; ++x) {
                seed = seed * 1103515245u + 12345u;
                row[x] = (seed >> 16) & 1 ? 0xFF000000u : 0xFFFFFFFFu;
            }
        }
    }
    for (const int after : {300, 1500}) {
        SCOPED_TRACE(after);
        RecognizeSession session;
        session.Start(*noise);
        session.Open();
        std::this_thread::sleep_for(std::chrono::milliseconds(after));
        ASSERT_TRUE(session.IsWorking()) << "the recognition ended before the stop";
        const auto stopping = std::chrono::steady_clock::now();
        session.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - stopping, std::chrono::seconds(3));
        EXPECT_FALSE(session.IsWorking());
        EXPECT_EQ(session.GetState(), State::Canceled);
        session.Tick();
        EXPECT_EQ(session.GetText(), u"");
    }
}
