#pragma once

// JsObject: the callbacks the scripting classes share for members that have no behaviour of their
// own (they read undefined, ignore assignments and return undefined), and the small conversions
// between script values and the program's texts, and the installing of a class's member tables.
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app/interactive/scripting/core/V8.h"

namespace Zelk::App::Scripting {

class JsObject
{
public:
    // One accessor of a class's instances. Without a getter it reads undefined; a writable one
    // without a setter ignores assignments; a read-only one has no setter at all.
    struct Property
    {
        const char* name;
        v8::AccessorNameGetterCallback getter;
        v8::AccessorNameSetterCallback setter;
        bool readOnly;
    };
    // One method of a class's prototype; without a callback it returns undefined.
    struct Method
    {
        const char* name;
        v8::FunctionCallback callback;
    };

    // Installs the accessors on the instance template, in the table's order.
    static void InstallProperties(v8::Isolate* isolate, v8::Local<v8::ObjectTemplate> instance,
                                  std::span<const Property> properties);
    // Installs the methods on the prototype template, in the table's order.
    static void InstallMethods(v8::Isolate* isolate, v8::Local<v8::ObjectTemplate> prototype,
                               std::span<const Method> methods);

    static void GetUndefined(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void IgnoreSet(v8::Local<v8::Name> name, v8::Local<v8::Value> value,
                          const v8::PropertyCallbackInfo<void>& info);
    static void UnimplementedMethod(const v8::FunctionCallbackInfo<v8::Value>& info);

    // Runs a member's work; an error of the engine ends the member with nothing done further,
    // logged as a failure of a member of the class named by `kind` ("document", "field"), and
    // never crosses the script engine's frames.
    static void Guarded(const char* kind, const std::function<void()>& work);

    // A script string of the text (UTF-16); the empty string when V8 refuses it (too long).
    static v8::Local<v8::String> String(v8::Isolate* isolate, std::u16string_view text);
    // A script string of 8-bit text, each byte one character (Latin-1).
    static v8::Local<v8::String> Latin1(v8::Isolate* isolate, std::string_view text);
    // The value's text as String::Value gives it (UTF-16); empty when it cannot be converted.
    static std::u16string Text(v8::Isolate* isolate, v8::Local<v8::Value> value);
};

} // namespace Zelk::App::Scripting
