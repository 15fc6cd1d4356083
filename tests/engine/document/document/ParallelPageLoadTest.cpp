// Pages loaded on several threads at once: drawing (Draw, DrawForExport) loads a page without the
// document's lock, while other threads give pages up again (an export's unloading, released
// bindings) and an editor gets pages and works on them under their page lock. Every drawing equals
// the one drawn alone, a page asked for by several threads at once is loaded once, and no thread
// waits for another for good. Run under ThreadSanitizer by scripts/tsan.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/document/pages/Page.h"
#include "tests/engine/document/document/DocumentFixtures.h"
#include "tests/support/Corpus.h"

using namespace Zelk;
using namespace ZelkTest;

namespace {

constexpr float kDpi = 30.0f;

// Pages with annotations, forms and embedded fonts; pages with pictures and shadings.
const char* const kFiles[] = {"mozilla_pdf.js/tracemonkey_with_annotations.pdf",
                              "qpdf_qpdf/image-streams-small.pdf"};

// The first pages are enough: a few threads on a few pages meet often.
constexpr int32_t kPages = 5;

struct Alone
{
    std::vector<std::string> pixels;
    std::vector<int32_t> elements;
};

// The first pages (up to last) drawn and counted on one thread, in a document of their own.
Alone DrawAlone(const std::string& path, int32_t last = kPages - 1)
{
    Alone alone;
    CountingDocument document;
    EXPECT_TRUE(document.Open(path));
    for (int32_t i = 0; i < document.GetPageCount() && i <= last; ++i) {
        alone.pixels.push_back(DrawPageBytes(document, i, kDpi, true));
        Page* page = document.GetPage(i);
        alone.elements.push_back(page ? page->GetElements().Count() : -1);
    }
    return alone;
}

// Waits until every one of count threads has arrived, so that they start together.
class StartLine
{
public:
    explicit StartLine(int count) : m_waiting(count) {}
    void Arrive()
    {
        m_waiting.fetch_sub(1);
        while (m_waiting.load() > 0)
            std::this_thread::yield();
    }

private:
    std::atomic<int> m_waiting;
};

// Runs the work on a thread of its own; a thread still running after a few minutes (a slow
// sanitizer build takes seconds) waits for a lock that will never come free, and the program ends
// there rather than hang the suite.
void WithinMinutes(const char* what, const std::function<void()>& work)
{
    auto done = std::async(std::launch::async, work);
    if (done.wait_for(std::chrono::minutes(3)) != std::future_status::ready) {
        std::fprintf(stderr, "%s: threads wait for one another for good (a lock order inverted)\n", what);
        std::_Exit(1);
    }
    done.get();
}

TEST(ParallelPageLoad, DrawersUnloadersAndAnEditorShareTheDocumentsPages)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    for (const char* file : kFiles) {
        SCOPED_TRACE(file);
        const std::string path = CorpusFolder() + "/" + file;
        const Alone alone = DrawAlone(path);
        CountingDocument document;
        ASSERT_TRUE(document.Open(path));
        const int32_t count = std::min(document.GetPageCount(), kPages);
        ASSERT_EQ(static_cast<size_t>(count), alone.pixels.size());
        constexpr int kDrawers = 4;
        constexpr int kRounds = 2;
        // What each drawer drew, by page, round after round.
        std::vector<std::vector<std::string>> drawn(kDrawers);
        std::atomic<bool> drawing{true};
        std::atomic<int> editorPages{0};
        StartLine start(kDrawers + 2);
        WithinMinutes("DrawersUnloadersAndAnEditorShareTheDocumentsPages", [&] {
            std::vector<std::thread> threads;
            // Drawer d draws the pages from page d * count / kDrawers on (every page, each round),
            // half of them as exports (given up once drawn) and half through Draw; all of them
            // start with the first page at the same moment.
            for (int d = 0; d < kDrawers; ++d) {
                threads.emplace_back([&, d] {
                    start.Arrive();
                    std::vector<std::string>& mine = drawn[static_cast<size_t>(d)];
                    mine.push_back(DrawPageBytes(document, 0, kDpi, d % 2 == 0));
                    for (int round = 0; round < kRounds; ++round) {
                        for (int32_t k = 0; k < count; ++k) {
                            const int32_t index = (k + d * count / kDrawers) % count;
                            mine.push_back(DrawPageBytes(document, index, kDpi, (k + d) % 2 == 0));
                        }
                    }
                });
            }
            // Gives every page's pictures back, over and over, while the drawers draw.
            threads.emplace_back([&] {
                start.Arrive();
                while (drawing.load())
                    for (int32_t i = 0; i < count; ++i)
                        document.ReleasePageBindings(i);
            });
            // The editor's way: gets a page (loading it), then reads it under its page lock.
            threads.emplace_back([&] {
                start.Arrive();
                while (drawing.load()) {
                    for (int32_t i = count - 1; i >= 0; --i) {
                        Page* page = document.GetPage(i);
                        ASSERT_NE(page, nullptr);
                        Locker lock(page->GetPageLock());
                        // An export may have given the page up since; loaded, it is whole.
                        if (page->IsLoaded()) {
                            EXPECT_EQ(page->GetElements().Count(), alone.elements[static_cast<size_t>(i)])
                                << "page " << i + 1;
                            editorPages.fetch_add(1);
                        }
                    }
                }
            });
            for (int d = 0; d < kDrawers; ++d)
                threads[static_cast<size_t>(d)].join();
            drawing = false;
            for (size_t t = kDrawers; t < threads.size(); ++t)
                threads[t].join();
        });
        EXPECT_GT(editorPages.load(), 0);
        for (int d = 0; d < kDrawers; ++d) {
            const std::vector<std::string>& mine = drawn[static_cast<size_t>(d)];
            ASSERT_EQ(mine.size(), static_cast<size_t>(1 + kRounds * count));
            EXPECT_TRUE(mine[0] == alone.pixels[0]) << "drawer " << d << ", first page";
            for (size_t n = 1; n < mine.size(); ++n) {
                const int32_t k = static_cast<int32_t>((n - 1) % static_cast<size_t>(count));
                const auto index = static_cast<size_t>((k + d * count / kDrawers) % count);
                EXPECT_FALSE(mine[n].empty());
                EXPECT_TRUE(mine[n] == alone.pixels[index]) << "drawer " << d << ", page " << index + 1;
            }
        }
        // Whatever state the threads left each page in (loaded or given up, bound or not), it
        // draws whole afterwards.
        for (int32_t i = 0; i < count; ++i)
            EXPECT_TRUE(DrawPageBytes(document, i, kDpi) == alone.pixels[static_cast<size_t>(i)])
                << "page " << i + 1;
    }
}

