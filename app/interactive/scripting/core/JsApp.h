#pragma once

// JsApp: the class of the one app object that all documents share. It declares the viewer's
// member vocabulary; viewerType, viewerVariation and viewerVersion, alert, beep and getString
// work, every other member is a stub (undefined, assignments ignored).
#include <string_view>

#include "app/interactive/scripting/core/V8.h"

namespace Zelk::App::Scripting {

class JsApp
{
public:
    static v8::Local<v8::FunctionTemplate> CreateTemplate(v8::Isolate* isolate);

    // The text getString answers for a name: the table's English text, "!!!" for a name it lacks.
    static std::u16string_view LookUpString(std::u16string_view name);

    static void GetViewerType(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void GetViewerVariation(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void GetViewerVersion(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void Alert(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void Beep(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void GetString(const v8::FunctionCallbackInfo<v8::Value>& info);
};

} // namespace Zelk::App::Scripting
