// zelkpdf-convert [--mail] [--] FILE...: the command the file managers' "Convert to PDF" runs. It
// plays the file manager's context menu on PDFSkellan (Initialize with the selection,
// QueryContextMenu, InvokeCommand of "Convert to PDF" or, with --mail, "Convert to PDF and
// Email"), waits until the utilities library has no job left, and prints the PDF's path (exit 0)
// or one line on standard error (exit 1). As the menu does, only the first FILE is converted.
// zelkpdf-convert --install-actions | --remove-actions puts the file managers' actions for the
// current user in place, or takes them away; --print-service-menu PROGRAM prints the service
// menu for the program at that path (the install writes it system-wide). A wrong call exits 2.
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/com/ClassLayer.h"
#include "printcom/utilities/IPDFUtilities.h"
#include "shell/contextmenu/DropList.h"
#include "shell/contextmenu/PDFSkellan.h"
#include "shell/desktop/FileManagerActions.h"

using namespace Zelk;
using namespace Zelk::Shell;
namespace fs = std::filesystem;

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr auto kJobLimit = std::chrono::minutes(15);

// The menu the extension fills; this program only needs its commands' ids.
class CommandMenu final : public ShellMenu
{
public:
    bool InsertItem(uint32_t, uint32_t, std::u16string_view, std::string_view) override { return true; }
    bool InsertSeparator(uint32_t, uint32_t) override { return true; }
};

int Usage()
{
    std::fputs("usage: zelkpdf-convert [--mail] [--] FILE...\n"
               "       zelkpdf-convert --install-actions | --remove-actions\n"
               "       zelkpdf-convert --print-service-menu PROGRAM\n",
               stderr);
    return 2;
}

int Fail(const std::string& name, const std::string& reason)
{
    std::fprintf(stderr, "zelkpdf-convert: %s was not converted: %s\n", name.c_str(), reason.c_str());
    return 1;
}

bool HasPdfExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".pdf";
}

timespec CoarseNow()
{
    // File times come from the kernel's coarse clock: a file written after this moment never
    // looks older than it.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

bool WrittenSince(const std::string& path, const timespec& start)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return false;
    return info.st_mtim.tv_sec > start.tv_sec ||
           (info.st_mtim.tv_sec == start.tv_sec && info.st_mtim.tv_nsec >= start.tv_nsec);
}

std::string OwnPath()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string("zelkpdf-convert") : self.string();
}

int Convert(const std::vector<std::string>& files, bool mail)
{
    const fs::path input = fs::absolute(files.front()).lexically_normal();
    const std::string name = input.filename().string();
    if (HasPdfExtension(input)) {
        std::fprintf(stderr, "zelkpdf-convert: %s is already a PDF file\n", name.c_str());
        return 1;
    }
    std::error_code error;
    if (!fs::is_regular_file(input, error))
        return Fail(name, "there is no such file");
    std::vector<std::string> selection;
    for (const std::string& file : files)
        selection.push_back(fs::absolute(file).lexically_normal().string());

    Com::ComPtr<IShellExtInit> extension;
    if (const HRESULT created = Com::CoCreateInstance(CLSID_PDFSkellan, nullptr, Com::CLSCTX_INPROC_SERVER,
                                                      IID_IShellExtInit, extension.PutVoid());
        Com::FAILED(created))
        return Fail(name, "the context-menu extension is not available (" + Com::ErrorText(created) + ")");
    const Com::ComPtr<IDropListData> data = MakeDropList(std::move(selection));
    if (const HRESULT initialized = extension->Initialize(input.parent_path().string(), data.Get(), nullptr);
        Com::FAILED(initialized))
        return Fail(name, Com::ErrorText(initialized));
    Com::ComPtr<IContextMenu> menu = extension.As<IContextMenu>(IID_IContextMenu);
    if (!menu)
        return Fail(name, "the extension has no menu");
    CommandMenu items;
    menu->QueryContextMenu(&items, 0, 1, 0x7FFF, 0);
    const timespec start = CoarseNow();
    CommandInvocation command;
    command.verbOffset = mail ? kConvertAndMailOffset : kConvertOffset;
    menu->InvokeCommand(command);
    const std::string output = ConvertedPdfPath(input.string());
    extension.Reset();
    menu.Reset();

    // The job runs on the utilities library's thread; the library answers S_FALSE until it ends.
    const auto deadline = std::chrono::steady_clock::now() + kJobLimit;
    while (Com::ClassLibraryCanUnloadNow(Quaddix::CLSID_PDFUtilities) == Com::S_FALSE) {
        if (std::chrono::steady_clock::now() >= deadline)
            return Fail(name, "the conversion did not end within 15 minutes");
        std::this_thread::sleep_for(kPollInterval);
    }
    if (!WrittenSince(output, start))
        return Fail(name, "no PDF file came out of the print server");
    std::printf("%s\n", output.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string_view> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 &&
        (arguments[0] == "--install-actions" || arguments[0] == "--remove-actions")) {
        const App::DesktopFolders folders = App::UserDesktopFolders();
        const std::optional<std::string> problem = arguments[0] == "--install-actions"
                                                       ? InstallUserActions(folders, OwnPath())
                                                       : RemoveUserActions(folders);
        if (problem) {
            std::fprintf(stderr, "zelkpdf-convert: %s\n", problem->c_str());
            return 1;
        }
        return 0;
    }
    if (arguments.size() == 2 && arguments[0] == "--print-service-menu") {
        std::fputs(ServiceMenu(arguments[1]).c_str(), stdout);
        return 0;
    }
    bool mail = false;
    size_t at = 0;
    if (at < arguments.size() && arguments[at] == "--mail") {
        mail = true;
        ++at;
    }
    if (at < arguments.size() && arguments[at] == "--")
        ++at;
    else if (at < arguments.size() && arguments[at].starts_with("--"))
        return Usage();
    std::vector<std::string> files(arguments.begin() + static_cast<ptrdiff_t>(at), arguments.end());
    if (files.empty())
        return Usage();
    return Convert(files, mail);
}
