/*
 * Keeps one V8 context per document and runs every entry into it under a shared time and heap
 * bound. The entry points look up the document's record and call BeginEntry; entries nest by a
 * depth counter, so the budget is armed by the outermost one and disarmed by its EndEntry, which
 * logs and counts a stop. An event publishes an object as the global "event", and EndEvent reads
 * the answers back and restores what was hidden. Begin and End calls, and Enter and Exit calls,
 * must pair and nest, last begun first ended.
 */
#include "app/interactive/scripting/core/V8ScriptHost.h"

#include <cstdio>

#include "app/interactive/scripting/core/JsEvent.h"
#include "app/interactive/scripting/core/JsField.h"
#include "app/interactive/scripting/core/JsHost.h"
#include "app/interactive/scripting/core/JsObject.h"
#include "app/interactive/scripting/core/ScriptBudget.h"
#include "engine/objects/base/Execution_Log.h"

namespace Zelk::App {

using Scripting::FieldBindings;
using Scripting::JsContextScope;
using Scripting::JsObject;
using Engine = Scripting::JsHost;

namespace {

void Log(const std::string& text)
{
    WriteExecutionLog(CAString(text.c_str()));
}

// "5 s", "0.3 s": the bound as people read it.
std::string Seconds(std::chrono::milliseconds budget)
{
    char text[32];
    // 5000 ms divides evenly and prints as "5 s"; 1500 ms does not, and %g gives "1.5 s" without
    // trailing zeros.
    if (budget.count() % 1000 == 0)
        std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(budget.count() / 1000));
    else
        std::snprintf(text, sizeof text, "%g s", static_cast<double>(budget.count()) / 1000.0);
    return text;
}

v8::Local<v8::String> Name(v8::Isolate* isolate, const char* name)
{
    return JsObject::Latin1(isolate, name);
}

} // namespace

struct V8ScriptHost::Document
{
    DocumentCore* core = nullptr;
    v8::Global<v8::Context> context;
    std::unique_ptr<FieldBindings> bindings;
    // Raised by NoteStop. It lives as long as the record, so a new context for the same document
    // counts from zero again.
    int32_t stopped = 0;
    bool disabled = false;

    // One per BeginEvent not ended yet: the event published and the global "event" it hid.
    struct OpenEvent
    {
        // False for an event begun while the document was disabled: no context was entered and no
        // entry opened, so EndEvent must not close any.
        bool active = false;
        // Tells a global "event" that held undefined, which is put back, from one that did not
        // exist, which is deleted again.
        bool hadPrevious = false;
        v8::Global<v8::Value> previous;
        v8::Global<v8::Object> event;
    };
    // A stack, because a script run by one event can cause another before the first has ended.
    std::vector<OpenEvent> events;
};

V8ScriptHost::V8ScriptHost() = default;

V8ScriptHost::~V8ScriptHost()
{
    if (Engine::IsInitialized()) {
        for (auto& [core, document] : m_documents)
            document->context.Reset();
    }
}

void V8ScriptHost::Initialize()
{
    Engine::Initialize();
}

void V8ScriptHost::Shutdown()
{
    if (!Engine::IsInitialized())
        return;
    // V8 handles may not outlive their isolate, so events, contexts and records go before the
    // engine is shut down.
    for (auto& [core, document] : m_documents) {
        document->events.clear();
        document->context.Reset();
    }
    m_documents.clear();
    Engine::Shutdown();
}

// Null means the document has no context here; the callers take that as "its scripts do not run".
V8ScriptHost::Document* V8ScriptHost::Find(const DocumentCore& document) const
{
    const auto found = m_documents.find(&document);
    return found == m_documents.end() ? nullptr : found->second.get();
}

void V8ScriptHost::BeginEntry(Document& document)
{
    // Depth 0 to 1 arms the budget; a script run inside an open event goes from 1 to 2 and uses
    // what time is left. A stop is charged to the outermost entry's document, even if a nested
    // entry belongs to another.
    if (m_entryDepth++ == 0) {
        m_entryDocument = document.core;
        Engine::GetBudget()->Arm();
    }
}

