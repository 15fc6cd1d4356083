#pragma once

// ScriptedDocument: a file opened as the program opens it, with a script host and a headless first
// view whose actions run through the program's action runner (scripts in the document's context;
// navigation and redrawing do nothing, nothing is opened or started, every question is answered
// no). Its view's document is a recording stand-in over the engine document (print, mail and
// close are recorded). For the scripting tests and view_drive.
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/operations/core/ActionRunner.h"
#include "app/operations/core/DocumentCore.h"
#include "app/operations/core/ScriptHost.h"
#include "app/operations/core/Spawner.h"
#include "app/operations/core/UserPrompter.h"
#include "engine/document/document/Zelk_Document.h"
#include "engine/document/pages/Page.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/FormField.h"
#include "tests/support/commands/FakeServices.h"

namespace ZelkTest {

class ScriptedDocument
{
public:
    // Opens the file and runs its scripting start; std::runtime_error when it does not open.
    ScriptedDocument(Zelk::App::ScriptHost& scripts, const std::string& path)
        : m_view(*this), m_core(scripts, m_view), m_path(path)
    {
        m_view.document = &m_document;
        m_document.pathName = path;
        m_document.firstView = &m_view;
        if (!m_core.OpenFile(path, Zelk::App::MakeDocumentInfoDefaults()))
            throw std::runtime_error("cannot open " + path);
        m_document.engineDocument = &Engine();
        m_view.pageCount = Engine().GetPageCount();
        // The pages' widgets join their fields as the pages load, as when a view shows them.
        for (int32_t i = 0; i < Engine().GetPageCount(); ++i)
            if (Zelk::Page* page = Engine().GetPage(i))
                page->Load(Engine().GetAcroForm());
    }

    Zelk::App::DocumentCore& Core() { return m_core; }
    FakeDocumentView& FakeView() { return m_view; }
    FakePDFDocument& FakeDocument() { return m_document; }
    Zelk::Document& Engine() { return *m_core.GetEngineDocument(); }
    // The field of the full name; std::runtime_error when there is none.
    Zelk::FormField& Field(const std::string& name)
    {
        const std::shared_ptr<Zelk::FormField> field =
            Engine().GetAcroForm()->FindField(Zelk::CAString(name.c_str()));
        if (!field)
            throw std::runtime_error("no field " + name);
        return *field;
    }
    std::string Value(const std::string& name) { return Field(name).GetValue().ToUtf8(); }

private:
    class NoNavigation final : public Zelk::App::ActionView
    {
    public:
        void GoToDestination(const Zelk::CPDF_Destination&) override {}
        void InvalidateAnnotations(bool) override {}
        void Update() override {}
        void UpdateCaret() override {}
    };
    class NoDocuments final : public Zelk::App::ActionDocuments
    {
    public:
        std::vector<Zelk::App::ActionView*> OpenDocument(const std::string&) override { return {}; }
    };
    class NoSpawner final : public Zelk::App::Spawner
    {
    public:
        bool Spawn(const std::vector<std::string>&) override { return false; }
    };
    class NoPrompter final : public Zelk::App::UserPrompter
    {
    public:
        bool AskYesNo(std::u16string_view) override { return false; }
        void ShowWarning(std::u16string_view) override {}
    };
    class View final : public FakeDocumentView
    {
    public:
        explicit View(ScriptedDocument& owner) : m_owner(owner) {}
        void ExecuteAction(const Zelk::PDFActionTree& actions, bool userInitiated) override
        {
            Zelk::App::ActionRunner runner({m_owner.m_core, m_owner.m_path, m_navigation, m_documents,
                                            m_spawner, m_prompter, m_owner.m_core.Scripts()});
            runner.Execute(actions, userInitiated);
        }

    private:
        ScriptedDocument& m_owner;
        NoNavigation m_navigation;
        NoDocuments m_documents;
        NoSpawner m_spawner;
        NoPrompter m_prompter;
    };
    class ScriptedCore final : public Zelk::App::DocumentCore
    {
    public:
        ScriptedCore(Zelk::App::ScriptHost& scripts, Zelk::App::DocumentView& view)
            : DocumentCore(nullptr, scripts), m_scripts(scripts), m_view(view)
        {
        }
        Zelk::App::DocumentView* GetFirstView() const override { return &m_view; }
        Zelk::App::ScriptHost& Scripts() const { return m_scripts; }

    private:
        Zelk::App::ScriptHost& m_scripts;
        Zelk::App::DocumentView& m_view;
    };

    FakePDFDocument m_document;
    View m_view;
    ScriptedCore m_core;
    std::string m_path;
};

} // namespace ZelkTest
