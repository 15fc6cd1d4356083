/*
 * Builds one function template whose prototype carries the defaults listed in kDefaults, then
 * completes it separately in each context. CreateTemplate has to run first, because the other
 * methods work on the handle it stores. SetContextDefaults swaps the undefined placeholders for
 * arrays and objects belonging to the context, and NewInstance makes bare objects that find their
 * defaults through the prototype chain.
 */
#include "app/interactive/scripting/core/JsEvent.h"

#include "app/interactive/scripting/core/JsObject.h"

namespace Zelk::App::Scripting {

namespace {

v8::Global<v8::FunctionTemplate> g_template;

// Selects how CreateTemplate builds a default; Array and Object rows ignore the number and get
// their real value in SetContextDefaults.
enum class Kind
{
    Text,
    Number,
    Boolean,
    Array,
    Object,
};

struct EventDefault
{
    const char* name;
    Kind kind;
    double number; // Number: the value; Boolean: 0 or 1
    bool writable;
};

// In the order they are installed.
constexpr EventDefault kDefaults[] = {
    {"change", Kind::Text, 0, true},       {"changeEx", Kind::Text, 0, false},
    {"commitKey", Kind::Number, 1, false}, {"fieldFull", Kind::Boolean, 0, false},
    {"keyDown", Kind::Boolean, 0, false},  {"modifier", Kind::Boolean, 0, false},
    {"name", Kind::Text, 0, false},        {"rc", Kind::Boolean, 1, true},
    {"richChange", Kind::Array, 0, true},  {"richChangeEx", Kind::Array, 0, true},
    {"richValue", Kind::Array, 0, true},   {"selEnd", Kind::Number, 0, true},
    {"selStart", Kind::Number, 0, true},   {"shift", Kind::Boolean, 0, false},
    {"source", Kind::Object, 0, false},    {"target", Kind::Object, 0, false},
    {"targetName", Kind::Text, 0, false},  {"type", Kind::Text, 0, false},
    {"value", Kind::Text, 0, true},        {"willCommit", Kind::Boolean, 0, false},
};

// ReadOnly on the prototype also governs the instances: a plain assignment to an inherited
// read-only property is refused, so a dispatcher has to define an own property to give "target" or
// "type" a value.
v8::PropertyAttribute AttributesOf(const EventDefault& entry)
{
    return entry.writable ? v8::None : v8::ReadOnly;
}

} // namespace

void JsEvent::CreateTemplate(v8::Isolate* isolate)
{
    v8::HandleScope scope(isolate);
    v8::Local<v8::FunctionTemplate> type = v8::FunctionTemplate::New(isolate);
    type->SetClassName(JsObject::Latin1(isolate, "Event"));
    type->InstanceTemplate()->SetInternalFieldCount(0);
    v8::Local<v8::ObjectTemplate> prototype = type->PrototypeTemplate();
    for (const EventDefault& entry : kDefaults) {
        v8::Local<v8::String> name = JsObject::Latin1(isolate, entry.name);
        switch (entry.kind) {
        case Kind::Text:
            prototype->Set(name, v8::String::Empty(isolate), AttributesOf(entry));
            break;
        case Kind::Number:
            prototype->Set(name, v8::Number::New(isolate, entry.number), AttributesOf(entry));
            break;
        case Kind::Boolean:
            // Any number but 0 means true, so "rc" with its 1 starts out true and "shift" with its
            // 0 false.
            prototype->Set(name, v8::Boolean::New(isolate, entry.number != 0), AttributesOf(entry));
            break;
        case Kind::Array:
        case Kind::Object:
            // A template holds primitives only: the object is put in this place per context
            // (SetContextDefaults), so the properties keep their order.
            prototype->Set(name, v8::Undefined(isolate), AttributesOf(entry));
            break;
        }
    }
    g_template.Reset(isolate, type);
}

void JsEvent::ReleaseTemplate()
{
    g_template.Reset();
}

v8::Local<v8::FunctionTemplate> JsEvent::GetTemplate(v8::Isolate* isolate)
{
    return g_template.Get(isolate);
}

void JsEvent::SetContextDefaults(v8::Local<v8::Context> context)
{
    v8::Isolate* isolate = context->GetIsolate();
    v8::HandleScope scope(isolate);
    v8::Local<v8::Function> function;
    v8::Local<v8::Value> prototype;
    // GetFunction yields the same function for a template each time it is asked in one context, so
    // what is changed on this prototype is seen by the objects NewInstance makes later.
    if (!GetTemplate(isolate)->GetFunction(context).ToLocal(&function) ||
        !function->Get(context, JsObject::Latin1(isolate, "prototype")).ToLocal(&prototype) ||
        !prototype->IsObject())
        return;
    for (const EventDefault& entry : kDefaults) {
        if (entry.kind != Kind::Array && entry.kind != Kind::Object)
            continue;
        v8::Local<v8::Value> value = entry.kind == Kind::Array
                                         ? v8::Local<v8::Value>(v8::Array::New(isolate))
                                         : v8::Local<v8::Value>(v8::Object::New(isolate));
        // Defining the property works where an assignment would not: "source" and "target" are
        // read-only, but they stay configurable and so can be redefined. A failure is dropped, and
        // that property keeps its undefined placeholder.
        prototype.As<v8::Object>()
            ->DefineOwnProperty(context, JsObject::Latin1(isolate, entry.name), value, AttributesOf(entry))
            .FromMaybe(false);
    }
}

v8::MaybeLocal<v8::Object> JsEvent::NewInstance(v8::Local<v8::Context> context)
{
    v8::Isolate* isolate = context->GetIsolate();
    v8::EscapableHandleScope scope(isolate);
    v8::Local<v8::Function> function;
    v8::Local<v8::Object> instance;
    // Either step can fail with a pending exception; the caller then gets an empty handle and has
    // to test for it.
    if (!GetTemplate(isolate)->GetFunction(context).ToLocal(&function) ||
        !function->NewInstance(context).ToLocal(&instance))
        return {};
    return scope.Escape(instance);
}

} // namespace Zelk::App::Scripting
