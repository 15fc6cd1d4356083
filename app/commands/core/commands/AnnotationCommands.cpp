#include "app/commands/core/commands/AnnotationCommands.h"

#include "app/commands/core/CommandTable.h"

namespace Zelk::App {

HighlightAction::HighlightAction()
{
    AddChildCommands(*this, {2331, 2333, 2334, 2335, 2332, 2339, 2340,  2306,  2307, 2411,
                             2300, 2378, 2417, 2388, 2566, 2560, 2561,  2562,  2563, 2564,
                             2366, 2572, 2586, 2336, 2337, 2338, 57603, 57643, 57644});
}

HighlightPopupAction::HighlightPopupAction()
{
    AddChildCommands(*this,
                     {2331, 2333, 2334, 2335, 2332, 2339, 2340, 2336, 2337, 2338, 57603, 57643, 57644});
}

HighlightDeleteAction::HighlightDeleteAction()
{
    AddChildCommands(*this, {2336, 2337, 2338, 57603, 57643, 57644});
}

HideCommentsAction::HideCommentsAction()
{
    AddChildCommands(
        *this, {2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564, 2419, 2421, 2422, 2423});
}

StickerAction::StickerAction()
{
    AddChildCommands(*this, {2306, 2307, 2411, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564,
                             2366, 2572, 2586, 57603, 57643, 57644});
}

LinkAction::LinkAction()
{
    AddChildCommands(*this, {2306, 2307, 2411, 2300, 2336, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564,
                             2366, 2572, 2586, 57603, 57643, 57644});
}

LinkEditAction::LinkEditAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

LinkDeleteAction::LinkDeleteAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

StampAction::StampAction()
{
    AddChildCommands(*this, {2306, 2307, 2411, 2300, 2336, 2378, 2388, 2566, 2560, 2561, 2562, 2563, 2564,
                             2366, 2572, 2586, 57603, 57643, 57644});
}

AnnotationWidthAction::AnnotationWidthAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

AnnotationColorAction::AnnotationColorAction()
{
    AddChildCommands(*this, {2419, 2421, 2422, 57603, 57643, 57644});
}

SnapshotAction::SnapshotAction()
{
    AddChildCommands(*this, {2306, 2307, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564,
                             2366, 2572, 2586});
}

HeaderRetainAction::HeaderRetainAction()
{
    AddChildCommands(*this, {57603, 57643, 57644});
}

} // namespace Zelk::App
