#pragma once

// How the framework's File commands of a document reach the command registry: the document does
// no work of its own; each command runs its action by id. Print direct and print preview run
// the print command.
#include <cstdint>

namespace Zelk::App {

class ActionStore;

// The command a File command of the document runs; 0 for a command the document does not route.
uint32_t RoutedFileCommand(uint32_t commandId);
// Executes the routed command in the store; whether the command was one the document routes.
bool RouteFileCommand(const ActionStore& store, uint32_t commandId);

} // namespace Zelk::App
