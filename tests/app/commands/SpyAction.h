#pragma once

// A command that writes every execution into a journal as "name:Execute" followed by what the
// parameters carry, and SwappedCommands, which puts such spies in the registry's place under real
// command ids and gives the registry its own actions back when it goes.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/commands/core/Action.h"
#include "app/commands/core/ActionStore.h"
#include "engine/objects/base/UString.h"

namespace ZelkTest {

class SpyAction : public Zelk::App::Action
{
public:
    SpyAction(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_journal(journal)
    {
    }

    void Execute(const Zelk::App::ActionParams& params) override
    {
        m_journal.push_back(m_name + ":Execute" + Describe(params));
        Action::Execute(params);
    }

    // What the parameters carry, as the journal writes it: "" for none, " int 3", " float 5.0",
    // " colour FF000000", " text 'abc'".
    static std::string Describe(const Zelk::App::ActionParams& params)
    {
        using namespace Zelk::App;
        char buffer[64];
        if (HoldsValue<int>(params))
            return " int " + std::to_string(ParamsAs<int>(params).value);
        if (HoldsValue<unsigned int>(params))
            return " uint " + std::to_string(ParamsAs<unsigned int>(params).value);
        if (HoldsValue<float>(params)) {
            std::snprintf(buffer, sizeof buffer, " float %.1f", ParamsAs<float>(params).value);
            return buffer;
        }
        if (HoldsValue<unsigned long>(params)) {
            std::snprintf(buffer, sizeof buffer, " colour %08lX", ParamsAs<unsigned long>(params).value);
            return buffer;
        }
        if (HoldsValue<std::u16string>(params))
            return " text '" + Zelk::CUString(ParamsAs<std::u16string>(params).value).ToUtf8() + "'";
        return "";
    }

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

// Spies under real command ids of the registry, named by their ids ("2306:Execute"), enabled.
class SwappedCommands
{
public:
    SwappedCommands(std::vector<std::string>& journal, const std::vector<uint32_t>& ids)
    {
        for (const uint32_t id : ids) {
            Zelk::App::ActionEntry& entry = Zelk::App::ActionStore::Instance().GetOrCreateEntry(id, id);
            m_saved.emplace(id, entry.action);
            auto spy = std::make_shared<SpyAction>(std::to_string(id), journal);
            spy->Enable();
            entry.action = spy;
            m_spies.emplace(id, spy);
        }
    }
    ~SwappedCommands()
    {
        for (auto& [id, action] : m_saved)
            Zelk::App::ActionStore::Instance().GetOrCreateEntry(id, id).action = action;
    }
    SwappedCommands(const SwappedCommands&) = delete;
    SwappedCommands& operator=(const SwappedCommands&) = delete;

    SpyAction& operator[](uint32_t id) const { return *m_spies.at(id); }

private:
    std::map<uint32_t, std::shared_ptr<Zelk::App::Action>> m_saved;
    std::map<uint32_t, std::shared_ptr<SpyAction>> m_spies;
};

} // namespace ZelkTest
