#include "app/commands/core/commands/ViewCommands.h"

#include "app/commands/core/CommandHost.h"
#include "app/commands/core/CommandTable.h"

namespace Zelk::App {

HandModeAction::HandModeAction()
{
    AddChildCommands(*this, {2307, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564,
                             2366, 2572, 2586, 2380, 57637});
}

CopyModeAction::CopyModeAction()
{
    AddChildCommands(
        *this, {2306, 2411, 2300, 2336, 2378, 2417, 2388, 2566, 2560, 2561, 2562, 2563, 2564, 2366, 2572});
}

void BookmarksAction::Refresh(const ActionParams& params)
{
    RefreshWhileViewActive(*this, params);
}

QuickFindAction::QuickFindAction()
{
    AddChildCommands(*this, {2312, 2313, 1920, 1921, 2314});
}

void QuickFindAction::Refresh(const ActionParams& params)
{
    RefreshWhileViewActive(*this, params);
}

GoToPrevPageAction::GoToPrevPageAction()
{
    AddChildCommands(*this, {2312, 1920, 1921, 2314});
}

GoToNextPageAction::GoToNextPageAction()
{
    AddChildCommands(*this, {2313, 1920, 1921, 2314});
}

GoToHomePageAction::GoToHomePageAction()
{
    AddChildCommands(*this, {2313});
}

GoToEndPageAction::GoToEndPageAction()
{
    AddChildCommands(*this, {2312});
}

GoToPageAction::GoToPageAction()
{
    AddChildCommands(*this, {2313, 2312, 1920, 1921});
}

ZoomAction::ZoomAction()
{
    AddChildCommands(*this, {2324, 2325, 2328, 2326, 2327, 1923, 2314});
}

ZoomInAction::ZoomInAction()
{
    AddChildCommands(*this, {2573, 2325, 2328, 2326, 2327, 1923, 2314});
}

ZoomOutAction::ZoomOutAction()
{
    AddChildCommands(*this, {2573, 2324, 2328, 2326, 2327, 1923, 2314});
}

ActualSizeAction::ActualSizeAction()
{
    AddChildCommands(*this, {2573, 2324, 2325, 2326, 2327, 1923});
}

FitPageAction::FitPageAction()
{
    AddChildCommands(*this, {2573, 2324, 2325, 2328, 2327, 1923});
}

FitWidthAction::FitWidthAction()
{
    AddChildCommands(*this, {2573, 2324, 2325, 2328, 2326, 1923});
}

SingleAction::SingleAction()
{
    AddChildCommands(*this, {2317, 2318, 2319, 1924, 2573, 2314});
}

ContinuousAction::ContinuousAction()
{
    AddChildCommands(*this, {2316, 2318, 2319, 1924, 2573, 2314});
}

FacingAction::FacingAction()
{
    AddChildCommands(*this, {2316, 2317, 2319, 1924, 2573, 2314});
}

FacingContinuousAction::FacingContinuousAction()
{
    AddChildCommands(*this, {2316, 2317, 2318, 1924, 2573, 2314});
}

LeftRotateAction::LeftRotateAction()
{
    AddChildCommands(*this, {2573, 2314});
}

void LeftRotateAction::Refresh(const ActionParams& params)
{
    RefreshWhileViewActive(*this, params);
}

RightRotateAction::RightRotateAction()
{
    AddChildCommands(*this, {2573, 2314});
}

void RightRotateAction::Refresh(const ActionParams& params)
{
    RefreshWhileViewActive(*this, params);
}

} // namespace Zelk::App
