/*
 * Presents form fields to scripts as objects that refer to their field weakly. NewInstance stores
 * a pointer to a FieldBinding in the object's internal field, and the context's FieldBindings owns
 * that binding. Accessors and methods go back through BoundField, which yields a shared pointer or
 * null, and they do nothing on null. Setters convert the script's value first and then change the
 * field or its widgets inside Guarded. CreateTemplate must have run before objects are made or
 * resolved, and Expire cuts the objects of a context off from their fields.
 */
#include "app/interactive/scripting/core/JsField.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <functional>
#include <string>

#include "app/interactive/scripting/core/JsHost.h"
#include "app/interactive/scripting/core/JsObject.h"
#include "app/interactive/scripting/core/ScriptBudget.h"
#include "app/interactive/scripting/core/ScriptUi.h"
#include "engine/interactive/forms/AcroForm.h"
#include "engine/interactive/forms/ChoiceFormField.h"
#include "engine/interactive/forms/FormField.h"
#include "engine/interactive/forms/TextFormField.h"
#include "engine/interactive/widgets/WidgetAnnotation.h"
#include "engine/objects/base/Execution_Log.h"

namespace Zelk::App::Scripting {

namespace {

v8::Global<v8::FunctionTemplate> g_template;

// The accessors of a field flag: whether the bit is set, and setting or clearing it.
template <uint32_t Bit> void GetFlag(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info);
// Declared ahead of the property table, which takes the addresses of the instantiations; the
// bodies follow further down.
template <uint32_t Bit>
void SetFlag(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info);

// Rows with two null pointers have no accessor in this class, only a name handed to
// InstallProperties. Where a getter stands without a setter, as for "name" and "valueAsString",
// the last column is true.
const JsObject::Property kProperties[] = {
    {"alignment", nullptr, nullptr, false},
    {"borderStyle", &JsField::GetBorderStyle, &JsField::SetBorderStyle, false},
    {"buttonAlignX", nullptr, nullptr, false},
    {"buttonAlignY", nullptr, nullptr, false},
    {"buttonFitBounds", nullptr, nullptr, false},
    {"buttonScaleHow", nullptr, nullptr, false},
    {"buttonScaleWhen", nullptr, nullptr, false},
    {"calcOrderIndex", nullptr, nullptr, false},
    {"charLimit", &JsField::GetCharLimit, &JsField::SetCharLimit, false},
    {"comb", nullptr, nullptr, false},
    {"commitOnSelChange", &GetFlag<FieldFlags::kCommitOnSelChange>, &SetFlag<FieldFlags::kCommitOnSelChange>,
     false},
    {"currentValueIndices", nullptr, nullptr, false},
    {"defaultStyle", nullptr, nullptr, false},
    {"defaultValue", nullptr, nullptr, false},
    {"doNotScroll", nullptr, nullptr, false},
    {"doNotSpellCheck", nullptr, nullptr, false},
    {"delay", nullptr, nullptr, false},
    {"display", nullptr, nullptr, false},
    {"doc", nullptr, nullptr, true},
    {"editable", &GetFlag<FieldFlags::kEdit>, &SetFlag<FieldFlags::kEdit>, false},
    {"exportValues", nullptr, nullptr, false},
    {"fileSelect", nullptr, nullptr, false},
    {"fillColor", nullptr, nullptr, false},
    {"hidden", &JsField::GetHidden, &JsField::SetHidden, false},
    {"highlight", nullptr, nullptr, false},
    {"lineWidth", nullptr, nullptr, false},
    {"multiline", &GetFlag<FieldFlags::kMultiline>, &SetFlag<FieldFlags::kMultiline>, false},
    {"multipleSelection", nullptr, nullptr, false},
    {"name", &JsField::GetName, nullptr, true},
    {"numItems", nullptr, nullptr, true},
    {"page", nullptr, nullptr, true},
    {"password", nullptr, nullptr, false},
    {"print", nullptr, nullptr, false},
    {"radiosInUnison", nullptr, nullptr, false},
    {"readonly", &GetFlag<FieldFlags::kReadOnly>, &SetFlag<FieldFlags::kReadOnly>, false},
    {"rect", nullptr, nullptr, false},
    {"required", nullptr, nullptr, false},
    {"richText", nullptr, nullptr, false},
    {"richValue", nullptr, nullptr, false},
    {"rotation", nullptr, nullptr, false},
    {"strokeColor", nullptr, nullptr, false},
    {"style", nullptr, nullptr, false},
    {"submitName", nullptr, nullptr, false},
    {"textColor", &JsField::GetTextColor, &JsField::SetTextColor, false},
    {"textFont", nullptr, nullptr, false},
    {"textSize", nullptr, nullptr, false},
    {"type", nullptr, nullptr, true},
    {"userName", nullptr, nullptr, false},
    {"value", &JsField::GetValue, &JsField::SetValue, false},
    {"valueAsString", &JsField::GetValueAsString, nullptr, true},
};

// These go on the prototype, while the properties go on the instance; that is why the methods look
// up their field through This() and the accessors through Holder().
const JsObject::Method kMethods[] = {
    {"browseForFileToSubmit", &JsField::BrowseForFileToSubmit},
    {"buttonGetCaption", nullptr},
    {"buttonGetIcon", nullptr},
    {"buttonImportIcon", nullptr},
    {"buttonSetCaption", &JsField::ButtonSetCaption},
    {"buttonSetIcon", nullptr},
    {"checkThisBox", nullptr},
    {"clearItems", nullptr},
    {"defaultIsChecked", nullptr},
    {"deleteItemAt", nullptr},
    {"getArray", &JsField::GetArray},
    {"getItemAt", nullptr},
    {"getLock", nullptr},
    {"insertItemAt", nullptr},
    {"isBoxChecked", nullptr},
    {"isDefaultChecked", nullptr},
    {"setAction", nullptr},
    {"setFocus", nullptr},
    {"setItems", nullptr},
    {"setLock", nullptr},
    {"signatureGetModifications", nullptr},
    {"signatureGetSeedValue", nullptr},
    {"signatureInfo", nullptr},
    {"signatureSetSeedValue", nullptr},
    {"signatureSign", nullptr},
    {"signatureValidate", nullptr},
};

// Indexed by the widget's border style code. SetBorderStyle maps the names back with its own
// comparisons, so both must agree: "dashed" is 1 here and there.
const char* const kBorderStyles[] = {"solid", "dashed", "beveled", "inset", "underline"};

// Callers convert script values before they enter, so a conversion that runs script code happens
// outside the guarded work.
void Guarded(const std::function<void()>& work)
{
    JsObject::Guarded("field", work);
}

// A template because getters and setters receive different callback info types. Holder() is the
// object that carries the accessor, so reading through an object that merely inherits from a field
// object still finds the field.
template <typename Info> std::shared_ptr<FormField> FieldOf(const Info& info)
{
    return JsField::BoundField(info.GetIsolate(), info.Holder());
}

// Converts as String() would, which can run a script's toString. If that throws, the text pointer
// is null and the result is an empty string; the explicit length keeps embedded zero characters.
std::string Utf8(v8::Isolate* isolate, v8::Local<v8::Value> value)
{
    const v8::String::Utf8Value text(isolate, value);
    return *text ? std::string(*text, static_cast<size_t>(text.length())) : std::string();
}

// Without a bound field the return value is left unset, which a script sees as undefined rather
// than false.
template <uint32_t Bit> void GetFlag(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    if (const std::shared_ptr<FormField> field = FieldOf(info))
        info.GetReturnValue().Set((field->GetFlags() & Bit) != 0);
}

template <uint32_t Bit>
void SetFlag(v8::Local<v8::Name>, v8::Local<v8::Value> value, const v8::PropertyCallbackInfo<void>& info)
{
    const std::shared_ptr<FormField> field = FieldOf(info);
    if (!field)
        return;
    const bool on = value->BooleanValue(info.GetIsolate());
    // Only the one bit changes: with flags 5 and Bit 4, switching on keeps 5 and switching off
    // leaves 1.
    Guarded([&] { field->SetFlags(on ? field->GetFlags() | Bit : field->GetFlags() & ~Bit); });
}

// The low 8 bits of the number × 255 truncated toward zero; 0 for what is no finite number.
uint32_t Channel(double number)
{
    const double scaled = std::trunc(number * 255.0);
    // Catches NaN, which a missing or non-numeric array element becomes, and infinities;
    // converting either to an integer would be undefined.
    if (!std::isfinite(scaled))
        return 0;
    // Wraps instead of clamping: 2.0 becomes 510 and then 254, while -1.0 becomes -255 and, with
    // 256 added, 1. The result lies between 0 and 255, so the cast is in range.
    double low = std::fmod(scaled, 256.0);
    if (low < 0)
        low += 256.0;
    return static_cast<uint32_t>(low);
}

// Whether the text holds something besides the white space Number() skips.
bool HasNonSpace(std::u16string_view text)
{
    // An empty text never enters the loop and gives false, just like one made up of blanks.
    for (const char16_t c : text) {
        const bool space = c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0xA0 || c == 0x1680 ||
                           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
                           c == 0x205F || c == 0x3000 || c == 0xFEFF;
        if (!space)
            return true;
    }
    return false;
}

// The fill colour the last colour operator of a default appearance string sets, as 8-bit red,
// green and blue; black when it sets none.
uint32_t DefaultAppearanceColor(const CAString& da)
{
    // Numbers collect here until a token that is no number arrives. In "0 0 1 rg /Helv 12 Tf" the
    // rg finds 0 0 1 and sets 0x0000FF; the font name and Tf then change no colour, so blue is the
    // result.
    std::vector<double> operands;
    uint32_t color = 0;
    // Clamps and rounds to nearest, unlike Channel, which truncates and wraps: 0.5 gives 128 here
    // and 127 there.
    auto channel = [](double value) {
        return static_cast<uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255.0));
    };
    const std::string text(da.GetData(), static_cast<size_t>(std::max(0, da.GetLength())));
    size_t at = 0;
    while (at < text.size()) {
        const size_t start = text.find_first_not_of(" \t\r\n\f", at);
        if (start == std::string::npos)
            break;
        // The last token may have no white space after it; the search then returns npos, which min
        // turns into the text's end.
        const size_t end = std::min(text.find_first_of(" \t\r\n\f", start), text.size());
        const std::string token = text.substr(start, end - start);
        at = end;
        char* stop = nullptr;
        const double number = std::strtod(token.c_str(), &stop);
        // A token is an operand only if strtod consumes all of it: "12" is one, while "g" and
        // "/Helv" stop at their first character.
        if (!token.empty() && stop == token.c_str() + token.size()) {
            operands.push_back(number);
            continue;
        }
        // Operators take their operands from the end of the list, so surplus leading numbers do no
        // harm. With too few operands no branch matches and the earlier colour stays.
        const size_t n = operands.size();
        if (token == "g" && n >= 1) {
            const uint32_t grey = channel(operands[n - 1]);
            color = grey << 16 | grey << 8 | grey;
        } else if (token == "rg" && n >= 3) {
            color = channel(operands[n - 3]) << 16 | channel(operands[n - 2]) << 8 | channel(operands[n - 1]);
        } else if (token == "k" && n >= 4) {
            // Each of cyan, magenta and yellow is inverted and then scaled by what black leaves
            // over. For "0 1 1 0 k" the factor is 1 and the channels are 255, 0 and 0, which is
            // red.
            const double black = 1.0 - std::clamp(operands[n - 1], 0.0, 1.0);
            color = channel((1.0 - operands[n - 4]) * black) << 16 |
                    channel((1.0 - operands[n - 3]) * black) << 8 | channel((1.0 - operands[n - 2]) * black);
        }
        // Names clear the list as operators do, so numbers never carry over to a later operator.
        operands.clear();
    }
    return color;
}

