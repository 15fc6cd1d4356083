#pragma once

// ActionStore: the one registry of the application's commands. It maps every command id to its
// Action and is how the rest of the GUI executes a command by id and tells commands that their
// state may have changed. It owns one reference to every action; its entries are never removed or
// re-keyed while it exists, so the child lists of the actions may point at them.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "app/commands/core/Action.h"
#include "app/commands/core/Singleton.h"

namespace Zelk::App {

// One command id with its group and its command object; the action is empty for an id that a
// child list names but that is never registered.
struct ActionEntry
{
    uint32_t groupId = 0;
    uint32_t commandId = 0;
    std::shared_ptr<Action> action;
};

// One registration: the command id, its group and the factory that makes a new object of the
// command's class.
struct CommandRegistration
{
    uint32_t commandId = 0;
    uint32_t groupId = 0;
    std::shared_ptr<Action> (*create)() = nullptr;
};

class ActionStore : public Singleton<ActionStore>
{
public:
    // Makes one object per registration, in order. The objects' constructors reach this store
    // through Instance while it is built. An exception from a factory leaves no
    // store behind; the entries made so far are released.
    explicit ActionStore(std::span<const CommandRegistration> registrations);
    ~ActionStore() override;

    // The registry of the application's command table, built on first use. While any store is
    // being built, that store.
    static ActionStore& Instance();

    // A new reference to the command's action; empty when the id has no entry or no action.
    std::shared_ptr<Action> Get(uint32_t commandId) const;
    // Execute / Refresh of the command's action with the default parameters, holding a reference
    // for the call. An id without an entry or without an action does nothing.
    void Execute(uint32_t commandId) const;
    void Refresh(uint32_t commandId) const;
    void RefreshWithParams(uint32_t commandId, const ActionParams& params) const;
    // Refreshes every entry of the group that holds an action, the group's own entry included, in
    // ascending command id.
    void RefreshGroup(uint32_t groupId) const;
    void RefreshGroupWithParams(uint32_t groupId, const ActionParams& params) const;
    // Refreshes every entry with an action in ascending command id, then the two status-bar menu
    // buttons 1923 and 1924 once more.
    void RefreshAll() const;
    // The ids of the entries that hold an action and are no group entry, ascending.
    std::vector<uint32_t> GetCommandIds() const;
    bool IsRegistered(uint32_t commandId) const;
    // The entry of the command id, inserted with (group id, command id) and no action when there is
    // none. An existing entry keeps its group id.
    ActionEntry& GetOrCreateEntry(uint32_t groupId, uint32_t commandId);

    // The entry of the command id; null when there is none.
    const ActionEntry* FindEntry(uint32_t commandId) const;
    const std::map<uint32_t, ActionEntry>& GetEntries() const { return m_entries; }

private:
    std::map<uint32_t, ActionEntry> m_entries;
};

// The status-bar menu buttons that RefreshAll refreshes a second time, last of all.
inline constexpr uint32_t kPageViewMenuCommand = 1923;
inline constexpr uint32_t kDocumentViewMenuCommand = 1924;

} // namespace Zelk::App