// Threads asking for one page at the same moment (drawing it, getting it as an editor) load it
// once: the page has the elements of one load, and every drawing is the page drawn alone.
TEST(ParallelPageLoad, APageAskedForByManyThreadsAtOnceIsLoadedOnce)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    const std::string path = CorpusFolder() + "/" + kFiles[0];
    const Alone alone = DrawAlone(path, 3);
    for (int32_t index : {0, 3}) {
        SCOPED_TRACE(index);
        CountingDocument document;
        ASSERT_TRUE(document.Open(path));
        constexpr int kThreads = 6;
        std::vector<std::string> drawn(kThreads);
        StartLine start(kThreads);
        WithinMinutes("APageAskedForByManyThreadsAtOnceIsLoadedOnce", [&] {
            std::vector<std::thread> threads;
            for (int t = 0; t < kThreads; ++t) {
                threads.emplace_back([&, t] {
                    start.Arrive();
                    if (t % 3 == 2) {
                        EXPECT_NE(document.GetPage(index), nullptr);
                        return;
                    }
                    // Drawing through Draw loads the page and keeps it; an export finds the page
                    // loaded by another thread meanwhile (or not) and may give it up afterwards.
                    drawn[static_cast<size_t>(t)] = DrawPageBytes(document, index, kDpi, t % 3 == 1);
                });
            }
            for (std::thread& thread : threads)
                thread.join();
        });
        for (int t = 0; t < kThreads; ++t) {
            if (t % 3 != 2) {
                EXPECT_TRUE(drawn[static_cast<size_t>(t)] == alone.pixels[static_cast<size_t>(index)]) << t;
            }
        }
        Page* page = document.GetPage(index);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetElements().Count(), alone.elements[static_cast<size_t>(index)]);
    }
}