// The default appearance a widget draws with: its own once rewritten, else its field's, else the
// form's.
CAString DefaultAppearanceOf(const FormField& field, const WidgetAnnotation& widget)
{
    if (!widget.GetDefaultAppearance().IsEmpty())
        return widget.GetDefaultAppearance();
    CAString da;
    // The kind decides which cast is valid. Fields of other kinds leave the string empty and go
    // straight to the form's.
    if (field.GetKind() == FormField::kText)
        da = static_cast<const TextFormField&>(field).GetDefaultAppearance();
    else if (field.GetKind() == FormField::kChoice)
        da = static_cast<const ChoiceFormField&>(field).GetDefaultAppearance();
    // A field without a form keeps the empty string, which DefaultAppearanceColor reads as black.
    if (da.IsEmpty() && field.GetForm())
        da = field.GetForm()->GetDefaultAppearance();
    return da;
}

} // namespace

// Gives the field's binding, so that all objects made for one field in a context share it. The
// field must be owned by a shared pointer, or the weak reference is expired from the start.
FieldBinding* FieldBindings::Bind(FormField& field)
{
    const auto found = m_byField.find(&field);
    // The map is keyed by address, and a new field can get the address of a destroyed one. An
    // expired entry is therefore replaced, not reused.
    if (found != m_byField.end() && !found->second->field.expired())
        return found->second;
    // A replaced binding stays in this list because script objects may still point to it. Holding
    // each one through its own pointer keeps its address fixed while the list grows.
    m_bindings.push_back(std::make_unique<FieldBinding>(FieldBinding{field.weak_from_this()}));
    m_byField[&field] = m_bindings.back().get();
    return m_bindings.back().get();
}

