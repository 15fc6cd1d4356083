#pragma once

// JsUtil: the class of the one util object: printd, printf, printx and scand format and read
// texts through ScriptFormat; the other six methods are stubs.
#include "app/interactive/scripting/core/V8.h"

namespace Zelk::App::Scripting {

class JsUtil
{
public:
    static v8::Local<v8::FunctionTemplate> CreateTemplate(v8::Isolate* isolate);

    static void Printd(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void Printf(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void Printx(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void Scand(const v8::FunctionCallbackInfo<v8::Value>& info);
};

} // namespace Zelk::App::Scripting
