// The file logger writing real files in a private state folder: the session header, the lines of
// records, where the file goes, and what happens when records come faster than the file takes them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "office/logger/Logger.h"
#include "tests/support/Environment.h"
#include "tests/support/ScratchFolder.h"

using namespace ZelkTest;
namespace fs = std::filesystem;

namespace {

// Passed to the manager as its clock, so that the header can be compared exactly. tm_year counts
// from 1900 and tm_mon from 0, so month 2 is March and the header reads 2026.3.4 5:6:7, without
// leading zeros.
std::tm FixedTime()
{
    std::tm time{};
    time.tm_year = 2026 - 1900;
    time.tm_mon = 2;
    time.tm_mday = 4;
    time.tm_hour = 5;
    time.tm_min = 6;
    time.tm_sec = 7;
    return time;
}

// Three lines: the time, the module name and a rule of 47 equals signs. Tests that compare the
// whole log put this in front of their records.
const std::string kHeader =
    "Session start time: <2026.3.4 5:6:7>\nmodule name: Drennick.log\n" + std::string(47, '=') + "\n";

// A sink that holds the worker in its first write until released.
class HeldSink : public logger::LogObject
{
public:
    // Blocks the calling worker at the first record. Once m_released is set, the wait's condition
    // is already true and later records pass straight through.
    void Write(const logger::LogPackage&) override
    {
        std::unique_lock lock(m_gate);
        m_entered = true;
        m_changed.notify_all();
        // The wait gives up m_gate while it sleeps; otherwise WaitUntilHeld and Release could
        // never lock it. Both directions share one condition variable, hence the flags and
        // notify_all.
        m_changed.wait(lock, [this] { return m_released; });
    }
    int Pending() override { return 0; }
    void WaitUntilHeld()
    {
        std::unique_lock lock(m_gate);
        m_changed.wait(lock, [this] { return m_entered; });
    }
    void Release()
    {
        std::lock_guard lock(m_gate);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_gate;
    std::condition_variable m_changed;
    // Both flags are guarded by m_gate and go from false to true once, so a notification sent
    // before the other side waits isn't lost.
    bool m_entered = false;
    bool m_released = false;
};

class LoggerTest : public ::testing::Test
{
protected:
    fs::path LogFolder() const { return scratch / "state/zelk-pdf"; }
    std::string Log(const std::string& name = "Drennick.log") const { return ReadFile(LogFolder() / name); }

