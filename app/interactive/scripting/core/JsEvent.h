#pragma once

// JsEvent: the class of the "event" object a form event hands to its scripts. Instances carry no
// internal fields; twenty data properties with their defaults sit on the prototype, the read-only
// ones as read-only data properties. The defaults that are objects or arrays (richChange,
// richChangeEx, richValue, source, target) cannot live on a template: SetContextDefaults puts
// them on the prototype of each document context's Event function once, so that the event
// objects of a document share them until a dispatcher sets its own.
#include "app/interactive/scripting/core/V8.h"

namespace Zelk::App::Scripting {

class JsEvent
{
public:
    static void CreateTemplate(v8::Isolate* isolate);
    static void ReleaseTemplate();
    static v8::Local<v8::FunctionTemplate> GetTemplate(v8::Isolate* isolate);
    // The context's shared object and array defaults; called once per document context.
    static void SetContextDefaults(v8::Local<v8::Context> context);
    // A new event object of the entered context; empty when V8 fails (the script was stopped).
    static v8::MaybeLocal<v8::Object> NewInstance(v8::Local<v8::Context> context);
};

} // namespace Zelk::App::Scripting
