// zelkpdf-thumbnailer -s SIZE [-t SECONDS] [-m MIB] IN OUT
//
// Draws page 1 of a PDF file as the desktop's thumbnail: the longer side SIZE pixels, an 8-bit RGB
// PNG written beside OUT and renamed onto it when whole. File managers start it once per file and
// wait for it, so it is bounded: past the wall-clock or the resident-memory bound it removes what
// it was writing and ends within a tick of its watchdog. It runs no document script and follows
// no action (nothing here reaches them), and writes nothing but OUT: the engine is not started as
// the program starts it (no execution log, no temporary folder of its own, no settings).
//
// Exit status: 0 drawn; 1 the file is refused (not a PDF, unreadable, a password needed, no page)
// or OUT cannot be written; 2 wrong arguments; 3 out of time; 4 out of memory.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/objects/base/Engine_Warning.h"
#include "engine/objects/base/Exceptions.h"
#include "shell/thumbnailer/ThumbnailArguments.h"
#include "tools/zelktool/PageRenderer.h"
#include "tools/zelktool/PngWriter.h"

namespace {

using namespace ZelkThumbnailer;

constexpr int kExitDrawn = 0;
constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;
constexpr int kExitTime = 3;
constexpr int kExitMemory = 4;
constexpr auto kTick = std::chrono::milliseconds(20);

enum class RunState : int
{
    Running,
    Committing, // the picture is whole and is being renamed onto OUT: the watchdog stands back
    GaveUp,
};

// Shared between the drawing and the watchdog: the new file's name once it exists, so that the
// watchdog can remove it. A fixed buffer, read by the watchdog only after `g_scratchKnown`.
std::atomic<RunState> g_state{RunState::Running};
char g_scratch[PATH_MAX + 1];
std::atomic<bool> g_scratchKnown{false};

void WriteLine(const std::string& line)
{
    const std::string text = "zelkpdf-thumbnailer: " + line + "\n";
    // One write, so that the line is whole even when the process ends right after.
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
}

// Ends the run for a broken bound unless the picture is already being put in place; the new file
// goes first, so that nothing is left at OUT or beside it.
void GiveUp(const std::string& line, int status)
{
    RunState running = RunState::Running;
    if (!g_state.compare_exchange_strong(running, RunState::GaveUp))
        return;
    if (g_scratchKnown.load())
        ::unlink(g_scratch);
    WriteLine(line);
    ::_exit(status);
}

int64_t ResidentBytes()
{
    FILE* statm = std::fopen("/proc/self/statm", "re");
    if (!statm)
        return 0;
    long long size = 0;
    long long resident = 0;
    const int read = std::fscanf(statm, "%lld %lld", &size, &resident);
    std::fclose(statm);
    return read == 2 ? resident * ::sysconf(_SC_PAGESIZE) : 0;
}

// Watches the run until it ends or breaks a bound.
void Watch(const ThumbnailArguments& arguments, std::chrono::steady_clock::time_point start)
{
    const auto deadline = start + std::chrono::seconds(arguments.seconds);
    int64_t memoryBound = arguments.memoryMiB * 1024 * 1024;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' shadow and bookkeeping are resident from the start and grow with every
    // allocation: the bound counts what the run adds to them.
    memoryBound += ResidentBytes();
#endif
    while (g_state.load() == RunState::Running) {
        if (ResidentBytes() > memoryBound)
            GiveUp(arguments.input + ": needs more than " + std::to_string(arguments.memoryMiB) + " MiB",
                   kExitMemory);
        if (std::chrono::steady_clock::now() >= deadline)
            GiveUp(arguments.input + ": gave up after " + std::to_string(arguments.seconds) + " s",
                   kExitTime);
        std::this_thread::sleep_for(kTick);
    }
}

// The address space as a hard backstop behind the watchdog's resident bound, for an allocation
// too large and too quick for a tick. Not under the sanitizers, which reserve terabytes of it.
void LimitAddressSpace([[maybe_unused]] int64_t memoryMiB)
{
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    // Code, stacks and the allocator's arenas take address space that is never resident.
    const rlim_t limit = static_cast<rlim_t>(memoryMiB) * 2 * 1024 * 1024 + (rlim_t{1} << 30);
    rlimit bound{limit, limit};
    ::setrlimit(RLIMIT_AS, &bound);
#endif
}

// The file opened with the empty user password only: a thumbnail never asks for one.
class ThumbnailDocument final : public Zelk::Document
{
public:
    bool RequestPassword() override { return GetSecurity().CheckUserPassword(Zelk::CAString("")); }
};

// Draws page 1 and puts the picture at OUT; the exit status.
int MakeThumbnail(const ThumbnailArguments& arguments)
{
    ThumbnailDocument document;
    if (!document.Load(Zelk::CUString::FromUtf8(arguments.input), Zelk::DocumentInfoDefaults{})) {
        WriteLine(arguments.input + ": a password is needed");
        return kExitRefused;
    }
    if (document.GetPageCount() < 1) {
        WriteLine(arguments.input + ": the file has no page");
        return kExitRefused;
    }
    Zelk::Page* page = document.GetPageList().PageAt(0);
    if (!page) {
        WriteLine(arguments.input + ": page 1 cannot be read");
        return kExitRefused;
    }
    const Zelk::Extent box = page->GetTurnedPageBoxSize();
    const PictureSize size = ThumbnailSize(box.width, box.height, arguments.size);
    ZelkTool::PageRenderer renderer;
    std::string error;
    // A page drawn only in part still shows what it has.
    if (renderer.DrawAtSize(document, 0, size.width, size.height, error) ==
        ZelkTool::PageRenderer::Result::Failed) {
        WriteLine(arguments.input + ": " + error);
        return kExitRefused;
    }
    ZelkTool::PngReplacement output(arguments.output);
    if (!output.IsOpen(error)) {
        WriteLine(error);
        return kExitRefused;
    }
    const std::string& scratch = output.GetScratchPath();
    if (scratch.size() <= PATH_MAX) {
        std::memcpy(g_scratch, scratch.c_str(), scratch.size() + 1);
        g_scratchKnown.store(true);
    }
    if (!output.Write(*renderer.GetImage(), error)) {
        WriteLine(error);
        return kExitRefused;
    }
    RunState running = RunState::Running;
    if (!g_state.compare_exchange_strong(running, RunState::Committing))
        ::pause(); // the watchdog has given up and ends the process
    if (!output.Commit(error)) {
        WriteLine(error);
        return kExitRefused;
    }
    return kExitDrawn;
}

std::string ErrorLine(const Zelk::CZelk_Exception& failure)
{
    // A decorated text names its message on a line of its own.
    std::string text = failure.GetText().Str();
    const size_t message = text.find("Message: ");
    if (message != std::string::npos)
        text = text.substr(message + 9);
    const size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

} // namespace

int main(int argc, char** argv)
{
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    const auto arguments = ParseThumbnailArguments(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!arguments) {
        WriteLine(error + " (usage: zelkpdf-thumbnailer -s SIZE [-t SECONDS] [-m MIB] IN OUT)");
        return kExitUsage;
    }
    // A bound on the size of files ends a write with an error, not the process.
    ::signal(SIGXFSZ, SIG_IGN);
    LimitAddressSpace(arguments->memoryMiB);
    // The engine's warnings are the program's messages to its user; a thumbnail has none.
    Zelk::SetEngineWarningHandler([](int32_t) {});
    std::thread watchdog(Watch, std::cref(*arguments), start);
    int status;
    try {
        status = MakeThumbnail(*arguments);
    } catch (const std::bad_alloc&) {
        WriteLine(arguments->input + ": needs more than " + std::to_string(arguments->memoryMiB) + " MiB");
        status = kExitMemory;
    } catch (const Zelk::CZelk_Exception& failure) {
        WriteLine(arguments->input + ": " + ErrorLine(failure));
        status = kExitRefused;
    } catch (const std::exception& failure) {
        WriteLine(arguments->input + ": " + failure.what());
        status = kExitRefused;
    }
    // The watchdog stops watching; one that has already given up ends the process itself.
    RunState running = RunState::Running;
    if (!g_state.compare_exchange_strong(running, RunState::GaveUp) && running == RunState::GaveUp)
        ::pause();
    g_state.store(RunState::GaveUp);
    watchdog.join();
    return status;
}
