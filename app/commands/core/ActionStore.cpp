/*
 * Maps command ids to entries and runs or refreshes the actions in them. Instance builds the store
 * on first use from the command table, and the constructor creates the actions one by one. Those
 * constructors may call back into Instance to name their children, so the store under construction
 * is tracked separately. Calls by id do nothing when the id is unknown or its entry has no action
 * yet.
 */
#include "app/commands/core/ActionStore.h"

#include "app/commands/core/CommandTable.h"

namespace Zelk::App {

namespace {

// The store whose constructor is running. Command constructors call AddChild while the registry is
// built, and must reach that registry, neither a second one nor a half-made singleton.
ActionStore* s_underConstruction = nullptr;

// Restores the previous store and does not just clear the pointer, so nested constructions unwind
// correctly, also when a command's constructor throws.
class ConstructionScope
{
public:
    explicit ConstructionScope(ActionStore* store) : m_previous(s_underConstruction)
    {
        s_underConstruction = store;
    }
    ~ConstructionScope() { s_underConstruction = m_previous; }
    ConstructionScope(const ConstructionScope&) = delete;
    ConstructionScope& operator=(const ConstructionScope&) = delete;

private:
    ActionStore* m_previous;
};

std::unique_ptr<ActionStore>& InstanceSlot()
{
    static std::unique_ptr<ActionStore> slot;
    return slot;
}

} // namespace

ActionStore::ActionStore(std::span<const CommandRegistration> registrations)
{
    const ConstructionScope scope(this);
    for (const CommandRegistration& registration : registrations) {
        // The action is made before its entry is looked up, because its constructor may add
        // entries itself. If command 10 names child 20 early, 20 gets an empty entry that is
        // filled at its own turn. A repeated command id replaces the earlier action.
        std::shared_ptr<Action> action = registration.create();
        GetOrCreateEntry(registration.groupId, registration.commandId).action = std::move(action);
    }
}

ActionStore::~ActionStore() = default;

ActionStore& ActionStore::Instance()
{
    // While the first store is being built the slot is still empty, so without this test a
    // constructor calling Instance would start another store, and that one another.
    if (s_underConstruction)
        return *s_underConstruction;
    std::unique_ptr<ActionStore>& slot = InstanceSlot();
    if (!slot)
        slot = std::make_unique<ActionStore>(GetCommandTable());
    return *slot;
}

const ActionEntry* ActionStore::FindEntry(uint32_t commandId) const
{
    const auto found = m_entries.find(commandId);
    return found == m_entries.end() ? nullptr : &found->second;
}

std::shared_ptr<Action> ActionStore::Get(uint32_t commandId) const
{
    const ActionEntry* entry = FindEntry(commandId);
    return entry ? entry->action : nullptr;
}

void ActionStore::Execute(uint32_t commandId) const
{
    // The copied pointer keeps the action alive until its work is done.
    if (const std::shared_ptr<Action> action = Get(commandId))
        action->Execute(DefaultParams());
}

void ActionStore::Refresh(uint32_t commandId) const
{
    RefreshWithParams(commandId, DefaultParams());
}

void ActionStore::RefreshWithParams(uint32_t commandId, const ActionParams& params) const
{
    if (const std::shared_ptr<Action> action = Get(commandId))
        action->Refresh(params);
}

void ActionStore::RefreshGroup(uint32_t groupId) const
{
    RefreshGroupWithParams(groupId, DefaultParams());
}

void ActionStore::RefreshGroupWithParams(uint32_t groupId, const ActionParams& params) const
{
    for (const auto& [commandId, entry] : m_entries) {
        // Entries that were only named as children and never registered have no action and are
        // passed over.
        if (entry.groupId != groupId || !entry.action)
            continue;
        const std::shared_ptr<Action> action = entry.action;
        action->Refresh(params);
    }
}

void ActionStore::RefreshAll() const
{
    for (const auto& [commandId, entry] : m_entries) {
        if (!entry.action)
            continue;
        const std::shared_ptr<Action> action = entry.action;
        action->Refresh(DefaultParams());
    }
    // The two menu commands are refreshed again after the loop, when all the other actions have
    // had their turn.
    Refresh(kPageViewMenuCommand);
    Refresh(kDocumentViewMenuCommand);
}

std::vector<uint32_t> ActionStore::GetCommandIds() const
{
    std::vector<uint32_t> ids;
    for (const auto& [commandId, entry] : m_entries) {
        // An entry whose id equals its group id is left out: 20 in group 20 is skipped, 21 in
        // group 20 is listed.
        if (entry.action && entry.commandId != entry.groupId)
            ids.push_back(commandId);
    }
    return ids;
}

bool ActionStore::IsRegistered(uint32_t commandId) const
{
    const ActionEntry* entry = FindEntry(commandId);
    return entry && entry->action;
}

ActionEntry& ActionStore::GetOrCreateEntry(uint32_t groupId, uint32_t commandId)
{
    auto found = m_entries.find(commandId);
    // The group id counts only when the entry is new; an existing entry keeps the group it was
    // first made with.
    if (found == m_entries.end())
        found = m_entries.emplace(commandId, ActionEntry{groupId, commandId, nullptr}).first;
    return found->second;
}

} // namespace Zelk::App
