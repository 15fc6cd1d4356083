#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/folders/UserFolders.h"
#include "platform/paths/Paths.h"
#include "platform/tempdir/PrivateTempFolder.h"

namespace Zelk::Platform {
namespace {

constexpr std::string_view kFolderName = "zelk-pdf";
constexpr std::string_view kFileName = "registry.db";
// How long a call waits for another process's transaction before it gives up (one of ours lasts
// milliseconds: a longer lock is a process that hangs on to it).
constexpr int kBusyTimeoutMs = kRegistryLockWaitMs;
// The log is folded into the database file once it holds this many pages (of 4 KiB).
constexpr int kCheckpointFrames = 128;

// Key paths and value names compare with SQLite's NOCASE, which folds ASCII letters only.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS registry_keys("
                                "  path TEXT NOT NULL COLLATE NOCASE PRIMARY KEY);"
                                "CREATE TABLE IF NOT EXISTS registry_values("
                                "  key TEXT NOT NULL COLLATE NOCASE,"
                                "  name TEXT NOT NULL COLLATE NOCASE,"
                                "  type INTEGER NOT NULL,"
                                "  data BLOB NOT NULL,"
                                "  PRIMARY KEY(key, name));";

std::string ConfigHomeFolder()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/')
        return config;
    const std::string home = HomeFolder();
    return home.empty() ? std::string() : JoinPath(home, ".config");
}

// Creates the folder and the missing folders above it (new ones with mode 0700).
bool MakeFolders(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

// Makes the database file, mode 0600, before SQLite opens it: SQLite would create it with the
// umask's mode, and gives its journal files the mode of the database file.
bool EnsureDatabaseFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    bool usable = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
    if (usable && (info.st_mode & 0077) != 0)
        usable = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return usable;
}

class Statement
{
public:
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
            m_statement = nullptr;
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool IsValid() const { return m_statement != nullptr; }
    sqlite3_stmt* Get() const { return m_statement; }

    void BindText(int index, std::u16string_view text)
    {
        // A null pointer would bind SQL NULL, which equals nothing; the empty name is a name.
        static constexpr char16_t kEmpty[] = u"";
        sqlite3_bind_text16(m_statement, index, text.empty() ? kEmpty : text.data(),
                            static_cast<int>(text.size() * sizeof(char16_t)), SQLITE_TRANSIENT);
    }
    void BindBlob(int index, std::span<const uint8_t> data)
    {
        static constexpr uint8_t kNothing = 0;
        sqlite3_bind_blob(m_statement, index, data.empty() ? &kNothing : data.data(),
                          static_cast<int>(data.size()), SQLITE_TRANSIENT);
    }
    void BindInt(int index, int64_t value) { sqlite3_bind_int64(m_statement, index, value); }
    int Step() { return sqlite3_step(m_statement); }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Another process holds the database for one short transaction: look again soon (SQLite's own
// waits grow in steps of up to 100 ms, far longer than one of our transactions lasts).
// The wait is measured from the first busy answer of the call, by the clock.
int WaitWhileBusy(void* since, int count)
{
    auto& start = *static_cast<std::chrono::steady_clock::time_point*>(since);
    if (count == 0)
        start = std::chrono::steady_clock::now();
    else if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kBusyTimeoutMs))
        return 0;
    ::usleep(250);
    return 1;
}

std::atomic<RegistryProblem> g_problem{RegistryProblem::NoProblem};

// Whether the database is out of use for this process.
bool IsOutOfUse()
{
    const RegistryProblem problem = g_problem.load();
    return problem == RegistryProblem::Locked || problem == RegistryProblem::Damaged;
}

void NoteProblem(RegistryProblem problem)
{
    RegistryProblem none = RegistryProblem::NoProblem;
    if (!g_problem.compare_exchange_strong(none, problem) && problem != RegistryProblem::ReadOnly)
        g_problem = problem; // a lock or damage outranks a refused write
}

// Records what a failed SQLite call says of the database.
void NoteResult(int result)
{
    switch (result & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        NoteProblem(RegistryProblem::Locked);
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        NoteProblem(RegistryProblem::Damaged);
        break;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
    case SQLITE_IOERR:
        NoteProblem(RegistryProblem::ReadOnly);
        break;
    default:
        break;
    }
}

// One connection for one call.
class Database
{
public:
    ~Database()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
    }

