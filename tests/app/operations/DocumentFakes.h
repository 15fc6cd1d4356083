#pragma once

// Fakes around a DocumentCore for the document tests: a password prompt that gives scripted
// answers, a script host and a view that write what they were asked into one journal, and a core
// whose first view is the test's.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/operations/core/DocumentCore.h"
#include "app/operations/core/PasswordPrompt.h"
#include "app/operations/core/ScriptHost.h"
#include "engine/document/navigation/PDFActionLaunch.h"
#include "engine/document/navigation/PDFActionTree.h"
#include "engine/interactive/forms/FormField.h"
#include "tests/support/commands/FakeServices.h"

namespace ZelkTest {

// Answers each prompt with the next scripted answer (nothing: Cancel); cancels once they run out.
// Notes each prompt and its notice.
class ScriptedPasswordPrompt final : public Zelk::App::PasswordPrompt
{
public:
    explicit ScriptedPasswordPrompt(std::vector<std::optional<std::string>> answers)
        : m_answers(answers.begin(), answers.end())
    {
    }

    std::optional<std::string> AskPassword(std::u16string_view prompt, std::u16string_view notice) override
    {
        prompts.emplace_back(prompt);
        notices.emplace_back(notice);
        if (m_answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    std::vector<std::u16string> prompts;
    std::vector<std::u16string> notices;

private:
    std::deque<std::optional<std::string>> m_answers;
};

// The scripts of an action chain, as "JavaScript(text)" or "kind N" for other actions.
inline std::string DescribeChain(const Zelk::PDFActionTree& actions)
{
    std::string text;
    for (const auto& action : actions.GetActions()) {
        if (!text.empty())
            text += " ";
        if (const auto* script = dynamic_cast<const Zelk::PDFActionJavaScript*>(action.get()))
            text += "JavaScript(" + std::string(script->GetScript().GetData()) + ")";
        else
            text += "kind " + std::to_string(action->GetKind());
    }
    return text;
}

class JournalView final : public FakeDocumentView
{
public:
    explicit JournalView(std::vector<std::string>& journal) : m_journal(journal) {}
    void ExecuteAction(const Zelk::PDFActionTree& actions, bool) override
    {
        m_journal.push_back("ExecuteAction " + DescribeChain(actions));
    }

private:
    std::vector<std::string>& m_journal;
};

// Writes every call into the journal; an event ends with the result set for its field's name
// (rc true and an empty value for others).
class JournalScriptHost final : public Zelk::App::ScriptHost
{
public:
    explicit JournalScriptHost(std::vector<std::string>& journal) : m_journal(journal) {}

    void CreateContext(Zelk::App::DocumentCore&, Zelk::App::DocumentView* view) override
    {
        m_journal.push_back(std::string("CreateContext ") + (view ? "with view" : "without view"));
    }
    void RunScript(Zelk::App::DocumentCore&, std::u16string_view script) override
    {
        m_journal.push_back("RunScript " + Zelk::CUString(script).ToUtf8());
    }
    void BeginEvent(Zelk::App::DocumentCore&, const Zelk::App::FormEvent& event) override
    {
        m_field = event.target->GetFullName().GetData();
        m_journal.push_back("BeginEvent Field " + Zelk::CUString(event.name).ToUtf8() + " " + m_field);
    }
    Zelk::App::ScriptEventResult EndEvent(Zelk::App::DocumentCore&) override
    {
        m_journal.push_back("EndEvent " + m_field);
        const auto found = results.find(m_field);
        return found == results.end() ? Zelk::App::ScriptEventResult{} : found->second;
    }
    void DisposeContext(Zelk::App::DocumentCore&) override { m_journal.push_back("DisposeContext"); }
    void BeginBatch(Zelk::App::DocumentCore&) override {}
    void EndBatch(Zelk::App::DocumentCore&) override {}

    std::map<std::string, Zelk::App::ScriptEventResult> results;

private:
    std::vector<std::string>& m_journal;
    std::string m_field;
};

// A core whose first view is the given one.
class ViewedCore final : public Zelk::App::DocumentCore
{
public:
    ViewedCore(Zelk::App::PasswordPrompt* prompt, Zelk::App::ScriptHost& scripts,
               const Zelk::App::ResourceModule* resources, Zelk::App::DocumentView* view)
        : DocumentCore(prompt, scripts, resources), m_view(view)
    {
    }
    Zelk::App::DocumentView* GetFirstView() const override { return m_view; }

private:
    Zelk::App::DocumentView* m_view;
};

} // namespace ZelkTest