void V8ScriptHost::EndEntry()
{
    // An unmatched call at depth zero is ignored, and a nested one only lowers the depth.
    if (m_entryDepth == 0 || --m_entryDepth > 0)
        return;
    const bool stopped = Engine::GetBudget()->Disarm();
    const bool memory = Engine::TakeMemoryStop();
    // Disarm's answer decides whether a stop is counted; the memory flag only chooses the words
    // logged.
    if (stopped)
        NoteStop(m_entryDocument, memory);
    m_entryDocument = nullptr;
    // What the stopped script piled up goes now, and the heap returns to its bound.
    if (memory)
        Engine::GetIsolate()->LowMemoryNotification();
}

void V8ScriptHost::NoteStop(const DocumentCore* core, bool memory)
{
    // The shift by 20 turns bytes into MiB: 134217728 would read as 128.
    if (memory)
        Log("Scripts: a script used more than " + std::to_string(Engine::kHeapLimit >> 20) +
            " MiB and was stopped");
    else
        Log("Scripts: a script ran longer than " + Seconds(Engine::GetBudget()->GetBudget()) +
            " and was stopped");
    // Looked up afresh, as the script may have had its document's context disposed; the stop is
    // then logged but counted nowhere.
    Document* document = core ? Find(*core) : nullptr;
    if (!document)
        return;
    // Compared for equality, so the disabling is logged once, as the count goes from 2 to 3.
    if (++document->stopped == kStopsBeforeDisabling) {
        document->disabled = true;
        Log("Scripts: " + std::to_string(kStopsBeforeDisabling) +
            " scripts of a document were stopped; its scripts no longer run");
    }
}

void V8ScriptHost::CreateContext(DocumentCore& document, DocumentView* view)
{
    if (!Engine::IsInitialized()) {
        Log("Scripts: the script engine is not started; the document's scripts do not run");
        return;
    }
    // A document that already has a context gets a new one, and its old stop count and disabled
    // state go with the old record.
    DisposeContext(document);
    v8::Isolate* isolate = Engine::GetIsolate();
    v8::HandleScope scope(isolate);
    auto record = std::make_unique<Document>();
    record->core = &document;
    record->bindings = std::make_unique<FieldBindings>();
    // The context is given a plain pointer to the bindings. They sit on the heap under the record,
    // so moving the record into the map does not move them.
    record->context.Reset(isolate, Engine::NewDocumentContext(&document, view, record->bindings.get()));
    m_documents[&document] = std::move(record);
}

// Takes the context apart in order: unbound while it can still be reached, then its handles
// released, then the record erased. EnterContext and BeginBatch keep plain pointers to the record,
// so they must have been ended before.
void V8ScriptHost::DisposeContext(DocumentCore& document)
{
    const auto found = m_documents.find(&document);
    if (found == m_documents.end())
        return;
    Document& record = *found->second;
    if (Engine::IsInitialized()) {
        v8::HandleScope scope(Engine::GetIsolate());
        Engine::UnbindDocumentContext(record.context.Get(Engine::GetIsolate()));
    }
    record.events.clear();
    record.context.Reset();
    record.bindings->Expire();
    // Moved out before the erase, which would otherwise destroy the bindings along with the
    // record.
    m_expired.push_back(std::move(record.bindings));
    m_documents.erase(found);
}

void V8ScriptHost::RunScript(DocumentCore& document, std::u16string_view script)
{
    // The completion value is turned into text here too, so a script that ends in an object also
    // runs that object's toString.
    Evaluate(document, script);
}