    // Opens an existing database for reading; false when there is none.
    bool OpenExisting()
    {
        if (IsOutOfUse())
            return false;
        const std::string path = RegistryDatabasePath();
        struct stat info
        {
        };
        if (path.empty() || ::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            return false;
        return Open(path);
    }

    // Opens the database, making its folder and file when missing, and starts a write
    // transaction with the tables in place.
    bool OpenForWriting()
    {
        if (IsOutOfUse())
            return false;
        const std::string config = ConfigHomeFolder();
        const std::string folder = config.empty() ? std::string() : JoinPath(config, kFolderName);
        if (config.empty() || !MakeFolders(config) || !EnsurePrivateFolder(folder) ||
            !EnsureDatabaseFile(JoinPath(folder, kFileName))) {
            NoteProblem(RegistryProblem::ReadOnly);
            return false;
        }
        if (!Open(JoinPath(folder, kFileName)))
            return false;
        // Write-ahead logging lets readers go on while one process writes. The mode stays with the
        // file; switching needs a moment alone with it, so a busy answer is tried again.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
        for (;;) {
            const int result = sqlite3_exec(m_db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            if (result == SQLITE_OK)
                break;
            if ((result & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline) {
                NoteResult(result);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A committed value survives the end of the process at once; only a power loss may take the
        // last ones back, never corrupting the file.
        return Execute("PRAGMA synchronous=NORMAL") && Execute("BEGIN IMMEDIATE") && Execute(kSchema);
    }

    // Records why the last call on the connection failed.
    void NoteFailure() const
    {
        if (m_db)
            NoteResult(sqlite3_extended_errcode(m_db));
    }

    bool Commit()
    {
        if (!Execute("COMMIT")) {
            Execute("ROLLBACK");
            return false;
        }
        // Folds the log into the file and empties it; when readers are in the way, a later commit
        // tries again.
        if (m_logFrames >= kCheckpointFrames)
            sqlite3_wal_checkpoint_v2(m_db, "main", SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
        return true;
    }

    bool Execute(const char* sql)
    {
        const int result = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (result != SQLITE_OK)
            NoteResult(result);
        return result == SQLITE_OK;
    }
    sqlite3* Handle() const { return m_db; }

private:
    bool Open(const std::string& path)
    {
        const int opened =
            sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr);
        if (opened != SQLITE_OK) {
            NoteResult(opened);
            return false;
        }
        sqlite3_busy_handler(m_db, WaitWhileBusy, &m_busySince);
        // Every call opens and closes the database. Folding the log into the file at each close
        // costs several disk flushes per value; the log is folded in when it has grown instead
        // (Commit), and a process that opens it alone reads it back, which stays cheap while short.
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_wal_hook(m_db, NoteLogSize, &m_logFrames);
        return true;
    }

    static int NoteLogSize(void* frames, sqlite3*, const char*, int count)
    {
        *static_cast<int*>(frames) = count;
        return SQLITE_OK;
    }

    sqlite3* m_db = nullptr;
    int m_logFrames = 0;
    std::chrono::steady_clock::time_point m_busySince;
};

// The parent keys of a normalized path, the path last: "A", "A\B", "A\B\C".
std::vector<std::u16string> KeyAndParents(const std::u16string& key)
{
    std::vector<std::u16string> keys;
    for (size_t at = key.find(u'\\'); at != std::u16string::npos; at = key.find(u'\\', at + 1))
        keys.push_back(key.substr(0, at));
    if (!key.empty())
        keys.push_back(key);
    return keys;
}

bool InsertKeyAndParents(Database& db, const std::u16string& path)
{
    for (const std::u16string& each : KeyAndParents(path)) {
        Statement insert(db.Handle(), "INSERT OR IGNORE INTO registry_keys(path) VALUES(?1)");
        insert.BindText(1, each);
        if (!insert.IsValid() || insert.Step() != SQLITE_DONE)
            return false;
    }
    return true;
}

} // namespace

RegistryProblem GetRegistryProblem()
{
    return g_problem.load();
}

void ForgetRegistryProblem()
{
    g_problem = RegistryProblem::NoProblem;
}

std::string RegistryDatabasePath()
{
    const std::string config = ConfigHomeFolder();
    return config.empty() ? std::string() : JoinPath(JoinPath(config, kFolderName), kFileName);
}

std::u16string NormalizeRegistryKey(std::u16string_view key)
{
    std::u16string out;
    size_t start = 0;
    while (start <= key.size()) {
        size_t end = key.find(u'\\', start);
        if (end == std::u16string_view::npos)
            end = key.size();
        if (end > start) {
            if (!out.empty())
                out.push_back(u'\\');
            out.append(key.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

std::optional<RegistryValue> QueryRegistryValue(RegistryRoot root, std::u16string_view key,
                                                std::u16string_view name)
{
    Database db;
    if (root != RegistryRoot::CurrentUser || !db.OpenExisting())
        return std::nullopt;
    // A database that no write has set up yet has no tables: the statement fails, nothing is found
    // (and no problem is noted: that failure is a plain error).
    Statement select(db.Handle(), "SELECT type, data FROM registry_values WHERE key = ?1 AND name = ?2");
    if (!select.IsValid()) {
        db.NoteFailure();
        return std::nullopt;
    }
    select.BindText(1, NormalizeRegistryKey(key));
    select.BindText(2, name);
    const int step = select.Step();
    if (step != SQLITE_ROW) {
        if (step != SQLITE_DONE)
            db.NoteFailure();
        return std::nullopt;
    }
    RegistryValue value;
    value.type = static_cast<uint32_t>(sqlite3_column_int64(select.Get(), 0));
    const auto* bytes = static_cast<const uint8_t*>(sqlite3_column_blob(select.Get(), 1));
    const int size = sqlite3_column_bytes(select.Get(), 1);
    if (bytes && size > 0)
        value.data.assign(bytes, bytes + size);
    return value;
}

bool SetRegistryValue(RegistryRoot root, std::u16string_view key, std::u16string_view name, uint32_t type,
                      std::span<const uint8_t> data)
{
    Database db;
    if (root != RegistryRoot::CurrentUser || !db.OpenForWriting())
        return false;
    const std::u16string path = NormalizeRegistryKey(key);
    if (!InsertKeyAndParents(db, path)) {
        db.NoteFailure();
        return false;
    }
    // A name written again in another case keeps its first spelling.
    Statement upsert(db.Handle(),
                     "INSERT INTO registry_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4) "
                     "ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
    if (!upsert.IsValid())
        return false;
    upsert.BindText(1, path);
    upsert.BindText(2, name);
    upsert.BindInt(3, type);
    upsert.BindBlob(4, data);
    if (upsert.Step() != SQLITE_DONE) {
        db.NoteFailure();
        return false;
    }
    return db.Commit();
}

bool RemoveRegistryValue(RegistryRoot root, std::u16string_view key, std::u16string_view name)
{
    if (root != RegistryRoot::CurrentUser)
        return true; // nothing is ever stored there
    if (!QueryRegistryValue(root, key, name))
        return true;
    Database db;
    if (!db.OpenForWriting())
        return false;
    Statement remove(db.Handle(), "DELETE FROM registry_values WHERE key = ?1 AND name = ?2");
    if (!remove.IsValid())
        return false;
    remove.BindText(1, NormalizeRegistryKey(key));
    remove.BindText(2, name);
    if (remove.Step() != SQLITE_DONE) {
        db.NoteFailure();
        return false;
    }
    return db.Commit();
}

std::vector<std::u16string> RegistrySubkeys(RegistryRoot root, std::u16string_view key)
{
    std::vector<std::u16string> names;
    Database db;
    if (root != RegistryRoot::CurrentUser || !db.OpenExisting())
        return names;
    const std::u16string path = NormalizeRegistryKey(key);
    Statement select(db.Handle(), "SELECT substr(path, length(?1) + 2) FROM registry_keys WHERE "
                                  "(substr(path, 1, length(?1) + 1) COLLATE NOCASE) = (?1 || '\\') "
                                  "AND instr(substr(path, length(?1) + 2), '\\') = 0 ORDER BY 1");
    if (!select.IsValid())
        return names;
    select.BindText(1, path);
    while (select.Step() == SQLITE_ROW) {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(select.Get(), 0));
        const int bytes = sqlite3_column_bytes16(select.Get(), 0);
        if (text && bytes > 0)
            names.emplace_back(text, static_cast<size_t>(bytes) / sizeof(char16_t));
    }
    return names;
}

bool CreateRegistryKey(RegistryRoot root, std::u16string_view key)
{
    const std::u16string path = NormalizeRegistryKey(key);
    Database db;
    if (path.empty() || root != RegistryRoot::CurrentUser || !db.OpenForWriting())
        return false;
    return InsertKeyAndParents(db, path) && db.Commit();
}

bool RemoveRegistryKey(RegistryRoot root, std::u16string_view key)
{
    const std::u16string path = NormalizeRegistryKey(key);
    if (path.empty())
        return false;
    if (root != RegistryRoot::CurrentUser)
        return true; // nothing is ever stored there
    if (RegistryDatabasePath().empty())
        return false;
    Database db;
    if (!db.OpenForWriting())
        return false;
    // The key itself and everything whose path continues it with "\", in any case.
    for (const char* sql : {"DELETE FROM registry_values WHERE key = ?1 OR "
                            "(substr(key, 1, length(?1) + 1) COLLATE NOCASE) = (?1 || '\\')",
                            "DELETE FROM registry_keys WHERE path = ?1 OR "
                            "(substr(path, 1, length(?1) + 1) COLLATE NOCASE) = (?1 || '\\')"}) {
        Statement remove(db.Handle(), sql);
        if (!remove.IsValid())
            return false;
        remove.BindText(1, path);
        if (remove.Step() != SQLITE_DONE)
            return false;
    }
    return db.Commit();
}

bool RegistryKeyExists(RegistryRoot root, std::u16string_view key)
{
    const std::u16string path = NormalizeRegistryKey(key);
    if (path.empty())
        return true; // the root itself
    Database db;
    if (root != RegistryRoot::CurrentUser || !db.OpenExisting())
        return false;
    Statement select(db.Handle(), "SELECT 1 FROM registry_keys WHERE path = ?1");
    if (!select.IsValid())
        return false;
    select.BindText(1, path);
    return select.Step() == SQLITE_ROW;
}

} // namespace Zelk::Platform
