// brisset [-RegServer | -UnregServer | {CLSID}]: the preview handler's surrogate. The command line
// is its arguments joined by blanks. Registering and unregistering end with the result as exit
// status (0 for success); otherwise the process serves the class until FreeSurrogate or until
// nobody has used it for 5 s.
#include <filesystem>
#include <string>

#include "shell/surrogate/PreviewSurrogate.h"

int main(int argc, char** argv)
{
    std::string line;
    for (int index = 1; index < argc; ++index)
        line += (index > 1 ? " " : "") + std::string(argv[index]);
    const Zelk::Shell::SurrogateCommand command = Zelk::Shell::ParseSurrogateCommandLine(line);
    std::error_code error;
    const std::string program = std::filesystem::read_symlink("/proc/self/exe", error).string();
    switch (command.action) {
    case Zelk::Shell::SurrogateCommand::Action::Register:
        return Zelk::Shell::RegisterSurrogate(program);
    case Zelk::Shell::SurrogateCommand::Action::Unregister:
        return Zelk::Shell::UnregisterSurrogate();
    case Zelk::Shell::SurrogateCommand::Action::Serve:
        break;
    }
    return Zelk::Shell::RunSurrogate(command.clsid);
}
