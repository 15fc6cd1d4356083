// The watcher over a real spool folder: jobs in id order, jobs written back to back, a job file
// that stopped growing long ago, a job that went away, and the folder that comes later.
#include <sys/stat.h>
#include <utime.h>

#include <set>
#include <thread>

#include "printserver/core/SpoolFolder.h"
#include "printserver/core/SpoolWatcher.h"
#include "tests/printserver/core/PipelineFixture.h"

using namespace Zelk::PrintServer;
using namespace ZelkTest;

namespace {

class SpoolWatcherTest : public PipelineFixture
{
protected:
    std::filesystem::path Folder() const { return scratch / "root" / std::to_string(::getuid()); }
    void MakeFolder()
    {
        std::filesystem::create_directories(Folder());
        ::chmod(Folder().c_str(), 0700);
    }
    // Writes a job as the backend does: the part first, then the rename.
    void Print(uint64_t id, const std::string& text)
    {
        WriteFile(Folder() / PartName(id), text);
        std::filesystem::rename(Folder() / PartName(id), Folder() / CompleteName(id, false));
    }
    SpoolWatcher& Watcher()
    {
        if (!watcher) {
            Engine();
            const std::string root = (scratch / "root").string();
            watcher = std::make_unique<SpoolWatcher>(
                *engine, [](std::string_view) {}, [root]() -> std::optional<std::string> { return root; });
            EXPECT_TRUE(watcher->Start());
        }
        return *watcher;
    }
    void TearDown() override { watcher.reset(); }

    std::unique_ptr<SpoolWatcher> watcher;
};

} // namespace

TEST_F(SpoolWatcherTest, JobsFoundAtStartGoInIdOrder)
{
    MakeFolder();
    for (const uint64_t id : {7, 5, 6})
        WriteFile(Folder() / CompleteName(id, false), "job " + std::to_string(id));
    const std::filesystem::path out = scratch / "out";
    std::filesystem::create_directories(out);
    settings->SetChooseFile(1);
    for (const char* name : {"a", "b", "c"})
        ui.answers.push_back((out / name).string());
    Watcher();
    ASSERT_TRUE(WaitUntil([&] { return watcher->Converted() == 3; }, std::chrono::seconds(10)));
    EXPECT_EQ("job 5", ReadFile(out / "a.pdf"));
    EXPECT_EQ("job 6", ReadFile(out / "b.pdf"));
    EXPECT_EQ("job 7", ReadFile(out / "c.pdf"));
    EXPECT_EQ(std::vector<std::string>{}, FilesIn(Folder()));
}

TEST_F(SpoolWatcherTest, JobsPrintedBackToBackGiveTwoPdfsOnceTheFolderAppears)
{
    Watcher(); // before the folder exists
    MakeFolder();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // not idle: the second job follows
    settings->SetOutputFile(u"one.pdf");
    Print(1, "first");
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Print(2, "second");
    ASSERT_TRUE(WaitUntil([&] { return watcher->Converted() == 2; }, std::chrono::seconds(10)));
    const std::vector<std::string> made = FilesIn(DefaultFolder());
    ASSERT_EQ(2u, made.size());
    std::set<std::string> contents;
    for (const std::string& name : made)
        contents.insert(ReadFile(DefaultFolder() / name));
    EXPECT_EQ((std::set<std::string>{"first", "second"}), contents);
    EXPECT_TRUE(WaitUntil([&] { return FilesIn(Folder()).empty(); }, std::chrono::seconds(5)));
}

TEST_F(SpoolWatcherTest, StaleAndVanishedJobsEndTheJob)
{
    MakeFolder();
    settings->SetPrintingEndNotification(1);
    const std::filesystem::path stale = Folder() / PartName(3);
    WriteFile(stale, "half a job");
    const time_t old = ::time(nullptr) - 120;
    const utimbuf times{old, old};
    ::utime(stale.c_str(), &times);
    Watcher();
    ASSERT_TRUE(WaitUntil([&] { return watcher->Vanished() == 1; }, std::chrono::seconds(10)));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(EventSet());

    // A job being written resets the event; its part removed without a rename signals it.
    WriteFile(Folder() / PartName(4), "cancelled");
    ASSERT_TRUE(WaitUntil([&] { return !EventSet(); }, std::chrono::seconds(10)));
    std::filesystem::remove(Folder() / PartName(4));
    ASSERT_TRUE(WaitUntil([&] { return watcher->Vanished() == 2; }, std::chrono::seconds(10)));
    EXPECT_TRUE(EventSet());
    EXPECT_EQ(0, watcher->Converted());
}
