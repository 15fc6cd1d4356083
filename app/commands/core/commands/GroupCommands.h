#pragma once

// The commands that stand for a whole ribbon group, and the commands of the status bar's two menu
// buttons. Each class is registered in the command table; its constructor names the commands that
// depend on it, which its Execute refreshes afterwards.
#include "app/commands/core/Action.h"

namespace Zelk::App {

class EmptyAction : public Action
{
public:
    // Does nothing: the menu button only opens its menu.
    void Execute(const ActionParams& params) override;
    // Enabled while a document view is active.
    void Refresh(const ActionParams& params) override;
};

class ExportGroupAction : public Action
{
public:
    // Does nothing: a group has no work of its own and no dependent commands.
    void Execute(const ActionParams& params) override;
    // Makes the group visible and passes the parameters on to its ribbon groups.
    void Refresh(const ActionParams& params) override;
};

class ImageGroupAction : public Action
{
public:
    // Does nothing: a group has no work of its own and no dependent commands.
    void Execute(const ActionParams& params) override;
    // Makes the group visible and passes the parameters on to its ribbon groups.
    void Refresh(const ActionParams& params) override;
};

class FormatGroupAction : public Action
{
public:
    // Does nothing: a group has no work of its own and no dependent commands.
    void Execute(const ActionParams& params) override;
    // Makes the group visible and passes the parameters on to its ribbon groups.
    void Refresh(const ActionParams& params) override;
};

class FieldsGroupAction : public Action
{
public:
    // Does nothing: a group has no work of its own and no dependent commands.
    void Execute(const ActionParams& params) override;
    // Makes the group visible and passes the parameters on to its ribbon groups.
    void Refresh(const ActionParams& params) override;
};

} // namespace Zelk::App