    ScratchFolder scratch{"logger"};
    // Declared after scratch because it uses the folder's path; it is also destroyed first, while
    // the folder still exists.
    ScopedEnvironment state{"XDG_STATE_HOME", (scratch / "state").string().c_str()};
};

} // namespace

TEST_F(LoggerTest, WritesTheHeaderAndOneLinePerRecord)
{
    const std::string longMessage(600, 'x');
    {
        // The inner block ends the manager before the file is read: its destruction writes out
        // what is still queued.
        logger::LogManager manager("Drennick.log", false, FixedTime);
        // An empty message is replaced by the text of error code 5; the next record has the same
        // code, but its own message wins.
        manager.Log("src", "", 5);
        manager.Log("src", "boom", 5);
        manager.Log("src", longMessage);
        manager.Log("src", "\xC3\xA9t\xC3\xA9");
    }
    std::string longLine = "src: \"" + longMessage;
    // Prefix and message make 606 bytes. The cut at the limit drops the end of the message and the
    // closing quote, but the newline still follows.
    longLine.resize(logger::kMaxLineLength);
    EXPECT_EQ(Log(), kHeader + "src: \"Access is denied.\"\n" + "src: \"boom\"\n" + longLine + "\n" +
                         "src: \"\xC3\xA9t\xC3\xA9\"\n");
    struct stat info
    {
    };
    ASSERT_EQ(::stat((LogFolder() / "Drennick.log").c_str(), &info), 0);
    // The mask removes the file type and keeps the permission bits, so the file must be readable
    // and writable by its owner alone.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(LogFolder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u);
}

TEST_F(LoggerTest, ALongLineIsCutOnACharacterBoundary)
{
    // "é" is two bytes: the cut at 511 bytes would split the last one.
    std::string message;
    for (int i = 0; i < 300; ++i)
        message += "\xC3\xA9";
    {
        logger::LogManager manager("Drennick.log", false, FixedTime);
        manager.Log("s", message);
    }
    const std::string log = Log();
    const std::string line = log.substr(kHeader.size(), log.size() - kHeader.size() - 1);
    // The prefix takes 4 bytes and 253 whole characters take 506, which makes 510. One more would
    // end at byte 512, so the line stops one byte short of the limit.
    EXPECT_EQ(line, "s: \"" + std::string(message, 0, 506));
}

TEST_F(LoggerTest, ANullNameWritesLogTxtWithoutAModuleName)
{
    {
        logger::LogManager manager(std::nullopt, false, FixedTime);
        manager.Log("a", "b");
    }
    EXPECT_EQ(Log("Log.txt"), "Session start time: <2026.3.4 5:6:7>\nmodule name: \n" + std::string(47, '=') +
                                  "\na: \"b\"\n");
}

TEST_F(LoggerTest, APathMakesOneMissingFolderAndNamesTheModule)
{
    // scratch exists but logs doesn't, so the manager has one folder level to create.
    const fs::path file = scratch / "logs" / "velmora.log";
    {
        logger::LogManager manager(file.string(), false, FixedTime);
        manager.Log("a", "b");
    }
    // The first header line is 37 bytes with its newline, so the module line must start there,
    // with the file's name and not its path.
    EXPECT_EQ(ReadFile(file).find("module name: velmora.log\n"), 37u) << ReadFile(file);
}

TEST_F(LoggerTest, ALinkAtTheLogsNameIsNotFollowed)
{
    fs::create_directories(LogFolder());
    std::ofstream(scratch / "target") << "keep";
    fs::create_symlink(scratch / "target", LogFolder() / "Drennick.log");
    {
        logger::LogManager manager("Drennick.log", false, FixedTime);
        manager.Log("a", "b");
    }
    EXPECT_EQ(ReadFile(scratch / "target"), "keep");
}

TEST_F(LoggerTest, RecordsBeyondThePendingLimitAreCountedNotWritten)
{
    {
        logger::LogManager manager("Drennick.log", false, FixedTime);
        auto held = std::make_unique<HeldSink>();
        // The manager takes ownership of the sink; this pointer is good until the manager ends
        // with the block.
        HeldSink* sink = held.get();
        manager.AddLogObject(std::move(held));
        manager.Log("r", "0");
        // The worker must be stuck on record 0 before the flood starts, or it would drain records
        // meanwhile and the number dropped would vary.
        sink->WaitUntilHeld();
        for (int i = 1; i < 1200; ++i)
            manager.Log("r", std::to_string(i));
        // The held record still counts as pending: record 0 and records 1 to 1023 fill the limit
        // of 1024, and 1024 to 1199 are the 176 dropped.
        EXPECT_EQ(manager.QueueSize(), logger::LogManager::kMaxPending);
        // Has to come before the block ends, since the manager can't finish its queue while the
        // worker is held.
        sink->Release();
    }
    std::string expected = kHeader;
    for (size_t i = 0; i < logger::LogManager::kMaxPending; ++i)
        expected += "r: \"" + std::to_string(i) + "\"\n";
    expected += "logger: \"176 records dropped\"\n";
    EXPECT_EQ(Log(), expected);
}

TEST_F(LoggerTest, ShutDownWritesEveryQueuedRecord)
{
    {
        logger::LogManager manager("Drennick.log", false, FixedTime);
        for (int i = 0; i < 500; ++i)
            manager.Log("r", std::to_string(i));
    }
    const std::string log = Log();
    EXPECT_NE(log.find("r: \"499\"\n"), std::string::npos);
    // Three header lines plus one line for each record; 500 stays below the pending limit, so none
    // may be dropped.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3 + 500);
}

TEST_F(LoggerTest, TheFirstInstanceDecidesTheFile)
{
    // The process's manager lives until exit: it is tried in a child of its own.
    const pid_t child = ::fork();
    // The child leaves through exit(), which destroys static objects and so lets the manager write
    // its queue; it also keeps the child from running the remaining tests.
    if (child == 0) {
        logger::LogManager::GetInstance("Drennick.log").Log("first", "1");
        logger::LogManager::GetInstance("Other.log").Log("second", "2");
        ::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string log = Log();
    // The header holds the real time here, so the records are searched for instead of comparing
    // the whole file. Both are in the first file, in call order.
    EXPECT_NE(log.find("first: \"1\"\nsecond: \"2\"\n"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(LogFolder() / "Other.log"));
}

TEST(LogFilePath, ReplacesTheTextAfterTheLastDot)
{
    // Folders are dropped, only the last dot counts (a.b.c gives a.b.log), and a name without a
    // dot just gets the extension.
    const std::pair<const char*, const char*> cases[] = {
        {"velmora.so", "velmora.log"},
        {"/opt/zelk/lib/quaddix.so", "quaddix.log"},
        {"x.so", "x.log"},
        {"plain", "plain.log"},
        {"a.b.c", "a.b.log"},
    };
    for (const auto& [module, log] : cases)
        EXPECT_EQ(logger::GetLogFilePath(module), log) << module;
}
