// zelkpdf: the program's entry. The command line, the single-instance lock and the hand-off to a
// running instance are settled before the toolkit starts, so that a second start, the "cc"
// re-save and printing from the command line need no display; then the toolkit runs the
// application.
#include <wx/app.h>

#include <cstdlib>
#include <iostream>

#include "app/operations/OpenManager.h"
#include "app/operations/PrintManager.h"
#include "app/operations/core/DocumentCore.h"
#include "app/operations/core/PrintCommand.h"
#include "app/shell/Application.h"
#include "app/shell/core/StartPhase.h"
#include "app/shell/core/Startup.h"
#include "engine/objects/startup/PDFZelk.h"

wxIMPLEMENT_APP_NO_MAIN(Zelk::Gui::Application);

namespace {

// "cc": the file is re-saved in place when it is a PDF; the process ends with 0 whatever happens.
int ResaveAndEnd(const Zelk::App::CommandLineInfoEx& info)
{
    if (info.FileName().empty() || !Zelk::Gui::HasPdfExtension(info.FileName()))
        return 0;
    Zelk::PDFZelk::Initialize({}, {}, {}, {}, Zelk::CUString(u"Zelk PDF"));
    Zelk::App::ResaveConvertedPdf(info.FileName());
    Zelk::PDFZelk::Shutdown();
    return 0;
}

// Follows nothing: printing without a display shows no progress.
class SilentMonitor final : public Zelk::App::PrintMonitor
{
public:
    void SetTitle(const std::string&) override {}
    void SetStatus(const std::string&) override {}
    void SetProgress(int32_t) override {}
    bool IsStopRequested() const override { return false; }
    bool AskHighQuality() override { return true; }
};

// "p" and "pt": the whole file on the default or the named queue, under a progress dialog when
// there is a display, an encrypted file opened with "--password"; 0 once the scheduler has the
// job, else 1 with one line on standard error.
int PrintAndEnd(const Zelk::App::CommandLineInfoEx& info, char* program)
{
    if (info.FileName().empty()) {
        std::cerr << "zelkpdf: no file to print\n";
        return 1;
    }
    Zelk::PDFZelk::Initialize({}, {}, {}, {}, Zelk::CUString(u"Zelk PDF"));
    const auto catalogue = Zelk::App::MakeCupsPrinterCatalogue();
    std::string error;
    bool printed = false;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    int toolkitArgc = 1;
    char* toolkitArgv[] = {program, nullptr};
    if (((display && *display) || (wayland && *wayland)) && wxEntryStart(toolkitArgc, toolkitArgv)) {
        printed = Zelk::Gui::PrintFileUnderProgress(info.FileName(), info.PrinterName(), info.Password(),
                                                    *catalogue, error);
        wxEntryCleanup();
    } else {
        SilentMonitor monitor;
        printed = Zelk::App::PrintFile(info.FileName(), info.PrinterName(), info.Password(), *catalogue,
                                       monitor, error);
    }
    Zelk::PDFZelk::Shutdown();
    if (!printed)
        std::cerr << "zelkpdf: cannot print " << info.FileName() << ": " << error << "\n";
    return printed ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    Zelk::App::TraceStartStep("libraries loaded");
    Zelk::App::CommandLineInfoEx info;
    Zelk::App::ParseCommandLine(info, argc, argv);
    Zelk::App::InstanceLock lock;
    switch (Zelk::App::DecideStartup(info, lock)) {
    case Zelk::App::StartupRole::HandedOff:
        return 0;
    case Zelk::App::StartupRole::Resave:
        return ResaveAndEnd(info);
    case Zelk::App::StartupRole::Print:
        return PrintAndEnd(info, argv[0]);
    case Zelk::App::StartupRole::NewInstance:
    case Zelk::App::StartupRole::FirstInstance:
        break;
    }
    Zelk::Gui::Application::SetStartupCommandLine(info);
    // Scroll bars that stay in sight, so that the reader sees where in the document a window is
    // (GTK shows them only while the mouse moves unless the user asked otherwise).
    ::setenv("GTK_OVERLAY_SCROLLING", "0", 0);
    // The toolkit sees only the program name: the switches are ours.
    int toolkitArgc = 1;
    return wxEntry(toolkitArgc, argv);
}
