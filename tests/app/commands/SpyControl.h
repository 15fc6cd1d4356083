#pragma once

// A bound control that writes what its action tells it into a journal shared by several spies, as
// "name:Operation", and an update as "name:Update" followed by what the parameters carry ("int 3",
// "float 1.500000", "text abc", "colour 0xff").
#include <cxxabi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/commands/core/Action.h"
#include "app/commands/core/ActionControl.h"
#include "app/commands/core/ActionStore.h"
#include "engine/objects/base/UString.h"

namespace ZelkTest {

using Journal = std::vector<std::string>;

class SpyControl : public Zelk::App::ActionControl
{
public:
    SpyControl(std::string name, Journal& journal, std::shared_ptr<Zelk::App::Action> action = nullptr)
        : ActionControl(std::move(action)), m_name(std::move(name)), m_journal(journal)
    {
    }

    void Enable() override { Note("Enable"); }
    void Disable() override { Note("Disable"); }
    void Check() override { Note("Check"); }
    void Uncheck() override { Note("Uncheck"); }
    void Show() override { Note("Show"); }
    void Hide() override { Note("Hide"); }
    void Execute() override { Note("Execute"); }
    void Update(const Zelk::App::ActionParams& params) override
    {
        using namespace Zelk::App;
        std::string what = "Update";
        if (HoldsValue<int>(params))
            what += " int " + std::to_string(ParamsAs<int>(params).value);
        else if (HoldsValue<float>(params))
            what += " float " + std::to_string(ParamsAs<float>(params).value);
        else if (HoldsValue<std::u16string>(params))
            what += " text " + Zelk::CUString(ParamsAs<std::u16string>(params).value).ToUtf8();
        else if (HoldsValue<unsigned long>(params))
            what += " colour " + Hex(ParamsAs<unsigned long>(params).value);
        Note(what);
    }

private:
    static std::string Hex(unsigned long value)
    {
        char text[32];
        std::snprintf(text, sizeof text, "0x%lx", value);
        return text;
    }
    void Note(const std::string& operation) { m_journal.push_back(m_name + ":" + operation); }

    std::string m_name;
    Journal& m_journal;
};

// A spy that counts as a control of a command bar.
class SpyBarControl : public SpyControl, public Zelk::App::CommandBarControl
{
public:
    using SpyControl::SpyControl;
};

// Spies named by their command ids ("57603:Update") on commands of a registry, for as long as this
// object lives.
class CommandSpies
{
public:
    CommandSpies(const Zelk::App::ActionStore& store, Journal& journal, const std::vector<uint32_t>& ids)
    {
        for (const uint32_t id : ids) {
            std::shared_ptr<Zelk::App::Action> action = store.Get(id);
            auto spy = std::make_unique<SpyControl>(std::to_string(id), journal, action);
            action->AddObserver(spy.get());
            m_spies.push_back(std::move(spy));
        }
    }
    ~CommandSpies()
    {
        for (const auto& spy : m_spies)
            spy->GetAction()->RemoveObserver(spy.get());
    }
    CommandSpies(const CommandSpies&) = delete;
    CommandSpies& operator=(const CommandSpies&) = delete;

private:
    std::vector<std::unique_ptr<SpyControl>> m_spies;
};

// The unqualified class name of an object, as the compiler names its dynamic type.
template <class T> std::string ClassNameOf(const T& object)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(object).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeid(object).name();
    std::free(demangled);
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

} // namespace ZelkTest