// Empties the bindings but does not destroy them: script objects keep raw pointers to them, and
// BoundField must still be able to read one and find its field gone.
void FieldBindings::Expire()
{
    m_alive.reset();
    for (const std::unique_ptr<FieldBinding>& binding : m_bindings)
        binding->field.reset();
    m_byField.clear();
}

void JsField::CreateTemplate(v8::Isolate* isolate)
{
    v8::HandleScope scope(isolate);
    v8::Local<v8::FunctionTemplate> type = v8::FunctionTemplate::New(isolate);
    type->SetClassName(JsObject::Latin1(isolate, "Field"));
    v8::Local<v8::ObjectTemplate> instance = type->InstanceTemplate();
    // The one slot holds the External with the FieldBinding pointer; NewInstance writes it and
    // BoundField reads it.
    instance->SetInternalFieldCount(1);
    JsObject::InstallProperties(isolate, instance, kProperties);
    JsObject::InstallMethods(isolate, type->PrototypeTemplate(), kMethods);
    g_template.Reset(isolate, type);
}

void JsField::ReleaseTemplate()
{
    g_template.Reset();
}

v8::Local<v8::FunctionTemplate> JsField::GetTemplate(v8::Isolate* isolate)
{
    return g_template.Get(isolate);
}

// Makes a new object on each call, even for a field that already has one, so two objects for the
// same field are not identical to a script though they share a binding. The result is empty when
// V8 fails.
v8::MaybeLocal<v8::Object> JsField::NewInstance(v8::Local<v8::Context> context, FormField* field)
{
    v8::Isolate* isolate = context->GetIsolate();
    v8::EscapableHandleScope scope(isolate);
    v8::Local<v8::Function> function;
    v8::Local<v8::Object> instance;
    if (!GetTemplate(isolate)->GetFunction(context).ToLocal(&function) ||
        !function->NewInstance(context).ToLocal(&instance))
        return {};
    FieldBinding* binding = nullptr;
    // The slot may only be read if the context has it, hence the strict comparison: index n needs
    // at least n + 1 embedder fields. A null field, a missing slot or an empty one leaves the
    // binding null.
    if (field && context->GetNumberOfEmbedderDataFields() > static_cast<uint32_t>(kBindingsSlot)) {
        if (auto* bindings =
                static_cast<FieldBindings*>(context->GetAlignedPointerFromEmbedderData(kBindingsSlot)))
            binding = bindings->Bind(*field);
    }
    // Stored even when the binding is null; such an object is a valid Field whose accessors find
    // no field.
    instance->SetInternalField(0, v8::External::New(isolate, binding));
    return scope.Escape(instance);
}

