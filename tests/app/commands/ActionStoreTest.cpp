#include <gtest/gtest.h>

#include <stdexcept>

#include "app/commands/core/ActionStore.h"
#include "tests/app/commands/SpyControl.h"

using namespace Zelk::App;
using ZelkTest::Journal;
using ZelkTest::SpyControl;

namespace {

// Command objects of a small table of our own; they count how many of them are alive and note the
// registry their constructor reached.
int g_alive = 0;
ActionStore* g_reached = nullptr;

class TestAction : public Action
{
public:
    TestAction() { ++g_alive; }
    ~TestAction() override { --g_alive; }
};

// Names 30, registered after it, and 40, never registered; and 20 twice.
class EarlyAction : public TestAction
{
public:
    EarlyAction()
    {
        g_reached = &ActionStore::Instance();
        AddChild(900, 30);
        AddChild(900, 40);
        AddChild(900, 20);
        AddChild(900, 20);
    }
};

class ThrowingAction : public TestAction
{
public:
    ThrowingAction() { throw std::bad_alloc(); }
};

template <class T> std::shared_ptr<Action> Make()
{
    return std::make_shared<T>();
}

const CommandRegistration kTable[] = {
    {10, 900, &Make<EarlyAction>}, {20, 900, &Make<TestAction>}, {30, 900, &Make<TestAction>},
    {50, 50, &Make<TestAction>},   {60, 901, &Make<TestAction>},
};

const CommandRegistration kFailingTable[] = {
    {10, 900, &Make<EarlyAction>},
    {20, 900, &Make<TestAction>},
    {30, 900, &Make<ThrowingAction>},
};

// One spy per command of the store, each named by its command id.
class Spies
{
public:
    explicit Spies(const ActionStore& store)
    {
        for (const auto& [id, entry] : store.GetEntries()) {
            if (!entry.action)
                continue;
            m_spies.push_back(std::make_unique<SpyControl>(std::to_string(id), journal, entry.action));
            entry.action->AddObserver(m_spies.back().get());
        }
    }

    Journal journal;

private:
    std::vector<std::unique_ptr<SpyControl>> m_spies;
};

} // namespace

TEST(ActionStore, ConstructorsReachTheStoreBeingBuiltAndLaterRegistrationsFillTheirChildren)
{
    g_reached = nullptr;
    {
        ActionStore store(kTable);
        EXPECT_EQ(g_reached, &store);
        EXPECT_EQ(store.GetEntries().size(), 6u); // five registrations and the child 40
        const ActionEntry* late = store.FindEntry(30);
        ASSERT_NE(late, nullptr);
        EXPECT_EQ(late->groupId, 900u);
        EXPECT_NE(late->action, nullptr);
        const ActionEntry* never = store.FindEntry(40);
        ASSERT_NE(never, nullptr);
        EXPECT_EQ(never->groupId, 900u);
        EXPECT_EQ(never->action, nullptr);
        EXPECT_FALSE(store.IsRegistered(40));
        EXPECT_EQ(store.Get(40), nullptr);

        // Executing 10 refreshes its children in list order: 30 (registered after 10), not 40 (no
        // action), 20 twice.
        Spies spies(store);
        store.Execute(10);
        EXPECT_EQ(spies.journal, (Journal{"30:Update", "20:Update", "20:Update"}));
    }
    EXPECT_EQ(g_alive, 0);
}

TEST(ActionStore, AFailedBuildLeavesNothingAndTheNextBuildIsComplete)
{
    g_alive = 0;
    EXPECT_THROW(ActionStore failed(kFailingTable), std::bad_alloc);
    EXPECT_EQ(g_alive, 0);
    // No store under construction is left behind: the application's registry is the one found.
    EXPECT_TRUE(ActionStore::Instance().IsRegistered(57601));
    EXPECT_EQ(g_alive, 0);

    ActionStore store(kTable);
    EXPECT_EQ(g_reached, &store);
    EXPECT_EQ(g_alive, 5);
    Spies spies(store);
    store.Execute(10);
    EXPECT_EQ(spies.journal.front(), "30:Update");
}

TEST(ActionStore, IdsWithoutEntryOrActionDoNothing)
{
    ActionStore store(kTable);
    Spies spies(store);
    for (uint32_t id : {40u, 7u, 0u, 0xFFFFFFFFu}) {
        EXPECT_EQ(store.Get(id), nullptr) << id;
        EXPECT_FALSE(store.IsRegistered(id)) << id;
        store.Execute(id);
        store.Refresh(id);
        store.RefreshWithParams(id, Params<int>(3));
    }
    store.RefreshGroup(12345);
    EXPECT_TRUE(spies.journal.empty());
    EXPECT_EQ(store.FindEntry(7), nullptr); // asking made no entry
}

TEST(ActionStore, GroupsAndWalksGoByCommandId)
{
    ActionStore store(kTable);
    Spies spies(store);
    store.RefreshGroupWithParams(900, Params<int>(4));
    EXPECT_EQ(spies.journal, (Journal{"10:Update int 4", "20:Update int 4", "30:Update int 4"}));

    spies.journal.clear();
    store.RefreshGroup(50); // the group entry itself
    EXPECT_EQ(spies.journal, (Journal{"50:Update"}));

    EXPECT_EQ(store.GetCommandIds(), (std::vector<uint32_t>{10, 20, 30, 60}));
    EXPECT_EQ(store.Get(20), store.Get(20));
}

TEST(ActionStore, AnExistingEntryKeepsItsGroup)
{
    ActionStore store(kTable);
    ActionEntry& entry = store.GetOrCreateEntry(777, 60);
    EXPECT_EQ(entry.groupId, 901u);
    EXPECT_EQ(&entry, store.FindEntry(60));
    ActionEntry& created = store.GetOrCreateEntry(777, 70);
    EXPECT_EQ(created.groupId, 777u);
    EXPECT_EQ(created.action, nullptr);
}
