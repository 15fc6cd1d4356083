#include "app/interactive/scripting/core/JsObject.h"

namespace Zelk::App::Scripting {

void JsObject::GetUndefined(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    info.GetReturnValue().SetUndefined();
}

void JsObject::IgnoreSet(v8::Local<v8::Name>, v8::Local<v8::Value>, const v8::PropertyCallbackInfo<void>&) {}

void JsObject::UnimplementedMethod(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    info.GetReturnValue().SetUndefined();
}

v8::Local<v8::String> JsObject::String(v8::Isolate* isolate, std::u16string_view text)
{
    v8::Local<v8::String> result;
    if (text.size() > static_cast<size_t>(v8::String::kMaxLength) ||
        !v8::String::NewFromTwoByte(isolate, reinterpret_cast<const uint16_t*>(text.data()),
                                    v8::NewStringType::kNormal, static_cast<int>(text.size()))
             .ToLocal(&result))
        return v8::String::Empty(isolate);
    return result;
}

v8::Local<v8::String> JsObject::Latin1(v8::Isolate* isolate, std::string_view text)
{
    v8::Local<v8::String> result;
    if (text.size() > static_cast<size_t>(v8::String::kMaxLength) ||
        !v8::String::NewFromOneByte(isolate, reinterpret_cast<const uint8_t*>(text.data()),
                                    v8::NewStringType::kNormal, static_cast<int>(text.size()))
             .ToLocal(&result))
        return v8::String::Empty(isolate);
    return result;
}

std::u16string JsObject::Text(v8::Isolate* isolate, v8::Local<v8::Value> value)
{
    if (value.IsEmpty())
        return {};
    const v8::String::Value text(isolate, value);
    if (!*text)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(*text), static_cast<size_t>(text.length()));
}

} // namespace Zelk::App::Scripting
