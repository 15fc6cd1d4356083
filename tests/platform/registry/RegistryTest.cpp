/*
 * Exercises the per-user registry store through its public calls and, where those calls cannot be
 * their own witness, through SQLite directly on the database file. RegistryTest gives every
 * fixture test its own configuration folder and clears the problem the process remembers, since
 * that outlives a single call. SetNumber and GetNumber carry 32-bit values through the store. For
 * tests that need real concurrency, StartWriter runs this same program again with a key and count
 * in its environment, RegistryWriter.Writes does the writing there, and ExitCodeOf brings the
 * result back.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "tests/support/Environment.h"
#include "tests/support/Polling.h"
#include "tests/support/ScratchFolder.h"

extern char** environ;

using namespace Zelk::Platform;
namespace fs = std::filesystem;

namespace {

// The registry of one test: its own configuration folder.
class RegistryTest : public ::testing::Test
{
protected:
    // The remembered problem belongs to the process, not to a folder, so it is cleared on both
    // sides of a test; one left over from a locked or damaged store would otherwise decide the
    // next test's results.
    RegistryTest() { ForgetRegistryProblem(); }
    ~RegistryTest() override { ForgetRegistryProblem(); }

    ZelkTest::ScratchFolder m_folder{"registry"};
    // Built from m_folder, so it must stay declared after it; destruction then runs the other way
    // and ends the override while the folder object still exists.
    ZelkTest::ScopedEnvironment m_config{"XDG_CONFIG_HOME", (m_folder / "config").string()};
};

std::u16string Wide(const std::string& text)
{
    // Each byte becomes one UTF-16 unit without any decoding, so the text must be ASCII, as the
    // writer keys and the "V<i>" names are.
    return std::u16string(text.begin(), text.end());
}

bool SetNumber(std::u16string_view key, std::u16string_view name, uint32_t value)
{
    // The lowest byte goes first whatever the machine's byte order: 999 is 0x3E7 and is stored as
    // E7 03 00 00.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return SetRegistryValue(HKEY_CURRENT_USER, key, name, REG_DWORD, bytes);
}

std::optional<uint32_t> GetNumber(std::u16string_view key, std::u16string_view name)
{
    const auto value = QueryRegistryValue(HKEY_CURRENT_USER, key, name);
    // A missing value and one that is not four bytes long both come back as nothing, so callers
    // cannot tell them apart.
    if (!value || value->data.size() != 4)
        return std::nullopt;
    const auto& d = value->data;
    // The top byte is widened before the shift because a uint8_t promotes to int, where 0x80 or
    // more shifted by 24 would reach the sign bit.
    return d[0] | (d[1] << 8) | (d[2] << 16) | (static_cast<uint32_t>(d[3]) << 24);
}

constexpr const char* kWriterKeyVariable = "ZELK_REGISTRY_WRITER_KEY";
constexpr const char* kWriterCountVariable = "ZELK_REGISTRY_WRITER_COUNT";

// A process of this program that writes count numbers "V<i>" = i under the key and exits 0 when all
// were stored (count 0: writes until it is killed). It is a load generator: the allocator's
// quarantine of the sanitized build, which makes every one of SQLite's many short-lived blocks
// fresh memory, is turned off for it so that a thousand writes take seconds.
pid_t StartWriter(const std::string& key, int count)
{
    // The link resolves to this running program, and the filter limits the new process to the one
    // test that writes.
    std::vector<std::string> arguments = {fs::read_symlink("/proc/self/exe").string(),
                                          "--gtest_filter=RegistryWriter.Writes"};
    std::vector<std::string> environment;
    // An inherited ASAN_OPTIONS is left out so that the entry appended below is the only one; with
    // two of them, which one counts would depend on the reader.
    for (char** variable = environ; *variable; ++variable)
        if (std::string_view(*variable).rfind("ASAN_OPTIONS=", 0) != 0)
            environment.emplace_back(*variable);
    environment.push_back(std::string(kWriterKeyVariable) + "=" + key);
    environment.push_back(std::string(kWriterCountVariable) + "=" + std::to_string(count));
    environment.push_back("ASAN_OPTIONS=quarantine_size_mb=0");
    // These hold pointers into the strings above, so both string vectors must be complete first:
    // growing one moves its strings and can leave the pointers dangling. Each list ends with the
    // null pointer that posix_spawn requires.
    std::vector<char*> argv, envp;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Keeps the child's test report out of this program's output; its standard error is still
    // inherited.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    // posix_spawn returns an error number and not -1, so any nonzero result is turned into the -1
    // that callers rule out with ASSERT_GT.
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

int ExitCodeOf(pid_t child)
{
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal has no exit code and gives -1, which cannot be confused with a
    // real code from 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// The body of StartWriter's processes; skipped when the test program runs on its own.
TEST(RegistryWriter, Writes)
{
    const char* key = std::getenv(kWriterKeyVariable);
    const char* count = std::getenv(kWriterCountVariable);
    if (!key || !count)
        GTEST_SKIP() << "started by the registry's process tests";
    const int total = std::atoi(count);
    // The first failed write ends the test, and the failure becomes the process's nonzero exit
    // code, which is how the parent learns of it.
    for (int index = 0; total == 0 || index < total; ++index)
        ASSERT_TRUE(SetNumber(Wide(key), Wide("V" + std::to_string(index)), static_cast<uint32_t>(index)));
}

TEST_F(RegistryTest, StoreIsPrivateToTheUser)
{
    // With an empty mask the modes checked below must come from the store itself; a usual mask of
    // 022 would already turn 0777 into 0755. The old mask is put back before the assertion, which
    // may leave the test early.
    const mode_t old = ::umask(0);
    const bool stored = SetNumber(u"Software\\Zelk PDF", u"Probe", 1);
    ::umask(old);
    ASSERT_TRUE(stored);
    const std::string path = RegistryDatabasePath();
    EXPECT_EQ(path, (m_folder / "config" / "zelk-pdf" / "registry.db").string());
    struct stat info
    {
    };
    ASSERT_EQ(::stat(fs::path(path).parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, NamesMatchInAnyAsciiCase)
{
    ASSERT_TRUE(SetNumber(u"Software\\Zelk PDF\\Settings", u"FullScreen", 1));
    ASSERT_TRUE(SetNumber(u"Software\\Zelk PDF\\Settings", u"Ärger", 2));
    EXPECT_EQ(GetNumber(u"SOFTWARE\\zelk pdf\\settings", u"fullscreen"), 1u);
    EXPECT_EQ(GetNumber(u"\\Software\\Zelk PDF\\\\Settings\\", u"FULLSCREEN"), 1u)
        << "empty parts are dropped";
    // Letters beyond ASCII are compared as they are.
    EXPECT_EQ(GetNumber(u"Software\\Zelk PDF\\Settings", u"ärger"), std::nullopt);
    // A second write in another case replaces the one value.
    ASSERT_TRUE(SetNumber(u"software\\ZELK PDF\\Settings", u"FULLSCREEN", 0));
    EXPECT_EQ(GetNumber(u"Software\\Zelk PDF\\Settings", u"FullScreen"), 0u);
    // The default value has the empty name.
    ASSERT_TRUE(SetNumber(u"Software\\Zelk PDF", u"", 9));
    EXPECT_EQ(GetNumber(u"Software\\Zelk PDF", u""), 9u);
    // No value was written directly under this key in any case but through keys below it, and that
    // is enough for it to exist.
    EXPECT_TRUE(RegistryKeyExists(HKEY_CURRENT_USER, u"software"));
}

TEST_F(RegistryTest, MachineRootsAreEmptyAndReadOnly)
{
    const uint8_t bytes[4] = {1, 0, 0, 0};
    for (RegistryRoot root : {HKEY_LOCAL_MACHINE, HKEY_CLASSES_ROOT}) {
        EXPECT_FALSE(SetRegistryValue(root, u"Software\\Zelk PDF", u"Value", REG_DWORD, bytes));
        EXPECT_FALSE(QueryRegistryValue(root, u"Software\\Zelk PDF", u"Value"));
        EXPECT_FALSE(RegistryKeyExists(root, u"Software"));
        EXPECT_TRUE(RemoveRegistryKey(root, u"Software")) << "a key that never existed is gone";
    }
    // Nothing reached the user's store either.
    EXPECT_FALSE(QueryRegistryValue(HKEY_CURRENT_USER, u"Software\\Zelk PDF", u"Value"));
    // A lone backslash has only empty parts, and with those dropped the path names the root.
    EXPECT_FALSE(RemoveRegistryKey(HKEY_CURRENT_USER, u"\\")) << "the root itself is never deleted";
}

TEST_F(RegistryTest, ProcessesWritingAtOnceLoseNothing)
{
    constexpr int kCount = 1000;
    // Both writers are started before either is waited for, so their runs can overlap. They use
    // separate keys, so a missing value is a lost write and not one overwritten by the other
    // process.
    const pid_t first = StartWriter("Software\\Writers\\First", kCount);
    const pid_t second = StartWriter("Software\\Writers\\Second", kCount);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(ExitCodeOf(first), 0);
    EXPECT_EQ(ExitCodeOf(second), 0);
    // Every value, read back in one pass over the database file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(RegistryDatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, name, data FROM registry_values", -1, &select, nullptr),
              SQLITE_OK);
    std::set<std::string> stored;
    while (sqlite3_step(select) == SQLITE_ROW) {
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(select, 2));
        // Two bytes are enough for values up to 999: E7 03 gives 0xE7 + 0x300 = 999. Data of
        // another length becomes 0xffff, which no expected entry contains.
        const uint32_t value = sqlite3_column_bytes(select, 2) == 4 ? data[0] | (data[1] << 8) : 0xffff;
        // The texts are copied into one string, such as "Software\Writers\First/V999=999", because
        // SQLite's column pointers last only until the next step.
        stored.insert(std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 0))) + "/" +
                      reinterpret_cast<const char*>(sqlite3_column_text(select, 1)) + "=" +
                      std::to_string(value));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    int missing = 0;
    for (const char* key : {"Software\\Writers\\First", "Software\\Writers\\Second"})
        for (int index = 0; index < kCount; ++index)
            missing +=
                stored.count(std::string(key) + "/V" + std::to_string(index) + "=" + std::to_string(index))
                    ? 0
                    : 1;
    EXPECT_EQ(missing, 0);
    // The count of missing entries cannot show surplus ones; exactly 2000 distinct entries rules
    // those out too.
    EXPECT_EQ(stored.size(), 2u * kCount);
    // And through the store's own reading.
    EXPECT_EQ(GetNumber(u"software\\writers\\second", u"v999"), 999u);
}

TEST_F(RegistryTest, WriterKilledMidRunLeavesAReadableStore)
{
    ASSERT_TRUE(SetNumber(u"Software\\Before", u"Kept", 42));
    const pid_t writer = StartWriter("Software\\Killed", 0);
    ASSERT_GT(writer, 0);
    // The writer stores its numbers in order, so once V200 can be read, V0 to V200 must all have
    // been stored; the loop below relies on this.
    const bool wrote =
        ZelkTest::WaitUntil([] { return GetNumber(u"Software\\Killed", u"V200").has_value(); });
    ::kill(writer, SIGKILL);
    // Collects the killed child, so it has really ended before the store is examined. Only then is
    // the wait's result asserted, because failing earlier would leave an endless writer running.
    ExitCodeOf(writer);
    ASSERT_TRUE(wrote);

    EXPECT_EQ(GetNumber(u"Software\\Before", u"Kept"), 42u);
    for (int index = 0; index <= 200; ++index)
        ASSERT_EQ(GetNumber(u"Software\\Killed", Wide("V" + std::to_string(index))),
                  static_cast<uint32_t>(index));
    EXPECT_TRUE(SetNumber(u"Software\\After", u"Stored", 7));
    EXPECT_EQ(GetNumber(u"Software\\After", u"Stored"), 7u);
    EXPECT_TRUE(RemoveRegistryKey(HKEY_CURRENT_USER, u"Software\\Killed"));

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(RegistryDatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    // SQLite answers this check with a single row reading "ok" when it finds nothing wrong, and
    // with descriptions of the problems otherwise.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);
}

// A database another process keeps locked is waited for once, briefly; from then on the process
// goes on without it at once, and knows why.
TEST_F(RegistryTest, ALockedStoreIsWaitedForOnceAndThenLeftAlone)
{
    // This write also creates the database, which the holder's connection needs: it opens without
    // SQLITE_OPEN_CREATE.
    ASSERT_TRUE(SetNumber(u"Software\\Locked", u"Before", 1));
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(RegistryDatabasePath().c_str(), &holder, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(SetNumber(u"Software\\Locked", u"During", 2));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(kRegistryLockWaitMs));
    EXPECT_LT(waited, std::chrono::seconds(8)) << "a guard against a hang, not a measure";
    EXPECT_EQ(GetRegistryProblem(), RegistryProblem::Locked);

    const auto again = std::chrono::steady_clock::now();
    for (int index = 0; index < 20; ++index) {
        EXPECT_FALSE(SetNumber(u"Software\\Locked", u"During", 2));
        EXPECT_FALSE(GetNumber(u"Software\\Locked", u"Before"));
    }
    // The loop makes 40 calls, and all of them together must take less than one lock wait, so not
    // even one can have waited its full time.
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(kRegistryLockWaitMs))
        << "no call waits again";
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    // Releasing the lock is not enough, since the process has given the store up; forgetting the
    // problem lets it be tried again.
    ForgetRegistryProblem();
    EXPECT_EQ(GetNumber(u"Software\\Locked", u"Before"), 1u);
}

// A damaged file and a folder that cannot be made are reported, and no call fails silently.
TEST_F(RegistryTest, ADamagedOrUnwritableStoreIsReported)
{
    ASSERT_TRUE(SetNumber(u"Software\\Damaged", u"Value", 1));
    const std::string path = RegistryDatabasePath();
    // SQLite's side files go first, so that a leftover write-ahead log cannot supply pages of the
    // old database in place of the overwritten ones.
    fs::remove(path + "-wal");
    fs::remove(path + "-shm");
    ZelkTest::WriteFile(path, std::string(4096, 'x'));
    EXPECT_FALSE(GetNumber(u"Software\\Damaged", u"Value"));
    EXPECT_EQ(GetRegistryProblem(), RegistryProblem::Damaged);
    EXPECT_FALSE(SetNumber(u"Software\\Damaged", u"Value", 2));
    EXPECT_EQ(ZelkTest::ReadFile(path), std::string(4096, 'x')) << "the damaged file is left for the user";

    ForgetRegistryProblem();
    ZelkTest::WriteFile(m_folder / "not-a-folder", "x");
    // A regular file stands where the configuration folder should be, so no folder can be made
    // below it, even by a user whom permission bits would not stop.
    ZelkTest::ScopedEnvironment config("XDG_CONFIG_HOME", (m_folder / "not-a-folder").string());
    EXPECT_FALSE(SetNumber(u"Software\\Anything", u"Value", 1));
    EXPECT_EQ(GetRegistryProblem(), RegistryProblem::ReadOnly);
    // A store that was never written is no problem: there is just nothing in it.
    ForgetRegistryProblem();
    ZelkTest::ScopedEnvironment fresh("XDG_CONFIG_HOME", (m_folder / "fresh").string());
    EXPECT_FALSE(GetNumber(u"Software\\Anything", u"Value"));
    EXPECT_EQ(GetRegistryProblem(), RegistryProblem::NoProblem);
}
