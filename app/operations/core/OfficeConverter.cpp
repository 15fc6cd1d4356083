#include "app/operations/core/OfficeConverter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "app/operations/core/Spawner.h"
#include "engine/objects/startup/PDFZelk.h"
#include "platform/codepage/CodePage.h"
#include "platform/com/ClassLayer.h"
#include "platform/paths/Paths.h"
#include "platform/process/Process.h"
#include "printcom/utilities/IPDFUtilities.h"

namespace fs = std::filesystem;

namespace Zelk::App {

namespace {

using Platform::FileUrl;

// One user profile serves one soffice at a time: conversions of the process take turns.
std::mutex g_conversionLock;

// Where Debian keeps the program that starts another under resource limits.
constexpr const char* kPrlimit = "/usr/bin/prlimit";

std::string LowerExtension(const fs::path& path)
{
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The process's LibreOffice profile in the private temporary folder, named once per process;
// soffice fills it on its first run.
const std::string& ProfileFolder()
{
    static const std::string folder =
        PDFZelk::GetTempDirectory().ToUtf8() + "/office-profile-" + PDFZelk::NewGuidName().ToUtf8();
    return folder;
}

// Puts the file at the target, replacing it: renamed within a file system, else copied beside the
// target and renamed over it, so that the target is never seen half written.
bool MoveReplacing(const fs::path& from, const fs::path& to)
{
    std::error_code error;
    fs::rename(from, to, error);
    if (!error)
        return true;
    const fs::path partial = to.string() + ".part-" + PDFZelk::NewGuidName().ToUtf8();
    if (!fs::copy_file(from, partial, fs::copy_options::none, error)) {
        fs::remove(partial, error);
        return false;
    }
    fs::rename(partial, to, error);
    if (error) {
        fs::remove(partial, error);
        return false;
    }
    fs::remove(from, error);
    return true;
}

// The print server's road: the file is printed to the virtual printer by the utilities class and
// the conversion waited for.
class PrintedUtilities final : public PDFUtilities
{
public:
    explicit PrintedUtilities(Com::ComPtr<Quaddix::IPDFUtilities> utilities)
        : m_utilities(std::move(utilities))
    {
    }
    int Print(std::string_view input, std::string_view output) override
    {
        const Com::HRESULT result =
            m_utilities->Print(Platform::AnsiToWide(input), Platform::AnsiToWide(output));
        return Com::SUCCEEDED(result) ? kPrinted : kConversionFailed;
    }

private:
    Com::ComPtr<Quaddix::IPDFUtilities> m_utilities;
};

} // namespace

std::unique_ptr<PDFUtilities> PDFUtilities::CreatePrinted()
{
    Com::ComPtr<Quaddix::IPDFUtilities> utilities;
    if (Com::FAILED(Com::CoCreateInstance(Quaddix::CLSID_PDFUtilities, nullptr, Com::CLSCTX_INPROC_SERVER,
                                          Quaddix::IID_IPDFUtilities, utilities.PutVoid())) ||
        !utilities)
        return nullptr;
    return std::make_unique<PrintedUtilities>(std::move(utilities));
}

std::unique_ptr<PDFUtilities> PDFUtilities::Create()
{
    if (std::unique_ptr<PDFUtilities> printed = CreatePrinted())
        return printed;
    std::string soffice = OfficeConverter::FindOnPath("soffice");
    if (soffice.empty())
        return nullptr;
    return std::make_unique<OfficeConverter>(std::move(soffice));
}

std::string OfficeConverter::FindOnPath(std::string_view program)
{
    return Platform::FindProgramOnPath(program);
}

int OfficeConverter::Print(std::string_view input, std::string_view output)
{
    return Convert(input, output, "pdf", ".pdf");
}

int OfficeConverter::Convert(std::string_view input, std::string_view output, std::string_view format,
                             std::string_view extension)
{
    const std::lock_guard lock(g_conversionLock);
    // Checked here: started through prlimit, a missing program would look like a failed conversion.
    if (access(m_soffice.c_str(), X_OK) != 0)
        return kCannotStart;
    std::error_code error;
    const fs::path source = fs::absolute(fs::path(input), error);
    if (error)
        return kCannotStart;
    std::string outputFolder;
    std::string profile;
    try {
        profile = ProfileFolder();
        outputFolder =
            PDFZelk::GetTempDirectory().ToUtf8() + "/office-out-" + PDFZelk::NewGuidName().ToUtf8();
    } catch (const std::exception&) {
        return kCannotStart;
    }
    if (mkdir(outputFolder.c_str(), 0700) != 0)
        return kCannotStart;
    struct FolderRemover
    {
        std::string folder;
        ~FolderRemover()
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } remover{outputFolder};

    std::vector<std::string> arguments;
    // The bound is set by prlimit, which then becomes soffice (the same process, the same group).
    const std::string prlimit = access(kPrlimit, X_OK) == 0 ? std::string(kPrlimit) : FindOnPath("prlimit");
    if (!prlimit.empty())
        arguments = {prlimit, "--as=" + std::to_string(kMemoryLimitBytes), "--"};
    arguments.insert(arguments.end(), {m_soffice, "--headless", "--norestore", "--nologo", "--nodefault",
                                       "-env:UserInstallation=" + FileUrl(profile)});
    if (LowerExtension(source) == ".txt")
        arguments.push_back("--infilter=Text (encoded):UTF8,LF,,,");
    arguments.insert(arguments.end(),
                     {"--convert-to", std::string(format), "--outdir", outputFolder, source.string()});
    const pid_t child = SpawnProcess(arguments, true);
    if (child < 0)
        return kCannotStart;
    // soffice runs its office process as a child of its own: at the limit or a stop the whole group
    // goes.
    const std::optional<int> status = Platform::WaitForExit(child, m_timeLimit, m_stop);
    if (!status)
        return m_stop && m_stop->load() ? kStopped : kTimedOut;
    // soffice answers 0 also when it could not read the input: the converted file is the answer.
    const fs::path converted = fs::path(outputFolder) / (source.stem().string() + std::string(extension));
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != 0 || !fs::is_regular_file(converted, error) ||
        fs::file_size(converted, error) == 0)
        return kConversionFailed;
    return MoveReplacing(converted, fs::path(output)) ? kPrinted : kCannotMove;
}

PrintToPdfError::PrintToPdfError(int result)
    : std::runtime_error("The conversion to PDF failed with code " + std::to_string(result)), code(result)
{
}

bool PrintToPdf(std::string_view input, std::string_view output, PDFUtilities* utilities)
{
    std::unique_ptr<PDFUtilities> own;
    if (!utilities) {
        own = PDFUtilities::Create();
        utilities = own.get();
    }
    if (!utilities)
        return false;
    const int result = utilities->Print(input, output);
    if (result != PDFUtilities::kPrinted)
        throw PrintToPdfError(result);
    return true;
}

bool ConvertToPdf(std::string_view input, std::string_view output, PDFUtilities* utilities)
{
    try {
        return PrintToPdf(input, output, utilities);
    } catch (const PrintToPdfError&) {
        return false;
    }
}

} // namespace Zelk::App