std::optional<std::u16string> V8ScriptHost::Evaluate(DocumentCore& document, std::u16string_view script)
{
    Document* record = Find(document);
    if (!record || record->disabled)
        return std::nullopt;
    v8::Isolate* isolate = Engine::GetIsolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = record->context.Get(isolate);
    std::optional<std::u16string> text;
    // The entry surrounds the context scope: the context has been left by the time EndEntry logs a
    // stop or asks V8 to free memory.
    BeginEntry(*record);
    {
        const JsContextScope entered(context);
        v8::Local<v8::Value> value;
        if (Engine::RunJavaScript(script).ToLocal(&value)) {
            // The text of an object may run its toString: still within the entry's bound.
            v8::TryCatch tryCatch(isolate);
            v8::Local<v8::String> string;
            // A toString that throws leaves the text empty, and the TryCatch keeps the exception
            // from going further.
            if (value->ToString(context).ToLocal(&string))
                text = JsObject::Text(isolate, string);
        }
    }
    EndEntry();
    return text;
}

bool V8ScriptHost::IsContextEntered() const
{
    v8::Isolate* isolate = Engine::GetIsolate();
    // True for a context entered in the isolate by anyone, not just through EnterContext.
    return isolate && isolate->InContext();
}

void V8ScriptHost::EnterContext(DocumentCore& document)
{
    Document* record = Find(document);
    // Pushed even when null, so that the matching ExitContext pops its own entry and not that of
    // an outer call.
    m_entered.push_back(record);
    if (!record)
        return;
    v8::Isolate* isolate = Engine::GetIsolate();
    v8::HandleScope scope(isolate);
    BeginEntry(*record);
    // The handle scope ends with this method, but the context stays entered until ExitContext.
    record->context.Get(isolate)->Enter();
}

void V8ScriptHost::ExitContext(DocumentCore&)
{
    if (m_entered.empty())
        return;
    // The argument is not looked at: the last document entered is the one left.
    Document* record = m_entered.back();
    m_entered.pop_back();
    if (!record)
        return;
    v8::Isolate* isolate = Engine::GetIsolate();
    v8::HandleScope scope(isolate);
    record->context.Get(isolate)->Exit();
    EndEntry();
}

// Opens an entry without entering a context. The events begun inside nest in it, so a pass of ten
// events shares one time bound instead of getting ten.
void V8ScriptHost::BeginBatch(DocumentCore& document)
{
    Document* record = Find(document);
    m_batches.push_back(record);
    if (record)
        BeginEntry(*record);
}

void V8ScriptHost::EndBatch(DocumentCore&)
{
    if (m_batches.empty())
        return;
    Document* record = m_batches.back();
    m_batches.pop_back();
    if (record)
        EndEntry();
}

void V8ScriptHost::BeginEvent(DocumentCore& document, const FormEvent& event)
{
    Document* record = Find(document);
    if (!record)
        return;
    // Recorded before the disabled check, so that each BeginEvent on a document with a context
    // leaves one record for EndEvent to pop.
    record->events.emplace_back();
    Document::OpenEvent& open = record->events.back();
    if (record->disabled)
        return;
    // Set before the steps that can fail: if an instance cannot be made, EndEvent still leaves the
    // context and closes the entry opened here.
    open.active = true;
    v8::Isolate* isolate = Engine::GetIsolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = record->context.Get(isolate);
    BeginEntry(*record);
    context->Enter();
    v8::TryCatch tryCatch(isolate);
    v8::Local<v8::Object> object;
    v8::Local<v8::Object> field;
    if (!Scripting::JsEvent::NewInstance(context).ToLocal(&object) ||
        !Scripting::JsField::NewInstance(context, event.target).ToLocal(&field))
        return;
    // Defines the property on the event object itself; a read-only one cannot be changed by plain
    // assignment. A define that fails is passed over.
    auto define = [&](const char* name, v8::Local<v8::Value> value, bool writable) {
        object->DefineOwnProperty(context, Name(isolate, name), value, writable ? v8::None : v8::ReadOnly)
            .FromMaybe(false);
    };
    define("type", Name(isolate, "Field"), false);
    define("name", JsObject::String(isolate, event.name), false);
    define("target", field, false);
    if (event.modifier)
        define("modifier", v8::Boolean::New(isolate, *event.modifier), false);
    if (event.shift)
        define("shift", v8::Boolean::New(isolate, *event.shift), false);
    if (event.value)
        define("value", JsObject::String(isolate, event.value->View()), true);
    if (event.change)
        define("change", JsObject::String(isolate, event.change->View()), true);
    if (event.willCommit)
        define("willCommit", v8::Boolean::New(isolate, *event.willCommit), false);
    // Scripts may write both selection offsets, but EndEvent reads back only rc, value and change.
    if (event.selStart)
        define("selStart", v8::Integer::New(isolate, *event.selStart), true);
    if (event.selEnd)
        define("selEnd", v8::Integer::New(isolate, *event.selEnd), true);
    open.event.Reset(isolate, object);

    v8::Local<v8::Object> global = context->Global();
    v8::Local<v8::Value> previous;
    // Only the global object's own "event" is kept: that of an outer event still open, or one a
    // script defined.
    if (global->HasOwnProperty(context, Name(isolate, "event")).FromMaybe(false) &&
        global->Get(context, Name(isolate, "event")).ToLocal(&previous)) {
        open.hadPrevious = true;
        open.previous.Reset(isolate, previous);
    }
    global->DefineOwnProperty(context, Name(isolate, "event"), object, v8::None).FromMaybe(false);
}