// Resolves a script object to its field, or to null if the value is not of this class, was made
// without a binding, or refers to a field that is gone.
std::shared_ptr<FormField> JsField::BoundField(v8::Isolate* isolate, v8::Local<v8::Value> value)
{
    // Only an object made from this class holds a binding in its field: a method called on
    // another object (another class's internal fields) finds nothing.
    if (value.IsEmpty() || !value->IsObject() || !GetTemplate(isolate)->HasInstance(value))
        return nullptr;
    v8::Local<v8::Object> object = value.As<v8::Object>();
    if (object->InternalFieldCount() < 1)
        return nullptr;
    v8::Local<v8::Value> slot = object->GetInternalField(0);
    if (!slot->IsExternal())
        return nullptr;
    const auto* binding = static_cast<const FieldBinding*>(slot.As<v8::External>()->Value());
    // The shared pointer keeps the field alive for the whole callback, even if converting an
    // argument runs script code that drops the field elsewhere.
    return binding ? binding->field.lock() : nullptr;
}

// Reads the first widget only, whereas the setter writes to all of them. A field without widgets
// reads as undefined.
void JsField::GetBorderStyle(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    const std::shared_ptr<FormField> field = FieldOf(info);
    const std::shared_ptr<WidgetAnnotation> widget = field ? field->GetFirstWidget() : nullptr;
    if (!widget)
        return;
    const int32_t code = widget->GetBorderStyle();
    // The range check keeps the index inside kBorderStyles; with another code the property reads
    // as undefined.
    if (code >= 0 && code <= 4)
        info.GetReturnValue().Set(JsObject::Latin1(info.GetIsolate(), kBorderStyles[code]));
}