// An editor holds a page's lock while it works on the page and reads objects through the file
// (which takes the document's lock), as pictures put into a page do; meanwhile other threads ask
// for that page (drawing it, exporting it, giving its pictures back, getting it). None of them
// may hold the document's lock while it waits for the page's.
TEST(ParallelPageLoad, AnEditorHoldingAPageLockDoesNotStallTheDocument)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    const std::string path = CorpusFolder() + "/" + kFiles[0];
    const Alone alone = DrawAlone(path, 2);
    CountingDocument document;
    ASSERT_TRUE(document.Open(path));
    Page* page = document.GetPage(1);
    ASSERT_NE(page, nullptr);
    std::vector<std::string> drawn(4);
    WithinMinutes("AnEditorHoldingAPageLockDoesNotStallTheDocument", [&] {
        std::atomic<bool> holding{false};
        std::thread editor([&] {
            Locker pageLock(page->GetPageLock());
            holding = true;
            // Long enough for the others to be waiting for the page's lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            Locker documentLock(document.GetLock());
            EXPECT_TRUE(page->IsLoaded());
        });
        while (!holding.load())
            std::this_thread::yield();
        std::vector<std::thread> others;
        others.emplace_back([&] { drawn[0] = DrawPageBytes(document, 1, kDpi); });
        others.emplace_back([&] { drawn[1] = DrawPageBytes(document, 1, kDpi, true); });
        others.emplace_back([&] { document.ReleasePageBindings(1); });
        others.emplace_back([&] { EXPECT_EQ(document.GetPage(1), page); });
        // A page nobody holds loads and draws meanwhile.
        others.emplace_back([&] { drawn[2] = DrawPageBytes(document, 2, kDpi, true); });
        editor.join();
        for (std::thread& other : others)
            other.join();
    });
    EXPECT_TRUE(drawn[0] == alone.pixels[1]);
    EXPECT_TRUE(drawn[1] == alone.pixels[1]);
    EXPECT_TRUE(drawn[2] == alone.pixels[2]);
}

// How one thread walks the pages of a file: from a page on, forwards or backwards, drawing for
// export (the page given up again) or for the view.
struct Walk
{
    int32_t first;
    int32_t step;
    bool forExport;
};

// Threads, one for each walk that walks gives for the page count, start together on a freshly
// opened file of the corpus and draw every page (up to last) along their walks: each draws what
// one thread alone draws.
void ExpectWalksDrawAsOneThread(const char* name, const std::string& file, int32_t last,
                                const std::function<std::vector<Walk>(int32_t)>& walksFor)
{
    const std::string path = CorpusFolder() + "/" + file;
    const Alone alone = DrawAlone(path, last);
    const auto count = static_cast<int32_t>(alone.pixels.size());
    ASSERT_GT(count, 2);
    const std::vector<Walk> walks = walksFor(count);
    const auto threadCount = walks.size();
    CountingDocument document;
    ASSERT_TRUE(document.Open(path));
    std::vector<std::vector<std::string>> drawn(threadCount);
    StartLine start(static_cast<int>(threadCount));
    WithinMinutes(name, [&] {
        std::vector<std::thread> threads;
        for (size_t t = 0; t < threadCount; ++t)
            threads.emplace_back([&, t] {
                const Walk& walk = walks[t];
                auto& mine = drawn[t];
                mine.resize(static_cast<size_t>(count));
                start.Arrive();
                for (int32_t n = 0; n < count; ++n) {
                    const int32_t index = ((walk.first + n * walk.step) % count + count) % count;
                    mine[static_cast<size_t>(index)] = DrawPageBytes(document, index, kDpi, walk.forExport);
                }
            });
        for (std::thread& thread : threads)
            thread.join();
    });
    for (size_t t = 0; t < threadCount; ++t)
        for (int32_t i = 0; i < count; ++i)
            EXPECT_TRUE(drawn[t][static_cast<size_t>(i)] == alone.pixels[static_cast<size_t>(i)])
                << "thread " << t << " page " << i;
}

} // namespace

// A document whose page tree has not been read whole makes each page when first asked for, reading
// the tree under the document's lock, while threads drawing for export ask for pages holding that
// lock. Each thread draws every page of a freshly opened file (the later ones in kids the opening did
// not read), each from a different page on: every thread draws what one thread alone draws.
TEST(ParallelPageLoad, PagesMadeWhenFirstAskedForByThreadsDrawingAtOnce)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    ExpectWalksDrawAsOneThread(
        "PagesMadeWhenFirstAskedForByThreadsDrawingAtOnce", kFiles[0], std::numeric_limits<int32_t>::max(),
        [](int32_t) {
            return std::vector<Walk>{{0, 1, true}, {1, 1, true}, {2, 1, true}, {3, 1, true}};
        });
}

// Pages build their elements privately (each load asking the fonts and the page's resources for
// what it has not met yet) and publish them under the document's lock. Threads draw the same pages
// at the same moment (two walking forwards together) and different ones (one walking backwards,
// one from the middle), for export and for the view, from a freshly opened file: every thread
// draws what one thread alone draws.
TEST(ParallelPageLoad, ThreadsDrawingTheSameAndDifferentPagesAtOnceDrawAsOneThread)
{
    if (CorpusFiles().empty())
        GTEST_SKIP() << "no corpus";
    // Six pages are enough for threads to meet on the same page and pass one another.
    ExpectWalksDrawAsOneThread(
        "ThreadsDrawingTheSameAndDifferentPagesAtOnceDrawAsOneThread", kFiles[0], 5, [](int32_t count) {
            return std::vector<Walk>{
                {0, 1, true}, {0, 1, true}, {count - 1, -1, false}, {count / 2, 1, true}};
        });
}
