#pragma once

// JsField: the class of Field objects, each standing for one engine form field. Fifty properties
// are accessors on the instances and twenty-six methods sit on the prototype; the members without
// behaviour of their own are stubs. An instance's one internal field holds a FieldBinding of the
// document's FieldBindings, or null for a Field bound to nothing (every member then undefined or
// ignored). A binding refers to its field weakly: a script that keeps a Field after the field was
// deleted, or after its document closed, finds it bound to nothing.
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/interactive/scripting/core/V8.h"

namespace Zelk {
class FormField;
}

namespace Zelk::App::Scripting {

struct FieldBinding
{
    std::weak_ptr<FormField> field;
};

// The bindings of one document's Field objects, one per engine field. They live as long as the
// host, so that a Field object that outlives its document (kept on the shared app object) still
// points at a binding; Expire cuts them all loose when the document goes.
class FieldBindings
{
public:
    FieldBinding* Bind(FormField& field);
    void Expire();
    // Lives until Expire: work put off for the document checks it before it runs.
    std::weak_ptr<const bool> Lifetime() const { return m_alive; }

private:
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::vector<std::unique_ptr<FieldBinding>> m_bindings;
    std::unordered_map<const FormField*, FieldBinding*> m_byField;
};

class JsField
{
public:
    // The context's embedder-data slot that holds its FieldBindings.
    static constexpr int kBindingsSlot = 2;

    static void CreateTemplate(v8::Isolate* isolate);
    static void ReleaseTemplate();
    static v8::Local<v8::FunctionTemplate> GetTemplate(v8::Isolate* isolate);
    // A new Field of the entered document context bound to the field (null: bound to nothing);
    // empty when V8 fails.
    static v8::MaybeLocal<v8::Object> NewInstance(v8::Local<v8::Context> context, FormField* field);
    // The field a Field object is bound to; null for anything else or a binding that expired.
    static std::shared_ptr<FormField> BoundField(v8::Isolate* isolate, v8::Local<v8::Value> object);

    static void GetBorderStyle(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void SetBorderStyle(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                               const v8::PropertyCallbackInfo<void>& info);
    static void GetCharLimit(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void SetCharLimit(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                             const v8::PropertyCallbackInfo<void>& info);
    static void GetHidden(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void SetHidden(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                          const v8::PropertyCallbackInfo<void>& info);
    static void GetName(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void GetTextColor(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void SetTextColor(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                             const v8::PropertyCallbackInfo<void>& info);
    static void GetValue(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void SetValue(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                         const v8::PropertyCallbackInfo<void>& info);
    static void GetValueAsString(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
    static void BrowseForFileToSubmit(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void ButtonSetCaption(const v8::FunctionCallbackInfo<v8::Value>& info);
    static void GetArray(const v8::FunctionCallbackInfo<v8::Value>& info);
};

} // namespace Zelk::App::Scripting
