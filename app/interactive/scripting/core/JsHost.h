#pragma once

// JsHost: the process's one V8 isolate, used on the UI thread only. Initialize starts the platform
// and the isolate (bounded heap, no wasm, no Atomics.wait) and builds, in the start-up context,
// the templates of the five scripting classes and the shared app and util objects; each document
// then gets a context of its own made from the Doc template (NewDocumentContext). RunJavaScript
// compiles and runs script text in the entered context, within the time bound of ScriptBudget.
//
// Scripts come from documents and are untrusted: contexts are plain V8 contexts (no module
// loader, nothing of Node), and their only ways out are the members of the scripting classes.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/interactive/scripting/core/V8.h"

namespace Zelk::App {
class ScriptBudget;
class ScriptUi;
} // namespace Zelk::App

namespace Zelk::App::Scripting {

class JsHost
{
public:
    // The heap bound of document scripts; the near-limit callback stops the running script and
    // lends this much more so that it can unwind.
    static constexpr size_t kHeapLimit = size_t{256} << 20;
    static constexpr size_t kHeapGrace = size_t{64} << 20;
    // The Doc class's internal fields on a document's real global object.
    static constexpr int kDocumentSlot = 0;
    static constexpr int kViewSlot = 1;

    // Starts V8 and builds the shared state once; later calls do nothing. V8 cannot start again
    // in a process once shut down: a call after Shutdown raises std::logic_error.
    static void Initialize();
    // Releases the templates, the start-up context, the isolate, V8 and the platform, and joins
    // the watchdog thread. Nothing when not initialized.
    static void Shutdown();
    static bool IsInitialized();

    static v8::Isolate* GetIsolate();
    static v8::Local<v8::FunctionTemplate> GetGlobalTemplate();
    static v8::Local<v8::Context> GetStartupContext();
    static v8::Local<v8::FunctionTemplate> GetDocTemplate();
    // V8's version text, e.g. "10.2.154.26-node.39".
    static std::string GetVersion();

    // A new document context: made from the Doc template in the start-up context, with the
    // start-up context's security token, the document and its view in the Doc slots of its real
    // global object (the prototype of Context::Global), "app" and "util" on that object, and the
    // event defaults. bindings: the document's FieldBindings, kept in the context.
    static v8::Local<v8::Context> NewDocumentContext(void* document, void* view, void* bindings);
    // Unbinds a document context whose document is going: its Doc slots become null.
    static void UnbindDocumentContext(v8::Local<v8::Context> context);

    // The holder rule: from the object a Doc member was called on, the first object of its
    // prototype chain that has internal fields, when it is a Doc object; empty otherwise.
    static v8::Local<v8::Object> FindHolder(v8::Local<v8::Value> self);
    // The pointer in a holder's internal field; null when the slot holds none.
    static void* GetSlot(v8::Local<v8::Object> holder, int slot);

    // Compiles and runs the text in the entered context under a non-verbose try-catch: the
    // completion value, empty after a throw or a stop, undefined for a syntax error. Errors are
    // dropped. Nothing runs (empty) once the current entry's budget is spent.
    static v8::MaybeLocal<v8::Value> RunJavaScript(std::u16string_view text);

    // The time bound; null when not initialized.
    static ScriptBudget* GetBudget();
    // Whether the heap bound stopped a script since the last call.
    static bool TakeMemoryStop();
    // The dialogs scripts may cause; null: none are shown.
    static void SetScriptUi(ScriptUi* ui);
    static ScriptUi* GetScriptUi();
};

// Enters a context for its lifetime and leaves it on every way out.
class JsContextScope
{
public:
    explicit JsContextScope(v8::Local<v8::Context> context) : m_context(context) { m_context->Enter(); }
    ~JsContextScope() { m_context->Exit(); }
    JsContextScope(const JsContextScope&) = delete;
    JsContextScope& operator=(const JsContextScope&) = delete;

private:
    v8::Local<v8::Context> m_context;
};

} // namespace Zelk::App::Scripting
