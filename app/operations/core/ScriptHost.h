#pragma once

// ScriptHost: what a document needs of the script engine. The host keeps one script context per
// document, whose Doc object holds the document and its first view; the document starts it at
// each open and runs the form's calculations through it. LoggingScriptHost stands in where
// scripts must not run (the embedded viewer, the window-less re-save, tools): it notes that
// scripts do not run and computes nothing.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/objects/base/UString.h"

namespace Zelk {
class FormField;
}

namespace Zelk::App {

class DocumentCore;
class DocumentView;

// A form event as a dispatcher hands it to the scripts: its name ("Calculate", "Keystroke", ...),
// the field it targets and the values it carries; a value left empty is not set on the event, so
// the event object's default shows through.
struct FormEvent
{
    std::u16string name;
    FormField* target = nullptr;
    std::optional<bool> modifier;
    std::optional<bool> shift;
    std::optional<CUString> value;
    std::optional<CUString> change;
    std::optional<bool> willCommit;
    std::optional<int32_t> selStart;
    std::optional<int32_t> selEnd;
};

// What a script left in its event: rc (true unless a script cleared it), the value and the
// change. stopped: the time bound of the entry ran out during or before the event, so the entry's
// remaining scripts do not run (a calculation pass ends there).
struct ScriptEventResult
{
    bool rc = true;
    CUString value;
    CUString change;
    bool stopped = false;
};

class ScriptHost
{
public:
    virtual ~ScriptHost() = default;
    // Makes the document's context; view is the document's first view, null without one.
    virtual void CreateContext(DocumentCore& document, DocumentView* view) = 0;
    // Runs the script text in the document's context.
    virtual void RunScript(DocumentCore& document, std::u16string_view script) = 0;
    // Publishes a new event of type "Field" for the form event as the context's "event".
    virtual void BeginEvent(DocumentCore& document, const FormEvent& event) = 0;
    // Ends the event set by BeginEvent, puts the context's "event" before it back and answers
    // what its scripts left in it.
    virtual ScriptEventResult EndEvent(DocumentCore& document) = 0;
    // Drops the document's context; the document is going.
    virtual void DisposeContext(DocumentCore& document) = 0;
    // Bracket several events that share one time bound, as a calculation pass does.
    virtual void BeginBatch(DocumentCore& document) = 0;
    virtual void EndBatch(DocumentCore& document) = 0;

    // Whether a script context is entered on this thread (a script is running there).
    virtual bool IsContextEntered() const { return false; }
    // Enters the document's context on this thread, and leaves it again.
    virtual void EnterContext(DocumentCore&) {}
    virtual void ExitContext(DocumentCore&) {}
};

// The host documents get where scripts do not run; the program puts its script engine in place
// at start-up.
ScriptHost& GetDocumentScriptHost();
void SetDocumentScriptHost(ScriptHost* host);

class LoggingScriptHost final : public ScriptHost
{
public:
    // The host the program's documents share.
    static LoggingScriptHost& Shared();

    // Logs one line: the document's scripts do not run.
    void CreateContext(DocumentCore& document, DocumentView* view) override;
    void RunScript(DocumentCore&, std::u16string_view) override {}
    void BeginEvent(DocumentCore&, const FormEvent&) override {}
    // rc false: no script computed a value, so no field takes one.
    ScriptEventResult EndEvent(DocumentCore&) override { return {false, {}, {}, false}; }
    void DisposeContext(DocumentCore&) override {}
    void BeginBatch(DocumentCore&) override {}
    void EndBatch(DocumentCore&) override {}
};

} // namespace Zelk::App