void JsField::SetBorderStyle(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                             const v8::PropertyCallbackInfo<void>& info)
{
    const std::shared_ptr<FormField> field = FieldOf(info);
    if (!field)
        return;
    const std::string text = Utf8(info.GetIsolate(), value);
    // Both "solid" and a name not listed below end up as 0.
    int32_t code = 0;
    if (text == "beveled")
        code = 2;
    else if (text == "dashed")
        code = 1;
    else if (text == "inset")
        code = 3;
    else if (text == "underline")
        code = 4;
    Guarded([&] {
        for (const std::shared_ptr<WidgetAnnotation>& widget : field->GetWidgets())
            if (widget)
                widget->SetBorderStyle(code);
    });
}

void JsField::GetCharLimit(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    const std::shared_ptr<FormField> field = FieldOf(info);
    // The kind check makes the cast valid; on other kinds of field the property reads as
    // undefined.
    if (field && field->GetKind() == FormField::kText)
        info.GetReturnValue().Set(static_cast<const TextFormField&>(*field).GetMaxLen());
}

void JsField::SetCharLimit(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                           const v8::PropertyCallbackInfo<void>& info)
{
    const std::shared_ptr<FormField> field = FieldOf(info);
    if (!field || field->GetKind() != FormField::kText)
        return;
    // Follows JavaScript's integer conversion: "12.9" gives 12 and "abc" gives 0. A conversion
    // that throws also counts as 0.
    const int32_t limit = value->Int32Value(info.GetIsolate()->GetCurrentContext()).FromMaybe(0);
    Guarded([&] { static_cast<TextFormField&>(*field).SetMaxLen(limit); });
}

void JsField::GetHidden(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    const std::shared_ptr<FormField> field = FieldOf(info);
    // The first widget answers for the field, even if its other widgets have a different flag.
    const std::shared_ptr<WidgetAnnotation> widget = field ? field->GetFirstWidget() : nullptr;
    if (widget)
        info.GetReturnValue().Set((widget->GetFlags() & Annotation::kFlagHidden) != 0);
}

void JsField::SetHidden(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                        const v8::PropertyCallbackInfo<void>& info)
{
    const std::shared_ptr<FormField> field = FieldOf(info);
    if (!field)
        return;
    const bool hidden = value->BooleanValue(info.GetIsolate());
    // Flags are read and written widget by widget, so each keeps its own remaining bits.
    Guarded([&] {
        for (const std::shared_ptr<WidgetAnnotation>& widget : field->GetWidgets())
            if (widget)
                widget->SetFlags(hidden ? widget->GetFlags() | Annotation::kFlagHidden
                                        : widget->GetFlags() & ~Annotation::kFlagHidden);
    });
}

