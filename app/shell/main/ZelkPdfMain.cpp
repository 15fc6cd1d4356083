// zelkpdf: the program's entry. The command line, the single-instance lock and the hand-off to a
// running instance are settled before the toolkit starts, so that a second start and the "cc"
// re-save need no display; then the toolkit runs the application.
#include <wx/app.h>

#include <cstdlib>

#include "app/operations/OpenManager.h"
#include "app/operations/core/DocumentCore.h"
#include "app/shell/Application.h"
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

} // namespace

int main(int argc, char** argv)
{
    Zelk::App::CommandLineInfoEx info;
    Zelk::App::ParseCommandLine(info, argc, argv);
    Zelk::App::InstanceLock lock;
    switch (Zelk::App::DecideStartup(info, lock)) {
    case Zelk::App::StartupRole::HandedOff:
        return 0;
    case Zelk::App::StartupRole::Resave:
        return ResaveAndEnd(info);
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
