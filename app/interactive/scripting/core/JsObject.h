#pragma once

// JsObject: the callbacks the scripting classes share for members that have no behaviour of their
// own (they read undefined, ignore assignments and return undefined), and the small conversions
// between script values and the program's texts.
#include <string>
#include <string_view>

#include "app/interactive/scripting/core/V8.h"

namespace Zelk::App::Scripting {

class JsObject
{
public:
    static void GetUndefined(v8::Local<v8::Name> name, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void IgnoreSet(v8::Local<v8::Name> name, v8::Local<v8::Value> value,
                          const v8::PropertyCallbackInfo<void>& info);
    static void UnimplementedMethod(const v8::FunctionCallbackInfo<v8::Value>& info);

    // A script string of the text (UTF-16); the empty string when V8 refuses it (too long).
    static v8::Local<v8::String> String(v8::Isolate* isolate, std::u16string_view text);
    // A script string of 8-bit text, each byte one character (Latin-1).
    static v8::Local<v8::String> Latin1(v8::Isolate* isolate, std::string_view text);
    // The value's text as String::Value gives it (UTF-16); empty when it cannot be converted.
    static std::u16string Text(v8::Isolate* isolate, v8::Local<v8::Value> value);
};

} // namespace Zelk::App::Scripting
