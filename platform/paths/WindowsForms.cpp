/*
 * Answers where things lie for the running program: its own folder, the spool, the output folder,
 * the log, and the commands that open mail. Most answers are worked out afresh from the process,
 * its environment or the given text, and an empty string stands for failure. LogFolder is the one
 * that also creates folders, so asking for a log path through LogFilePath can change the disk.
 */
#include "platform/paths/WindowsForms.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/folders/UserFolders.h"
#include "platform/paths/Paths.h"
#include "platform/tempdir/PrivateTempFolder.h"

namespace Zelk::Platform {
namespace {

bool IsFolder(const std::string& path)
{
    struct stat info
    {
    };
    // stat follows symbolic links, so a link to a folder counts as a folder.
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WithSlash(std::string folder)
{
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}

} // namespace

std::string ApplicationFolder()
{
    std::error_code error;
    // The link /proc/self/exe names the running executable whatever the working directory or the
    // way it was started.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || program.empty())
        return {};
    return WithSlash(program.parent_path().string());
}

std::string MainProgramPath()
{
    const std::string folder = ApplicationFolder();
    return folder.empty() ? std::string() : folder + std::string(kMainProgramName);
}

std::string SpoolRootOfDeviceUri(std::string_view deviceUri)
{
    if (deviceUri.starts_with(kDeviceUriScheme)) {
        std::string_view root = deviceUri.substr(kDeviceUriScheme.size());
        // Stops at one character so that a root of "/" survives; "/srv/jobs//" becomes
        // "/srv/jobs".
        while (root.size() > 1 && root.back() == '/')
            root.remove_suffix(1);
        // A relative root or one with a ".." step after a slash falls through to the default root.
        if (root.starts_with('/') && root.find("/../") == std::string_view::npos && !root.ends_with("/.."))
            return std::string(root);
    }
    return std::string(kDefaultSpoolRoot);
}

std::string UserSpoolFolder(std::string_view spoolRoot)
{
    return WithSlash(JoinPath(spoolRoot, std::to_string(::getuid())));
}

std::string DefaultOutputFolder()
{
    constexpr std::string_view kFolderName = "Zelk PDF Files";
    // The order is the preference; only the base is checked, and the subfolder may not exist yet.
    for (const std::string& base : {DocumentsFolder(), HomeFolder()}) {
        if (IsFolder(base))
            return JoinPath(base, kFolderName);
    }
    return {};
}

bool IsAbsolutePath(std::string_view path)
{
    return path.starts_with('/');
}

std::string_view FileNamePart(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string LogFolder()
{
    std::string state;
    const char* configured = std::getenv("XDG_STATE_HOME");
    // A relative or empty XDG_STATE_HOME is ignored, as the XDG rules ask, and the home folder is
    // used instead.
    if (configured && configured[0] == '/') {
        state = configured;
    } else {
        const std::string home = HomeFolder();
        if (home.empty())
            return {};
        state = JoinPath(home, ".local/state");
    }
    std::error_code error;
    // The error is not examined here, because EnsurePrivateFolder below decides whether the folder
    // can be had.
    std::filesystem::create_directories(state, error);
    const std::string folder = JoinPath(state, "zelk-pdf");
    return EnsurePrivateFolder(folder) ? WithSlash(folder) : std::string();
}

std::string LogFilePath(std::optional<std::string_view> moduleName)
{
    const std::string folder = LogFolder();
    if (folder.empty())
        return {};
    if (!moduleName)
        return folder + "Log.txt";
    // Only the name's last part: a module name never leads the log out of its folder.
    std::string name(FileNamePart(*moduleName));
    // "a/b" logs to "b.log", while "a/" leaves an empty part and logs to "Log.log".
    if (name.empty() || name == "." || name == "..")
        name = "Log";
    return folder + name + ".log";
}

std::vector<std::string> MailWithAttachmentCommand(std::string_view file)
{
    // The file is an argument of its own, so blanks in its path need no quoting.
    return {"xdg-email", "--utf8", "--attach", std::string(file)};
}

std::vector<std::string> EmptyMailCommand()
{
    return {"xdg-open", "mailto:"};
}

} // namespace Zelk::Platform
