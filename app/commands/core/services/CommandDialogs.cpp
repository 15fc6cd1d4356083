/*
 * Keeps one shared, unowned pointer to the command dialogs, null until it is set.
 */
#include "app/commands/core/services/CommandDialogs.h"

namespace Zelk::App {

namespace {

CommandDialogs* s_dialogs = nullptr;

} // namespace

void SetCommandDialogs(CommandDialogs* dialogs)
{
    s_dialogs = dialogs;
}

CommandDialogs* GetCommandDialogs()
{
    return s_dialogs;
}

} // namespace Zelk::App
