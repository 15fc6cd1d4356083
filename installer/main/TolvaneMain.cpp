// tolvane: started by the setup program while it installs or removes the product; tells it which
// Office applications and browsers run and closes the ones it names, until it ends the
// conversation. No arguments, no files, no settings; always exits 0.
#include "installer/core/InteractionModule.h"
#include "installer/core/OfficeAutomation.h"
#include "installer/core/SetupPipe.h"

int main()
{
    Zelk::Installer::SystemOfficeAutomation automation;
    Zelk::Installer::SameLevelInteractionModule module(automation);
    Zelk::Installer::SetupPipe pipe(module);
    if (pipe.Connect(Zelk::Installer::SetupPipe::DefaultSocketPath()))
        pipe.Serve();
    return 0;
}
