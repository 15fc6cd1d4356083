/*
 * Looks a document's File command up in a small fixed table and executes the action id found there
 * in the store, so preview 57609, for instance, ends up executing 57607.
 */
#include "app/operations/core/FileCommandRoute.h"

#include "app/commands/core/ActionStore.h"

namespace Zelk::App {

namespace {

struct Route
{
    uint32_t command;
    uint32_t runs;
};

constexpr Route kRoutes[] = {
    {57602, 57602}, // close
    {57603, 57603}, // save
    {57604, 57604}, // save as
    {57607, 57607}, // print
    {57608, 57607}, // print direct
    {57609, 57607}, // print preview
    {57612, 57612}, // send mail
};

} // namespace

uint32_t RoutedFileCommand(uint32_t commandId)
{
    for (const Route& route : kRoutes) {
        if (route.command == commandId)
            return route.runs;
    }
    return 0;
}

bool RouteFileCommand(const ActionStore& store, uint32_t commandId)
{
    const uint32_t runs = RoutedFileCommand(commandId);
    // 0 doubles as the not-found answer, so no row may route to it.
    if (runs == 0)
        return false;
    store.Execute(runs);
    return true;
}

} // namespace Zelk::App
