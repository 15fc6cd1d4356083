/*
 * Runs document scripts on one V8 isolate that is started once and shut down once. Initialize
 * fills a HostState and publishes it through g_state, which later calls work from.
 * NewDocumentContext gives a document its own context around the shared app and util objects,
 * RunJavaScript runs text in whichever context is entered, and UnbindDocumentContext cuts the
 * context loose from its document. The ScriptBudget or the near-heap-limit callback can stop a
 * run, and the outermost RunJavaScript then makes the isolate usable again. Initialize has to come
 * first, because functions such as GetDocTemplate read g_state unchecked.
 */
#include "app/interactive/scripting/core/JsHost.h"

#include <memory>
#include <stdexcept>

#include "app/interactive/scripting/core/JsApp.h"
#include "app/interactive/scripting/core/JsDoc.h"
#include "app/interactive/scripting/core/JsEvent.h"
#include "app/interactive/scripting/core/JsField.h"
#include "app/interactive/scripting/core/JsObject.h"
#include "app/interactive/scripting/core/JsUtil.h"
#include "app/interactive/scripting/core/ScriptBudget.h"
#include "engine/objects/base/Execution_Log.h"

namespace Zelk::App::Scripting {

namespace {

// V8 keeps raw pointers to the platform and the allocator, so both must outlive the isolate.
// Shutdown ensures this by holding the state in a local until V8 is disposed of; the Global
// handles have to be reset earlier, while the isolate still exists.
struct HostState
{
    std::unique_ptr<v8::Platform> platform;
    std::unique_ptr<v8::ArrayBuffer::Allocator> allocator;
    v8::Isolate* isolate = nullptr;
    std::unique_ptr<ScriptBudget> budget;
    v8::Global<v8::FunctionTemplate> global;
    v8::Global<v8::Context> startup;
    v8::Global<v8::FunctionTemplate> app;
    v8::Global<v8::FunctionTemplate> doc;
    v8::Global<v8::FunctionTemplate> util;
    v8::Global<v8::Object> appObject;
    v8::Global<v8::Object> utilObject;
    bool memoryStop = false;
    // Counts the RunJavaScript calls in progress, which nest when a script's action causes another
    // script to run.
    int32_t runDepth = 0;
};

HostState* g_state = nullptr;
bool g_disposed = false;
// Not owned and not part of HostState, so it can be set before Initialize and Shutdown leaves it
// alone.
ScriptUi* g_ui = nullptr;

// The heap is nearly full: the running script is stopped, and the heap gets a little more room so
// that it can unwind instead of V8 ending the process.
size_t NearHeapLimit(void* data, size_t currentLimit, size_t)
{
    auto* state = static_cast<HostState*>(data);
    state->memoryStop = true;
    state->budget->StopNow();
    // The returned value becomes the new limit and must exceed the current one, or V8 ends the
    // process. It grows from the limit in force, so a second call before the heap has shrunk adds
    // another 64 MiB.
    return currentLimit + JsHost::kHeapGrace;
}

v8::Local<v8::Object> NewObject(v8::Local<v8::Context> context, v8::Local<v8::FunctionTemplate> type)
{
    v8::Local<v8::Function> function;
    v8::Local<v8::Object> object;
    if (!type->GetFunction(context).ToLocal(&function) || !function->NewInstance(context).ToLocal(&object))
        throw std::runtime_error("the scripting objects cannot be made");
    return object;
}

} // namespace

void JsHost::Initialize()
{
    if (g_state)
        return;
    if (g_disposed)
        throw std::logic_error("the script engine cannot start again in this process");
    // The state stays local until it is complete. Nothing called during the build may use getters
    // such as GetDocTemplate, because g_state is still null.
    auto state = std::make_unique<HostState>();
    // Documents get no WebAssembly: scripts of a form have no use for it.
    v8::V8::SetFlagsFromString("--no-expose-wasm");
    // V8 needs its platform before V8::Initialize, and both before the first isolate is made.
    state->platform = v8::platform::NewDefaultPlatform();
    v8::V8::InitializePlatform(state->platform.get());
    v8::V8::Initialize();

    state->allocator.reset(v8::ArrayBuffer::Allocator::NewDefaultAllocator());
    v8::Isolate::CreateParams params;
    params.array_buffer_allocator = state->allocator.get();
    params.constraints.ConfigureDefaultsFromHeapSize(0, kHeapLimit);
    state->isolate = v8::Isolate::New(params);
    v8::Isolate* isolate = state->isolate;
    // Entered on this thread, the UI thread, for the life of the host.
    isolate->Enter();
    // Atomics.wait would block the UI thread, on which the isolate runs.
    isolate->SetAllowAtomicsWait(false);
    state->budget = std::make_unique<ScriptBudget>(isolate, ScriptBudget::DefaultBudget());
    // The callback uses state->budget, so the budget is made first. The raw pointer stays valid
    // after release() below, since the HostState itself does not move.
    isolate->AddNearHeapLimitCallback(&NearHeapLimit, state.get());
    // Once a stopped script's garbage is gone, the heap goes back to its bound.
    isolate->AutomaticallyRestoreInitialHeapLimit();

    {
        // The local handles made here end with this block; whatever must last is stored in a
        // Global of the state.
        v8::HandleScope scope(isolate);
        v8::Local<v8::FunctionTemplate> global = v8::FunctionTemplate::New(isolate);
        state->global.Reset(isolate, global);
        v8::Local<v8::ObjectTemplate> globalPrototype = global->PrototypeTemplate();
        v8::Local<v8::Context> startup = v8::Context::New(isolate, nullptr, global->InstanceTemplate());
        state->startup.Reset(isolate, startup);
        const JsContextScope entered(startup);

        JsEvent::CreateTemplate(isolate);
        v8::Local<v8::FunctionTemplate> app = JsApp::CreateTemplate(isolate);
        state->app.Reset(isolate, app);
        v8::Local<v8::Object> appObject = NewObject(startup, app);
        appObject->SetInternalField(0, v8::External::New(isolate, nullptr));
        state->appObject.Reset(isolate, appObject);

        globalPrototype->Set(JsObject::Latin1(isolate, "xfa_installed"), v8::True(isolate));
        globalPrototype->Set(JsObject::Latin1(isolate, "xfa_version"), v8::Number::New(isolate, 7));

        v8::Local<v8::FunctionTemplate> util = JsUtil::CreateTemplate(isolate);
        state->util.Reset(isolate, util);
        state->utilObject.Reset(isolate, NewObject(startup, util));

        v8::Local<v8::FunctionTemplate> doc = JsDoc::CreateTemplate(isolate, global);
        state->doc.Reset(isolate, doc);
        JsField::CreateTemplate(isolate);
    }
    g_state = state.release();
    WriteExecutionLog(CAString("Scripts: V8 ") + CAString(v8::V8::GetVersion()));
}

void JsHost::Shutdown()
{
    if (!g_state)
        return;
    // Ownership returns to a local, so the platform and the allocator are freed only when this
    // function ends, after V8 has let go of them. Clearing g_state first makes IsInitialized
    // answer false during the teardown.
    std::unique_ptr<HostState> state(g_state);
    g_state = nullptr;
    g_disposed = true;
    JsField::ReleaseTemplate();
    state->doc.Reset();
    JsEvent::ReleaseTemplate();
    state->app.Reset();
    state->util.Reset();
    state->appObject.Reset();
    state->utilObject.Reset();
    state->global.Reset();
    state->startup.Reset();
    // The watchdog goes before the isolate it stops.
    state->budget.reset();
    // Balances the Enter in Initialize; V8 refuses to dispose of an isolate that is still entered.
    state->isolate->Exit();
    state->isolate->Dispose();
    v8::V8::Dispose();
    v8::V8::DisposePlatform();
}

bool JsHost::IsInitialized()
{
    return g_state != nullptr;
}

v8::Isolate* JsHost::GetIsolate()
{
    return g_state ? g_state->isolate : nullptr;
}

// Like the two getters below, this makes a new local handle from a Global, so the caller needs an
// open HandleScope as well as an initialized host.
v8::Local<v8::FunctionTemplate> JsHost::GetGlobalTemplate()
{
    return g_state->global.Get(g_state->isolate);
}

v8::Local<v8::Context> JsHost::GetStartupContext()
{
    return g_state->startup.Get(g_state->isolate);
}

v8::Local<v8::FunctionTemplate> JsHost::GetDocTemplate()
{
    return g_state->doc.Get(g_state->isolate);
}

std::string JsHost::GetVersion()
{
    return v8::V8::GetVersion();
}

v8::Local<v8::Context> JsHost::NewDocumentContext(void* document, void* view, void* bindings)
{
    v8::Isolate* isolate = g_state->isolate;
    v8::EscapableHandleScope scope(isolate);
    v8::Local<v8::Context> startup = GetStartupContext();
    v8::Local<v8::Context> context;
    {
        const JsContextScope entered(startup);
        context = v8::Context::New(isolate, nullptr, GetDocTemplate()->InstanceTemplate());
    }
    if (context.IsEmpty())
        throw std::runtime_error("a document's script context cannot be made");
    // By default each context has a token of its own, and V8 refuses access to another context's
    // global object. Sharing the start-up token lifts that barrier between the document contexts.
    context->SetSecurityToken(startup->GetSecurityToken());
    // V8 stores the bare pointer, which must be at least 2-byte aligned. The caller keeps
    // ownership, so UnbindDocumentContext has to clear it before the bindings are freed.
    context->SetAlignedPointerInEmbedderData(JsField::kBindingsSlot, bindings);
    const JsContextScope entered(context);
    v8::Local<v8::Value> real = context->Global()->GetPrototype();
    if (!real->IsObject())
        throw std::runtime_error("a document's script context has no global object");
    v8::Local<v8::Object> global = real.As<v8::Object>();
    // The real global object holds the Doc slots; the global proxy in front of it, which `this`
    // names at the top of a script, has the same fields and holds them too.
    for (v8::Local<v8::Object> holder : {global, context->Global()}) {
        holder->SetInternalField(kDocumentSlot, v8::External::New(isolate, document));
        holder->SetInternalField(kViewSlot, v8::External::New(isolate, view));
    }
    // The property is writable, so a script that assigns to app changes its own document only. The
    // object behind it is shared, so a property set on it shows up in the other documents too.
    global
        ->DefineOwnProperty(context, JsObject::Latin1(isolate, "app"), g_state->appObject.Get(isolate),
                            v8::None)
        .FromMaybe(false);
    global
        ->DefineOwnProperty(context, JsObject::Latin1(isolate, "util"), g_state->utilObject.Get(isolate),
                            v8::None)
        .FromMaybe(false);
    JsEvent::SetContextDefaults(context);
    return scope.Escape(context);
}

// Script values that are still held can keep a context alive after its document is gone. Clearing
// the pointers lets GetSlot answer null for such a context instead of returning a dangling
// document or view.
void JsHost::UnbindDocumentContext(v8::Local<v8::Context> context)
{
    v8::Isolate* isolate = g_state->isolate;
    v8::HandleScope scope(isolate);
    context->SetAlignedPointerInEmbedderData(JsField::kBindingsSlot, nullptr);
    v8::Local<v8::Value> real = context->Global()->GetPrototype();
    for (v8::Local<v8::Value> holder : {real, v8::Local<v8::Value>(context->Global())}) {
        // V8 treats a write to an internal field that does not exist as a fatal error, so a holder
        // without both slots is skipped.
        if (!holder->IsObject() || holder.As<v8::Object>()->InternalFieldCount() < 2)
            continue;
        holder.As<v8::Object>()->SetInternalField(kDocumentSlot, v8::External::New(isolate, nullptr));
        holder.As<v8::Object>()->SetInternalField(kViewSlot, v8::External::New(isolate, nullptr));
    }
}

// Starts at self and follows the prototypes until an object has internal fields. For
// Object.create(this) the new object has none, so the walk takes one step and finds the document's
// global. A primitive, or a chain that ends in null, gives an empty handle.
v8::Local<v8::Object> JsHost::FindHolder(v8::Local<v8::Value> self)
{
    v8::Isolate* isolate = g_state->isolate;
    v8::EscapableHandleScope scope(isolate);
    // A prototype chain may be long but not endless: V8 refuses cycles.
    v8::Local<v8::Value> current = self;
    while (!current.IsEmpty() && current->IsObject()) {
        v8::Local<v8::Object> object = current.As<v8::Object>();
        if (object->InternalFieldCount() > 0) {
            // Another class's internal fields hold other things than a document.
            if (!GetDocTemplate()->HasInstance(object))
                return {};
            return scope.Escape(object);
        }
        current = object->GetPrototype();
    }
    return {};
}

void* JsHost::GetSlot(v8::Local<v8::Object> holder, int slot)
{
    // With two internal fields, slots 0 and 1 pass and slot 2 gives null.
    if (holder.IsEmpty() || holder->InternalFieldCount() <= slot)
        return nullptr;
    v8::Local<v8::Value> value = holder->GetInternalField(slot);
    // A field that was not set holds undefined, and casting that to External would be invalid,
    // hence the test.
    return value->IsExternal() ? value.As<v8::External>()->Value() : nullptr;
}

v8::MaybeLocal<v8::Value> JsHost::RunJavaScript(std::u16string_view text)
{
    v8::Isolate* isolate = g_state->isolate;
    if (g_state->budget->IsSpent())
        return {};
    v8::EscapableHandleScope scope(isolate);
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::MaybeLocal<v8::Value> result;
    {
        v8::TryCatch tryCatch(isolate);
        tryCatch.SetVerbose(false);
        // Suppose script A runs at depth 1 and causes script B at depth 2. When B is stopped, the
        // depth falls back to 1 and the termination stays in force, so A stops as well; it is
        // cancelled only at depth 0.
        ++g_state->runDepth;
        v8::Local<v8::Script> script;
        if (!v8::Script::Compile(context, JsObject::String(isolate, text)).ToLocal(&script)) {
            result = v8::Undefined(isolate);
        } else {
            v8::Local<v8::Value> value;
            // Run gives nothing after a throw or a termination, which leaves result empty; the
            // syntax-error branch sets undefined instead, so callers can tell the two apart.
            if (script->Run(context).ToLocal(&value))
                result = value;
        }
        --g_state->runDepth;
    }
    // A stopped script has unwound to here; once no script runs below, the isolate may run
    // scripts again (the entry runs none of its remaining ones).
    if (g_state->runDepth == 0 && g_state->budget->IsSpent())
        isolate->CancelTerminateExecution();
    v8::Local<v8::Value> value;
    if (!result.ToLocal(&value))
        return {};
    return scope.Escape(value);
}

// The state owns the budget, so the pointer must not be kept past Shutdown.
ScriptBudget* JsHost::GetBudget()
{
    return g_state ? g_state->budget.get() : nullptr;
}

// Reading clears the flag, so one stop is reported once. Nothing else resets it, so a stop that
// was not collected is still reported after later runs.
bool JsHost::TakeMemoryStop()
{
    if (!g_state)
        return false;
    const bool stopped = g_state->memoryStop;
    g_state->memoryStop = false;
    return stopped;
}

// Only the pointer is kept: the owner must pass null before it destroys the object.
void JsHost::SetScriptUi(ScriptUi* ui)
{
    g_ui = ui;
}

ScriptUi* JsHost::GetScriptUi()
{
    return g_ui;
}

} // namespace Zelk::App::Scripting
