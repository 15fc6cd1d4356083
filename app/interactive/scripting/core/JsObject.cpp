/*
 * Turns the member tables of the scripting classes into V8 templates and converts text between V8
 * and the program. Table entries without a callback get one of the shared stubs, so a script finds
 * the member present but without effect. The conversions answer with an empty string on failure
 * rather than raising an error.
 */
#include "app/interactive/scripting/core/JsObject.h"

#include <exception>

#include "engine/objects/base/Execution_Log.h"

namespace Zelk::App::Scripting {

void JsObject::InstallProperties(v8::Isolate* isolate, v8::Local<v8::ObjectTemplate> instance,
                                 std::span<const Property> properties)
{
    for (const Property& entry : properties) {
        v8::AccessorNameGetterCallback getter = entry.getter ? entry.getter : &GetUndefined;
        v8::AccessorNameSetterCallback setter =
            entry.readOnly ? nullptr : (entry.setter ? entry.setter : &IgnoreSet);
        // A read-only entry gets no setter, so strict-mode code that assigns to it gets a
        // TypeError, while an entry that uses IgnoreSet accepts the assignment silently.
        instance->SetAccessor(Latin1(isolate, entry.name), getter, setter, v8::Local<v8::Value>(),
                              v8::DEFAULT, entry.readOnly ? v8::ReadOnly : v8::None);
    }
}

void JsObject::InstallMethods(v8::Isolate* isolate, v8::Local<v8::ObjectTemplate> prototype,
                              std::span<const Method> methods)
{
    for (const Method& entry : methods)
        prototype->Set(
            Latin1(isolate, entry.name),
            v8::FunctionTemplate::New(isolate, entry.callback ? entry.callback : &UnimplementedMethod));
}

void JsObject::GetUndefined(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    info.GetReturnValue().SetUndefined();
}

void JsObject::IgnoreSet(v8::Local<v8::Name>, v8::Local<v8::Value>, const v8::PropertyCallbackInfo<void>&) {}

void JsObject::UnimplementedMethod(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    info.GetReturnValue().SetUndefined();
}

// Only C++ exceptions are caught here. A script exception that work left pending in V8 is
// untouched and reaches the script when the callback returns.
void JsObject::Guarded(const char* kind, const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& error) {
        WriteExecutionLog(CAString("Scripts: a ") + CAString(kind) + CAString(" member failed: ") +
                          CAString(error.what()));
    } catch (...) {
        WriteExecutionLog(CAString("Scripts: a ") + CAString(kind) + CAString(" member failed"));
    }
}

v8::Local<v8::String> JsObject::String(v8::Isolate* isolate, std::u16string_view text)
{
    v8::Local<v8::String> result;
    // The length goes to V8 as an int, so the size is checked before the cast; a huge size could
    // turn negative, and -1 would mean a null-terminated text.
    if (text.size() > static_cast<size_t>(v8::String::kMaxLength) ||
        !v8::String::NewFromTwoByte(isolate, reinterpret_cast<const uint16_t*>(text.data()),
                                    v8::NewStringType::kNormal, static_cast<int>(text.size()))
             .ToLocal(&result))
        return v8::String::Empty(isolate);
    return result;
}

// The byte 0xE9 becomes U+00E9, so UTF-8 text beyond ASCII would come out as several wrong
// characters.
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
    // The conversion may run a script's toString. String::Value swallows an exception from it and
    // leaves a null pointer, so a caller that wants the exception to reach the script must call
    // ToString itself first.
    const v8::String::Value text(isolate, value);
    if (!*text)
        return {};
    return std::u16string(reinterpret_cast<const char16_t*>(*text), static_cast<size_t>(text.length()));
}

} // namespace Zelk::App::Scripting
