#pragma once

// ScriptHost: what a document needs of the script engine. The host keeps one script context per
// document, whose Doc object holds the document and its first view; the document starts it at
// each open and runs the form's calculations through it. LoggingScriptHost stands in while the
// program has no script engine: it notes that scripts do not run and computes nothing.
#include <string_view>

#include "engine/objects/base/UString.h"

namespace Zelk {
class FormField;
}

namespace Zelk::App {

class DocumentCore;
class DocumentView;

// What a script left in its event: rc (true unless a script cleared it) and the value.
struct ScriptEventResult
{
    bool rc = true;
    CUString value;
};

class ScriptHost
{
public:
    virtual ~ScriptHost() = default;
    // Makes the document's context; view is the document's first view, null without one.
    virtual void CreateContext(DocumentCore& document, DocumentView* view) = 0;
    // Runs the script text in the document's context.
    virtual void RunScript(DocumentCore& document, std::u16string_view script) = 0;
    // Sets the context's event to a new one of the type and name, targeting the field.
    virtual void BeginEvent(DocumentCore& document, std::u16string_view type, std::u16string_view name,
                            FormField& target) = 0;
    // Ends the event set by BeginEvent and answers what its scripts left in it.
    virtual ScriptEventResult EndEvent(DocumentCore& document) = 0;
    // Drops the document's context; the document is going.
    virtual void DisposeContext(DocumentCore& document) = 0;

    // Whether a script context is entered on this thread (a script is running there).
    virtual bool IsContextEntered() const { return false; }
    // Enters the document's context on this thread, and leaves it again.
    virtual void EnterContext(DocumentCore&) {}
    virtual void ExitContext(DocumentCore&) {}
};

class LoggingScriptHost final : public ScriptHost
{
public:
    // The host the program's documents share.
    static LoggingScriptHost& Shared();

    // Logs one line: the document's scripts do not run.
    void CreateContext(DocumentCore& document, DocumentView* view) override;
    void RunScript(DocumentCore&, std::u16string_view) override {}
    void BeginEvent(DocumentCore&, std::u16string_view, std::u16string_view, FormField&) override {}
    // rc false: no script computed a value, so no field takes one.
    ScriptEventResult EndEvent(DocumentCore&) override { return {false, {}}; }
    void DisposeContext(DocumentCore&) override {}
};

} // namespace Zelk::App
