#include "app/commands/core/commands/FileCommands.h"

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"

namespace Zelk::App {

void CloseFileAction::Refresh(const ActionParams& params)
{
    RefreshWhileViewActive(*this, params);
}

SaveFileAction::SaveFileAction()
{
    AddChildCommands(*this, {57643, 57644});
}

SaveFileAsAction::SaveFileAsAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

SendFileAction::SendFileAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

void SendFileAction::Refresh(const ActionParams& params)
{
    RefreshWhileViewActive(*this, params);
}

} // namespace Zelk::App
