#pragma once

// The application's command vocabulary: the registrations the registry is built from (command id,
// group id, class, in their fixed order) and the group each command id belongs to. A command id is
// also the id of its UI text and of the controls that show it; a group id is also the UI text id
// of the group's caption.
#include <cstdint>
#include <initializer_list>
#include <span>

namespace Zelk::App {

class Action;
struct CommandRegistration;

// The pencil tool and the digital signature, which other commands name in their child lists.
inline constexpr uint32_t kPencilCommand = 2388;
inline constexpr uint32_t kDigitalSignatureCommand = 2366;

std::span<const CommandRegistration> GetCommandTable();

// The group of a command id of the table; 0 for any other id.
uint32_t GroupOfCommand(uint32_t commandId);

// Appends the commands, each with its group, to the action's children: the constructors of the
// commands name their dependents with it.
void AddChildCommands(Action& action, std::initializer_list<uint32_t> commandIds);

} // namespace Zelk::App
