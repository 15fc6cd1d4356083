#include "app/commands/core/commands/HelpCommands.h"

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "app/shell/core/ModulePath.h"
#include "app/shell/core/PdfAssociation.h"
#include "app/shell/core/ProgramLauncher.h"
#include "app/shell/core/texts/Languages.h"
#include "engine/objects/base/UString.h"
#include "platform/paths/Paths.h"

namespace Zelk::App {

namespace {

// The page's full path under the data folder; empty when the folder is unknown.
std::string DataFilePath(std::string_view relative)
{
    const std::string folder = GetDataFolder();
    return folder.empty() ? std::string() : Platform::JoinPath(folder, relative);
}

bool FileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

void RefreshForDataFile(Action& action, std::string_view relative)
{
    const std::string path = DataFilePath(relative);
    if (!path.empty())
        action.SetEnabled(FileExists(path));
}

// Only a page that is there is handed to the opener, which would otherwise show an error window
// of its own.
void OpenDataFile(std::string_view relative)
{
    const std::string path = DataFilePath(relative);
    if (!path.empty() && FileExists(path))
        OpenWithDesktop(path);
}

void OpenLink(const std::u16string& address)
{
    OpenWithDesktop(CUString(address).ToUtf8());
}

} // namespace

void LanguageAction::Execute(const ActionParams& params)
{
    if (HasMainFrame() && IsEnabled() && HoldsValue<unsigned int>(params)) {
        const int64_t language =
            static_cast<int64_t>(ParamsAs<unsigned int>(params).value) - kFirstLanguageEntry;
        // Outside the six entries SetLanguage takes English; a huge value must not wrap into them.
        SetLanguage(language >= 0 && language <= INT32_MAX ? static_cast<int32_t>(language) : -1);
    }
    Action::Execute(params);
    Refresh(params);
}

void LanguageAction::Refresh(const ActionParams& params)
{
    SetEnabled(HasMainFrame());
    // A refresh without a chosen entry (the program's start, a refresh of every command) checks
    // the entry of the language in use.
    if (HoldsValue<unsigned int>(params))
        Action::Refresh(params);
    else
        Action::Refresh(Params<unsigned int>(static_cast<unsigned int>(kFirstLanguageEntry + GetLanguage())));
}

void GettingStartedAction::Execute(const ActionParams&)
{
    OpenDataFile(kGettingStartedFile);
}

void GettingStartedAction::Refresh(const ActionParams&)
{
    RefreshForDataFile(*this, kGettingStartedFile);
}

void SupportAction::Execute(const ActionParams&)
{
    OpenLink(GetSupportLink());
}

void SupportAction::Refresh(const ActionParams&)
{
    Enable();
}

void HelpAction::Execute(const ActionParams&)
{
    OpenDataFile(kHelpFile);
}

void HelpAction::Refresh(const ActionParams&)
{
    RefreshForDataFile(*this, kHelpFile);
}

void AboutAction::Execute(const ActionParams& params)
{
    if (HasMainFrame() && IsEnabled())
        GetMainFrame()->ShowAboutBox();
    Action::Execute(params);
}

void AboutAction::Refresh(const ActionParams&)
{
    SetEnabled(HasMainFrame());
}

void DefaultAction::Execute(const ActionParams& params)
{
    if (HasMainFrame() && IsEnabled()) {
        if (CommandDialogs* dialogs = GetCommandDialogs())
            dialogs->RunAssociation();
        // The dialog's Yes may have changed the choice: the check is read again.
        Refresh(params);
    }
    Action::Execute(params);
}

void DefaultAction::Refresh(const ActionParams& params)
{
    SetEnabled(HasMainFrame());
    SetChecked(IsPdfAssociated());
    Action::Refresh(params);
}

void ExclusiveOfferAction::Execute(const ActionParams& params)
{
    OpenLink(GetOfferLink());
    Action::Execute(params);
}

void ExclusiveOfferAction::Refresh(const ActionParams&)
{
    Enable();
}

} // namespace Zelk::App
