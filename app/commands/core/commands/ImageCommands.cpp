#include "app/commands/core/commands/ImageCommands.h"

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"
#include "app/commands/core/services/CommandDialogs.h"
#include "app/commands/core/services/DocumentView.h"
#include "app/commands/core/services/PermissionGate.h"

namespace Zelk::App {

InsertImageAction::InsertImageAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

CopyOriginalImageAction::CopyOriginalImageAction()
{
    AddChildCommands(*this, {57637, 2450});
}

CustomResolutionAction::CustomResolutionAction()
{
    AddChildCommands(*this, {57603, 57643, 57644, 2545, 2546, 2547});
}

PrintResolutionAction::PrintResolutionAction()
{
    AddChildCommands(*this, {57603, 57643, 57644, 2546, 2547});
}

OfficeResolutionAction::OfficeResolutionAction()
{
    AddChildCommands(*this, {57603, 57643, 57644, 2545, 2547});
}

WebResolutionAction::WebResolutionAction()
{
    AddChildCommands(*this, {57603, 57643, 57644, 2545, 2546});
}

ClippAction::ClippAction()
{
    AddChildCommands(*this,
                     {2306, 2307, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563,  2564,
                      2366, 2572, 2586, 2548, 2547, 2546, 2545, 2380, 2375, 2376, 2377, 2401, 57603, 57604});
}

CropAction::CropAction()
{
    AddChildCommands(*this,
                     {2586, 2306, 2411, 2300, 2336, 2378, 2417, 2388,  2566, 2560, 2561, 2562, 2563,  2564,
                      2366, 2572, 2548, 2547, 2546, 2545, 2380, 57635, 2375, 2376, 2377, 2401, 57603, 57604});
}

void RecognizeAction::Execute(const ActionParams& params)
{
    if (DocumentView* view = GetActiveView(); view && IsEnabled()) {
        CommandDialogs* dialogs = GetCommandDialogs();
        if (dialogs && view->GetPermissionGate().IsAllowed(PermissionOperation::Copy, true)) {
            if (const Zelk::Image* picture = view->GetSelectedImage())
                dialogs->RunRecognize(*picture);
        }
    }
    Action::Execute(params);
}

void RecognizeAction::Refresh(const ActionParams& params)
{
    DocumentView* view = GetActiveView();
    SetEnabled(view && view->GetPermissionGate().ShouldPrompt(PermissionOperation::Copy) &&
               view->GetSelectedImage());
    Action::Refresh(params);
}

} // namespace Zelk::App
