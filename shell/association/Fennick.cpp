// libfennick.so: the program's PDF association for the setup program, on the user's desktop
// folders (mimeapps.list and the desktop entry, see PdfAssociation).
#include "shell/association/Fennick.h"

#include <filesystem>
#include <string>

#include "app/shell/core/PdfAssociation.h"
#include "platform/codepage/CodePage.h"

namespace {

using Zelk::App::PdfAssociation;

// The association of the current user; programFolder names the program's folder when the entry
// is to be written.
PdfAssociation UserAssociation(std::string programFolder = {})
{
    std::string program;
    if (!programFolder.empty()) {
        std::filesystem::path folder = std::filesystem::absolute(programFolder).lexically_normal();
        program = (folder / "zelkpdf").lexically_normal().string();
    }
    return PdfAssociation(Zelk::App::UserDesktopFolders(), program);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) void RegisterApplication(const char16_t* folder)
{
    if (!folder || !folder[0])
        return;
    UserAssociation(Zelk::Platform::WideToAnsi(folder)).RegisterApplication();
}

__attribute__((visibility("default"))) void UnRegisterApplication()
{
    UserAssociation().UnregisterApplication();
}

__attribute__((visibility("default"))) void SetAssociation()
{
    UserAssociation().Associate();
}

__attribute__((visibility("default"))) void RestoreAssociation()
{
    UserAssociation().Restore();
}

__attribute__((visibility("default"))) bool IsAssociated()
{
    return UserAssociation().IsAssociated();
}

} // extern "C"