void JsField::GetName(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    if (const std::shared_ptr<FormField> field = FieldOf(info)) {
        // This is the field's own partial name, without the names of its parents. Its bytes go
        // through the text string conversion before they become a script string.
        const CAString& name = field->GetPartialName();
        const CUString text = CUString::Create_Text_String(
            std::string_view(name.GetData(), static_cast<size_t>(std::max(0, name.GetLength()))));
        info.GetReturnValue().Set(JsObject::String(info.GetIsolate(), text.View()));
    }
}

void JsField::GetTextColor(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    const std::shared_ptr<FormField> field = FieldOf(info);
    const std::shared_ptr<WidgetAnnotation> widget = field ? field->GetFirstWidget() : nullptr;
    if (!widget)
        return;
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    // A colour chosen for the widget's text, else the one its default appearance draws with.
    const uint32_t chosen = widget->GetTextAttributes().color;
    // A top byte other than zero marks a chosen colour, which is how SetTextColor stores one. This
    // tells a chosen black, 0xFF000000, from no choice at all.
    const uint32_t color =
        (chosen >> 24) != 0 ? chosen : DefaultAppearanceColor(DefaultAppearanceOf(*field, *widget));
    v8::Local<v8::Array> array = v8::Array::New(isolate, 4);
    if (array->Set(context, 0, JsObject::Latin1(isolate, "RGB")).IsNothing())
        return;
    for (uint32_t i = 0; i < 3; ++i) {
        // Shifts by 16, 8 and 0 to take red, green and blue in turn: 0xFF8000 yields 255, 128 and
        // 0, which the script sees as 1, about 0.502 and 0.
        const uint32_t channel = (color >> (16 - 8 * i)) & 0xFF;
        if (array->Set(context, i + 1, v8::Number::New(isolate, channel / 255.0)).IsNothing())
            return;
    }
    info.GetReturnValue().Set(array);
}

void JsField::SetTextColor(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                           const v8::PropertyCallbackInfo<void>& info)
{
    const std::shared_ptr<FormField> field = FieldOf(info);
    const std::shared_ptr<WidgetAnnotation> first = field ? field->GetFirstWidget() : nullptr;
    if (!first || !value->IsArray())
        return;
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Array> array = value.As<v8::Array>();
    // A failed read or conversion becomes NaN, as does a missing element, and Channel turns NaN
    // into 0. So ["RGB", 1] sets full red with no green or blue.
    auto element = [&](uint32_t index) {
        v8::Local<v8::Value> item;
        if (!array->Get(context, index).ToLocal(&item))
            return std::nan("");
        return item->NumberValue(context).FromMaybe(std::nan(""));
    };
    v8::Local<v8::Value> space;
    if (!array->Get(context, 0).ToLocal(&space))
        return;
    const std::string name = Utf8(isolate, space);
    // Starts from a copy of the first widget's attributes, of which only the colour may change.
    // The whole set then goes to each widget, so the others take over the first one's remaining
    // attributes too.
    TextAttributes attributes = first->GetTextAttributes();
    if (name == "RGB") {
        const uint32_t red = Channel(element(1));
        const uint32_t green = Channel(element(2));
        const uint32_t blue = Channel(element(3));
        // The 0xFF in the top byte marks the colour as chosen for GetTextColor; ["RGB", 1, 0.5, 0]
        // is stored as 0xFFFF7F00.
        attributes.color = 0xFF000000u | red << 16 | green << 8 | blue;
    } else if (name == "G") {
        const uint32_t grey = Channel(element(1));
        // One grey level fills all three channels, so a colour set as "G" is read back as "RGB".
        attributes.color = 0xFF000000u | grey << 16 | grey << 8 | grey;
    }
    Guarded([&] {
        for (const std::shared_ptr<WidgetAnnotation>& widget : field->GetWidgets())
            if (widget)
                widget->SetTextAttributes(attributes);
    });
}

