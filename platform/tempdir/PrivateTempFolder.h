#pragma once

// Temporary files of this platform live in a folder that only the user can enter: <base>/<name>-
// <uid>, mode 0700, checked with lstat to be a real folder owned by the user, where the base is
// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp. Inside it, each process keeps its files in its own
// subfolder named "<pid>-<start time>", so that one process never deletes another's files and
// a folder outlives its process only until the next start-up notices that the process is gone.
#include <string>
#include <string_view>

namespace Zelk::Platform {

// The user's private folder for the given name, created when absent; empty when no candidate
// base gives a folder that is safe to use.
std::string PrivateTempRoot(std::string_view name);

// Makes the folder with mode 0700 unless it exists; true when the path is then a folder (not
// a link) owned by the user and closed to others (a folder of the user's that others could
// enter is closed first).
bool EnsurePrivateFolder(const std::string& path);

// This process's subfolder name: "<pid>-<start time in clock ticks since boot>".
std::string ProcessFolderName();
// True when the folder name is one of ProcessFolderName's form and its process still runs;
// false for a process that ended (or a pid that another process took since).
bool IsLiveProcessFolder(std::string_view name);
// True when the name has ProcessFolderName's form.
bool IsProcessFolderName(std::string_view name);

// Removes, with everything in them, the subfolders of root that belong to processes that no
// longer run. Other entries are left alone. Failures are ignored.
void RemoveStaleProcessFolders(const std::string& root);

// Creates a new file that must not exist yet (no link is followed), mode 0600. Returns the
// descriptor, or -1 with errno set (EEXIST when the name is taken).
int CreateExclusiveFile(const std::string& path);

// Opens (creating, mode 0600, no link followed) a lock file of the user's and locks it with flock
// without waiting. The descriptor, which holds the lock until it is closed (the kernel drops it
// with the process, however it ends); -1 with held true when another process holds the lock, -1
// with held false when no lock can be had (the file cannot be made, or is no regular file of the
// user's).
int LockUserFile(const std::string& path, bool& held);

} // namespace Zelk::Platform