ScriptEventResult V8ScriptHost::EndEvent(DocumentCore& document)
{
    Document* record = Find(document);
    // With no context or no open event there is nothing to leave; the answer has rc false and
    // stopped true.
    if (!record || record->events.empty())
        return {false, {}, {}, true};
    // Moved out and popped first, so the stack is already back at the outer event while the rest
    // runs.
    Document::OpenEvent open = std::move(record->events.back());
    record->events.pop_back();
    if (!open.active)
        return {false, {}, {}, true};
    v8::Isolate* isolate = Engine::GetIsolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Context> context = record->context.Get(isolate);
    ScriptEventResult result{false, {}, {}, false};
    {
        v8::TryCatch tryCatch(isolate);
        if (!open.event.IsEmpty()) {
            v8::Local<v8::Object> object = open.event.Get(isolate);
            v8::Local<v8::Value> rc;
            v8::Local<v8::Value> value;
            v8::Local<v8::Value> change;
            // All three must be readable before one is taken; a getter that throws leaves rc false
            // and both texts empty.
            if (object->Get(context, Name(isolate, "rc")).ToLocal(&rc) &&
                object->Get(context, Name(isolate, "value")).ToLocal(&value) &&
                object->Get(context, Name(isolate, "change")).ToLocal(&change)) {
                result.rc = rc->BooleanValue(isolate);
                result.value = CUString(JsObject::Text(isolate, value));
                result.change = CUString(JsObject::Text(isolate, change));
            }
        }
        v8::Local<v8::Object> global = context->Global();
        if (open.hadPrevious)
            global->DefineOwnProperty(context, Name(isolate, "event"), open.previous.Get(isolate), v8::None)
                .FromMaybe(false);
        else
            global->Delete(context, Name(isolate, "event")).FromMaybe(false);
    }
    // Asked before EndEntry, which disarms the budget if this event was the outermost entry.
    result.stopped = Engine::GetBudget()->IsSpent() || record->disabled;
    context->Exit();
    EndEntry();
    return result;
}

int32_t V8ScriptHost::GetStoppedCount(const DocumentCore& document) const
{
    const Document* record = Find(document);
    return record ? record->stopped : 0;
}

void V8ScriptHost::SetBudget(std::chrono::milliseconds budget)
{
    // With no budget object the value is dropped, not kept for later, so the engine has to be
    // started first.
    if (ScriptBudget* bound = Engine::GetBudget())
        bound->SetBudget(budget);
}

void V8ScriptHost::SetScriptUi(ScriptUi* ui)
{
    Engine::SetScriptUi(ui);
}

} // namespace Zelk::App