void JsField::GetValue(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    const std::shared_ptr<FormField> field = FieldOf(info);
    if (!field)
        return;
    v8::Isolate* isolate = info.GetIsolate();
    const CUString text = field->GetValue();
    v8::Local<v8::String> string = JsObject::String(isolate, text.View());
    // Text and choice values that are wholly a number read as that number, as scripts expect.
    if ((field->GetKind() == FormField::kText || field->GetKind() == FormField::kChoice) &&
        HasNonSpace(text.View())) {
        // HasNonSpace has to come first because a blank string converts to 0. "007" reads as the
        // number 7, while "abc" gives NaN and "Infinity" is not finite, so both stay strings.
        v8::Local<v8::Number> number;
        if (string->ToNumber(isolate->GetCurrentContext()).ToLocal(&number) &&
            std::isfinite(number->Value())) {
            info.GetReturnValue().Set(number);
            return;
        }
    }
    info.GetReturnValue().Set(string);
}

void JsField::SetValue(v8::Local<v8::Name>, v8::Local<v8::Value> value,
                       const v8::PropertyCallbackInfo<void>& info)
{
    const std::shared_ptr<FormField> field = FieldOf(info);
    if (!field)
        return;
    // Converted before the guarded work, since turning an object into text can run script code.
    const CUString text(JsObject::Text(info.GetIsolate(), value));
    Guarded([&] { field->SetValueFrom(text, nullptr); });
}

// Skips the number conversion of GetValue, so "007" keeps its zeros and a field of any kind reads
// as a string.
void JsField::GetValueAsString(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    if (const std::shared_ptr<FormField> field = FieldOf(info))
        info.GetReturnValue().Set(JsObject::String(info.GetIsolate(), field->GetValue().View()));
}

void JsField::BrowseForFileToSubmit(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    // The method can be called on any receiver; BoundField yields null for one that is not a Field
    // object.
    const std::shared_ptr<FormField> field = JsField::BoundField(info.GetIsolate(), info.This());
    ScriptUi* ui = JsHost::GetScriptUi();
    if (!field || field->GetKind() != FormField::kText || !ui)
        return;
    // Stays empty if the guarded work ends without a path, and the field then keeps its value.
    std::optional<std::string> path;
    Guarded([&] {
        // A person chooses: the script's clock stands still meanwhile.
        const ScriptBudget::Pause pause(JsHost::GetBudget());
        path = ui->ChooseFileToSubmit();
    });
    // Runs outside the scope of the pause, so the time spent setting the value counts against the
    // script's budget again.
    if (path)
        Guarded([&] { field->SetValueFrom(CUString::FromUtf8(*path), nullptr); });
}

// Sets the caption on all of the field's widgets and does not check the kind of field. Called
// without an argument, info[0] is undefined.
void JsField::ButtonSetCaption(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    const std::shared_ptr<FormField> field = JsField::BoundField(info.GetIsolate(), info.This());
    if (!field)
        return;
    const CUString caption(JsObject::Text(info.GetIsolate(), info[0]));
    Guarded([&] {
        for (const std::shared_ptr<WidgetAnnotation>& widget : field->GetWidgets())
            if (widget)
                widget->SetCaption(caption);
    });
}

// Returns objects for the field's direct kids, or an array holding just the field itself if it has
// none. Deeper descendants are reached by calling it again on a kid.
void JsField::GetArray(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    v8::Isolate* isolate = info.GetIsolate();
    const std::shared_ptr<FormField> field = JsField::BoundField(isolate, info.This());
    if (!field)
        return;
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    std::vector<FormField*> members;
    // Null kids are left out before the array is sized, so it has no gaps. The list holds raw
    // pointers, which rely on the kids staying owned elsewhere until the loop below ends.
    for (const std::shared_ptr<FormField>& kid : field->GetKids())
        if (kid)
            members.push_back(kid.get());
    if (members.empty())
        members.push_back(field.get());
    v8::Local<v8::Array> array = v8::Array::New(isolate, static_cast<int>(members.size()));
    for (uint32_t i = 0; i < members.size(); ++i) {
        v8::Local<v8::Object> member;
        // A failure returns without setting a result, so the script never receives a partly filled
        // array.
        if (!NewInstance(context, members[i]).ToLocal(&member) || array->Set(context, i, member).IsNothing())
            return;
    }
    info.GetReturnValue().Set(array);
}

} // namespace Zelk::App::Scripting
