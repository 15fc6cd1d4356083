/*
 * Holds the engine's process-wide state and the folders, temporary names and font lookups built on
 * it. One record behind a mutex keeps the font callbacks, the product name and the shutdown steps;
 * callbacks and steps are copied out under the lock and called after it is released. Initialize
 * clears old temporary files, opens the log and then installs the callbacks, while Shutdown runs
 * the steps, clears the files again and closes the log last. The folder getters raise
 * CFile_Exception, which start-up, shutdown and the temporary file cleanup catch so that they
 * carry on without the folder.
 */
#include "engine/objects/startup/PDFZelk.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <vector>

#include "engine/objects/base/ErrorCodes.h"
#include "engine/objects/base/Execution_Log.h"
#include "platform/folders/UserFolders.h"
#include "platform/fonts/SystemFonts.h"
#include "platform/paths/Paths.h"
#include "platform/tempdir/PrivateTempFolder.h"
#include "platform/uuid/Guid.h"

namespace Zelk {
namespace {

constexpr std::string_view kDataFolderName = "Ostvik";
constexpr std::string_view kTempFolderName = "Temporary PDF Files";
// Tries at a fresh name when a temporary name is taken (which a GUID makes all but impossible).
constexpr int kTempNameAttempts = 8;

// The mutex guards every other field. The two font defaults make lookups work even before
// Initialize; an empty fontFace is a valid state that GetFontFace answers with GetFontFaceIndex.
struct EngineState
{
    std::mutex mutex;
    FontPathCallback fontPath = PDFZelk::FindSystemFontPath;
    FontFileCallback fontFile = PDFZelk::FindSystemFontFile;
    FontFaceCallback fontFace;
    CUString productName;
    std::vector<std::function<void()>> shutdownSteps;
};

// The record is built on first use, so code that runs before Initialize, such as an early
// AddShutdownStep, finds it ready.
EngineState& State()
{
    static EngineState state;
    return state;
}

// Makes the folder and any missing parent. False only when the folder cannot exist because its
// parent cannot be had; any other failure (access denied) leaves the path to its users.
bool MakeFolder(const std::string& path)
{
    // The error code overloads keep the filesystem calls from throwing on failure. The outcome of
    // the creation is not read, since the folder test after it decides. If "/a/b" cannot be made
    // but "/a" is a folder, the result is true, so true does not promise that the folder exists.
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (std::filesystem::is_directory(path, error))
        return true;
    return std::filesystem::is_directory(std::filesystem::path(path).parent_path(), error);
}

} // namespace

bool PDFZelk::Initialize(FontPathCallback fontPath, FontFileCallback fontFile, VersionCallback version,
                         WarningCallback warning, const CUString& productName, FontFaceCallback fontFace)
{
    DeleteTempFiles();
    try {
        OpenExecutionLog(GetDataDirectory().ToUtf8());
    } catch (const CFile_Exception&) {
        // Without a data folder the engine runs without its log.
    }
    EngineState& state = State();
    {
        std::lock_guard lock(state.mutex);
        // Empty callbacks are replaced here, so GetFontPath and GetFontFile have one to call after
        // start-up. fontFace is stored as given, because its empty state selects the built-in
        // lookup.
        state.fontPath = fontPath ? std::move(fontPath) : FontPathCallback(FindSystemFontPath);
        state.fontFile = fontFile ? std::move(fontFile) : FontFileCallback(FindSystemFontFile);
        state.fontFace = std::move(fontFace);
        state.productName = productName;
    }
    SetVersionCallback(std::move(version));
    SetEngineWarningHandler(warning ? std::move(warning) : WarningCallback(LogWarning));
    return true;
}

void PDFZelk::Shutdown()
{
    SetVersionCallback({});
    std::vector<std::function<void()>> steps;
    {
        EngineState& state = State();
        std::lock_guard lock(state.mutex);
        // Copied rather than moved, so the list remains for the next Shutdown. A step added while
        // these run is not in the copy and waits for that next call.
        steps = state.shutdownSteps;
    }
    // Outside the lock: a step may take locks of its own that are held while steps are added.
    for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        (*step)();
    // Runs after the steps, so that files they leave behind are deleted too.
    DeleteTempFiles();
    try {
        // Our folder goes too once it is empty; what is left in it is removed by a later start.
        ::rmdir(GetTempDirectory().ToUtf8().c_str());
    } catch (const CFile_Exception&) {
    }
    // Closed last, so the steps and the cleanup still have the log open.
    CloseExecutionLog();
}

void PDFZelk::AddShutdownStep(std::function<void()> step)
{
    EngineState& state = State();
    std::lock_guard lock(state.mutex);
    state.shutdownSteps.push_back(std::move(step));
}

CUString PDFZelk::GetDocumentsDirectory()
{
    const std::string documents = Platform::DocumentsFolder();
    if (documents.empty())
        ThrowDecorated<CFile_Exception>(kErrorNoEngineFolder, "No data directory found");
    // With the product name "Demo" the folder is "Demo Files". GetProductName takes the state
    // mutex itself, so this method must not be called with that mutex held.
    const std::string folder = Platform::JoinPath(documents, GetProductName().ToUtf8() + " Files");
    if (!MakeFolder(folder))
        ThrowDecorated<CFile_Exception>(kErrorNoEngineFolder, "No data directory found");
    return CUString::FromUtf8(folder);
}

CUString PDFZelk::GetDataDirectory()
{
    const std::string data = Platform::DataHomeFolder();
    if (data.empty())
        ThrowDecorated<CFile_Exception>(kErrorNoEngineFolder, "No data directory found");
    const std::string folder = Platform::JoinPath(data, kDataFolderName);
    if (!MakeFolder(folder))
        ThrowDecorated<CFile_Exception>(kErrorNoEngineFolder, "No data directory found");
    return CUString::FromUtf8(folder);
}

CUString PDFZelk::GetTempDirectory()
{
    const std::string root = Platform::PrivateTempRoot(kTempFolderName);
    if (root.empty())
        ThrowDecorated<CFile_Exception>(kErrorNoEngineFolder, "No temporary directory found");
    // The process folder lies directly under the shared root. DeleteTempFiles relies on this when
    // it takes the parent path as the place to look for other processes' folders.
    const std::string folder = Platform::JoinPath(root, Platform::ProcessFolderName());
    if (!Platform::EnsurePrivateFolder(folder))
        ThrowDecorated<CFile_Exception>(kErrorNoEngineFolder, "No temporary directory found");
    return CUString::FromUtf8(folder);
}

CUString PDFZelk::NewGuidString()
{
    return CUString::FromUtf8(Platform::NewGuidText());
}

CUString PDFZelk::NewGuidName()
{
    CUString name = NewGuidString();
    name.RemoveChar(u'-');
    return name;
}

CUString PDFZelk::MakeTempFileName(const CUString& extension)
{
    const std::string folder = GetTempDirectory().ToUtf8();
    std::string suffix = extension.ToUtf8();
    for (char& c : suffix) // the extension names a file in the folder, never another folder
        if (c == '/')
            c = '_';
    std::string path;
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
        path = Platform::JoinPath(folder, NewGuidName().ToUtf8() + "." + suffix);
        // The descriptor is closed at once because only the name is wanted. The empty file stays,
        // so the caller must open it as an existing file and not demand a new one.
        const int fd = Platform::CreateExclusiveFile(path);
        if (fd >= 0) {
            ::close(fd);
            break;
        }
        // Only a taken name is worth another try; a different error would most likely strike the
        // next name as well. errno must be read before another call can change it.
        if (errno != EEXIST)
            break; // the caller's own create reports what is wrong
    }
    return CUString::FromUtf8(path);
}

