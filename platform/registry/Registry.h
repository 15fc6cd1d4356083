#pragma once

// Our stand-in for the Windows registry: typed values under "\"-separated key paths, kept for the
// current user in one SQLite database, $XDG_CONFIG_HOME/zelk-pdf/registry.db (folder 0700, file
// 0600). Every call opens the database, runs one transaction and closes it again, so that
// several processes read and write at once without losing a value. The machine-wide roots exist
// but are empty and read-only here. Key and value names compare without regard to ASCII case and
// keep the spelling they were created with; the empty value name is the key's default value.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Zelk::Platform {

enum class RegistryRoot : uint8_t
{
    CurrentUser,
    LocalMachine,
    ClassesRoot,
};

// The roots by the names the callers know them by.
inline constexpr RegistryRoot HKEY_CURRENT_USER = RegistryRoot::CurrentUser;
inline constexpr RegistryRoot HKEY_LOCAL_MACHINE = RegistryRoot::LocalMachine;
inline constexpr RegistryRoot HKEY_CLASSES_ROOT = RegistryRoot::ClassesRoot;

// Value types: a text in UTF-16LE with its terminator, raw bytes, a little-endian 32-bit number.
inline constexpr uint32_t REG_SZ = 1;
inline constexpr uint32_t REG_BINARY = 3;
inline constexpr uint32_t REG_DWORD = 4;

struct RegistryValue
{
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

// The user's database file; empty when neither $XDG_CONFIG_HOME nor $HOME gives an absolute
// folder. Nothing is created here.
std::string RegistryDatabasePath();

// The value, or nothing when the key, the value or the database is missing or unreadable.
std::optional<RegistryValue> QueryRegistryValue(RegistryRoot root, std::u16string_view key,
                                                std::u16string_view name);

// Stores the value, creating the key and every key above it when missing. False when nothing was
// stored (a read-only root, no usable database folder, a database error).
bool SetRegistryValue(RegistryRoot root, std::u16string_view key, std::u16string_view name, uint32_t type,
                      std::span<const uint8_t> data);

// Creates the key, and every key above it, without a value. False when nothing was stored.
bool CreateRegistryKey(RegistryRoot root, std::u16string_view key);

// Removes the key with its values and every key below it, however deep. True when the key is gone
// afterwards, also when it never existed; false for the root itself (an empty path) and when the
// database cannot be changed.
bool RemoveRegistryKey(RegistryRoot root, std::u16string_view key);

// Removes one value of the key (the key stays). True when the value is gone afterwards, also when
// it never existed; false when the database cannot be changed.
bool RemoveRegistryValue(RegistryRoot root, std::u16string_view key, std::u16string_view name);

// The names of the key's direct subkeys, in the case they were first written, sorted; empty when
// the key has none or does not exist.
std::vector<std::u16string> RegistrySubkeys(RegistryRoot root, std::u16string_view key);

// Whether the key exists (was created by a write and not removed since).
bool RegistryKeyExists(RegistryRoot root, std::u16string_view key);

// The key path as it is stored: empty parts (a leading, doubled or trailing "\") dropped.
std::u16string NormalizeRegistryKey(std::u16string_view key);

// Why the user's settings cannot be kept, as the database first showed it in this process.
// Another process that holds the database locked beyond kRegistryLockWaitMs, and a damaged file,
// make every later call of the process fail at once (the program goes on with its defaults
// instead of waiting at every value); a database that cannot be written fails only the writes.
enum class RegistryProblem : uint8_t
{
    NoProblem,
    Locked,   // another process kept it locked
    Damaged,  // the file is not a database, or a damaged one
    ReadOnly, // the file or its folder cannot be written or read
};
inline constexpr int kRegistryLockWaitMs = 2000;
RegistryProblem GetRegistryProblem();
// Forgets the problem, so that the next call tries the database again (after the file was
// replaced; tests).
void ForgetRegistryProblem();

} // namespace Zelk::Platform
