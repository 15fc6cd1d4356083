/*
 * Gives the ribbon's group commands and the menu button command their state, while their Execute
 * overrides stay empty and so bypass the base class. Groups are made visible and pass the
 * parameters to the base Refresh; the menu button command follows the active view instead.
 */
#include "app/commands/core/commands/GroupCommands.h"

#include "app/commands/core/CommandHost.h"

namespace Zelk::App {

namespace {

// A group command is always shown; its ribbon groups take what the parameters carry.
void RefreshGroupCommand(Action& group, const ActionParams& params)
{
    group.SetVisible(true);
    // Qualified to call the base directly; a virtual call would come back here without end.
    group.Action::Refresh(params);
}

} // namespace

void EmptyAction::Execute(const ActionParams&) {}

void EmptyAction::Refresh(const ActionParams& params)
{
    RefreshWhileViewActive(*this, params);
}

void ExportGroupAction::Execute(const ActionParams&) {}

void ExportGroupAction::Refresh(const ActionParams& params)
{
    RefreshGroupCommand(*this, params);
}

void ImageGroupAction::Execute(const ActionParams&) {}

void ImageGroupAction::Refresh(const ActionParams& params)
{
    RefreshGroupCommand(*this, params);
}

void FormatGroupAction::Execute(const ActionParams&) {}

void FormatGroupAction::Refresh(const ActionParams& params)
{
    RefreshGroupCommand(*this, params);
}

void FieldsGroupAction::Execute(const ActionParams&) {}

void FieldsGroupAction::Refresh(const ActionParams& params)
{
    RefreshGroupCommand(*this, params);
}

} // namespace Zelk::App