void PDFZelk::DeleteTempFiles()
{
    std::string folder;
    try {
        folder = GetTempDirectory().ToUtf8();
    } catch (const CFile_Exception&) {
        return;
    }
    if (DIR* listing = ::opendir(folder.c_str())) {
        // Paths are collected first and unlinked after the listing is closed, since deleting
        // entries while readdir walks the folder leaves it unspecified what it returns next.
        std::vector<std::string> files;
        while (const dirent* entry = ::readdir(listing)) {
            const std::string path = Platform::JoinPath(folder, entry->d_name);
            struct stat info
            {
            };
            // lstat judges a link itself, not its target: a link to a folder counts as a file
            // here, and unlink removes the link and leaves the folder alone.
            if (::lstat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
                files.push_back(path);
        }
        ::closedir(listing);
        for (const std::string& path : files)
            ::unlink(path.c_str());
    }
    Platform::RemoveStaleProcessFolders(std::filesystem::path(folder).parent_path().string());
}

void PDFZelk::SetFontCallbacks(FontPathCallback fontPath, FontFileCallback fontFile,
                               FontFaceCallback fontFace)
{
    std::lock_guard lock(State().mutex);
    // Empty callbacks are stored as they are, with no fallback to the built-in ones as in
    // Initialize; the getters test for them before calling.
    State().fontPath = std::move(fontPath);
    State().fontFile = std::move(fontFile);
    State().fontFace = std::move(fontFace);
}

int32_t PDFZelk::GetFontFace(const CAString& fontName, const CAString& path)
{
    // The callback is copied under the lock and called without it. The mutex is not recursive, so
    // a callback that itself calls GetProductName or SetFontCallbacks would otherwise deadlock.
    FontFaceCallback callback;
    {
        std::lock_guard lock(State().mutex);
        callback = State().fontFace;
    }
    return callback ? callback(fontName, path) : GetFontFaceIndex(fontName, path);
}

CAString PDFZelk::GetFontPath(const CAString& fontName)
{
    FontPathCallback callback;
    {
        std::lock_guard lock(State().mutex);
        callback = State().fontPath;
    }
    return callback ? callback(fontName) : CAString();
}

CAString PDFZelk::GetFontFile(const CAString& fontName, int32_t& faceNumber)
{
    FontFileCallback callback;
    {
        std::lock_guard lock(State().mutex);
        callback = State().fontFile;
    }
    // Without a callback the path is empty and faceNumber keeps the caller's value.
    return callback ? callback(fontName, faceNumber) : CAString();
}

void PDFZelk::ShowWarning(int32_t messageId)
{
    ReportEngineWarning(messageId);
}

CUString PDFZelk::GetProductName()
{
    std::lock_guard lock(State().mutex);
    return State().productName;
}

CAString PDFZelk::FindSystemFontPath(const CAString& fontName)
{
    auto found = Platform::FindSystemFont(fontName.View());
    return found ? CAString(found->path) : CAString();
}

int32_t PDFZelk::GetFontFaceIndex(const CAString& fontName, const CAString& path)
{
    auto found = Platform::FindSystemFont(fontName.View());
    // The paths are compared as exact text. If the catalogue lists the name as face 2 of
    // "/f/a.ttc", that path gives 2, while "/f/b.ttc" or another spelling of the same file gives
    // 0.
    return found && found->path == path.View() ? found->faceIndex : 0;
}

CAString PDFZelk::FindSystemFontFile(const CAString& fontName, int32_t& faceNumber)
{
    auto found = Platform::FindSystemFont(fontName.View());
    if (!found)
        return CAString();
    // Family 5 in bold italic (style 3) gives 5 * 4 + 3 = 23; dividing by 4 gives back family 5,
    // remainder 3. This holds only while styles stay within 0 to 3.
    faceNumber = found->familyNumber * 4 + found->style;
    return CAString(found->path);
}

void PDFZelk::LogWarning(int32_t messageId)
{
    WriteExecutionLog(CAString("Engine warning ") + CAString::ConstructFromInt(messageId));
}

namespace {

bool MatchesPattern(const std::string& pattern, const char* name)
{
    // fnmatch would demand a dot for "*.*", so a name like "README" needs the special case.
    // FNM_CASEFOLD lets "*.pdf" match "A.PDF".
    return pattern == "*.*" || ::fnmatch(pattern.c_str(), name, FNM_CASEFOLD) == 0;
}

} // namespace

bool ListFilesRecursive(ZelkList<CUString>& list, const CUString& folder, const CUString& pattern)
{
    if (folder.IsEmpty())
        return false;
    const std::string base = folder.ToUtf8();
    const std::string wildcard = pattern.ToUtf8();
    DIR* listing = ::opendir(base.c_str());
    if (!listing)
        return false;
    // Entries are gathered and the listing closed before going deeper, so only one folder is open
    // at a time however deep the tree is.
    std::vector<std::pair<std::string, bool>> entries; // path, is a folder
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        // The pattern applies to folders as well: under "*.pdf" a subfolder "old" is skipped with
        // all it holds, while "old.pdf" is entered.
        if (name == "." || name == ".." || !MatchesPattern(wildcard, entry->d_name))
            continue;
        const std::string path = Platform::JoinPath(base, name);
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        // For a link, stat overwrites info with the target's data, so a link to a file is recorded
        // as a file under the link's own path.
        if (S_ISLNK(info.st_mode) && (::stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode)))
            continue; // a dangling link, or a link to a folder, which could lead back up the tree
        entries.emplace_back(path, S_ISDIR(info.st_mode));
    }
    ::closedir(listing);
    for (const auto& [path, isFolder] : entries) {
        // The nested result is dropped: the return value speaks of this folder's own entries. A
        // matching but empty subfolder therefore gives true with nothing added to the list.
        if (isFolder)
            ListFilesRecursive(list, CUString::FromUtf8(path), pattern);
        else
            list.Add(CUString::FromUtf8(path));
    }
    return !entries.empty();
}

} // namespace Zelk
