/*
 * Builds the script class of the app object and answers the calls that scripts make on it. Two
 * tables pair script names with static callbacks, and CreateTemplate installs them on a V8
 * template. The callbacks keep no state of their own: what they need of the user interface and the
 * script's time budget they fetch from JsHost at each call. Arguments are converted by the script
 * language's own rules, which can run script code and throw, so a failed conversion ends the call
 * before a dialog or sound and leaves the exception to the script.
 */
#include "app/interactive/scripting/core/JsApp.h"

#include <exception>
#include <string>

#include "app/interactive/scripting/core/JsHost.h"
#include "app/interactive/scripting/core/JsObject.h"
#include "app/interactive/scripting/core/ScriptBudget.h"
#include "app/interactive/scripting/core/ScriptUi.h"
#include "engine/objects/base/Execution_Log.h"

namespace Zelk::App::Scripting {

namespace {

// A row holds the script name, the getter, the setter and a flag; the rows with a setter in this
// program's tables have the flag false. To make a stub work, put its callback in place of the null
// pointer.
const JsObject::Property kProperties[] = {
    {"activeDocs", nullptr, nullptr, true},
    {"calculate", nullptr, nullptr, false},
    {"constants", nullptr, nullptr, true},
    {"focusRect", nullptr, nullptr, false},
    {"formsVersion", nullptr, nullptr, true},
    {"fromTrondals", nullptr, nullptr, true},
    {"fs", nullptr, nullptr, true},
    {"fullscreen", nullptr, nullptr, false},
    {"language", nullptr, nullptr, false},
    {"media", nullptr, nullptr, true},
    {"monitors", nullptr, nullptr, true},
    {"numPlugIns", nullptr, nullptr, true},
    {"openInPlace", nullptr, nullptr, false},
    {"platform", nullptr, nullptr, true},
    {"plugIns", nullptr, nullptr, true},
    {"printColorProfiles", nullptr, nullptr, true},
    {"printerNames", nullptr, nullptr, true},
    {"runtimeHighlight", nullptr, nullptr, false},
    {"runtimeHighlightColor", nullptr, nullptr, false},
    {"thermometer", nullptr, nullptr, true},
    {"toolbar", nullptr, nullptr, false},
    {"toolbarHorizontal", nullptr, nullptr, false},
    {"toolbarVertical", nullptr, nullptr, false},
    {"viewerType", &JsApp::GetViewerType, nullptr, true},
    {"viewerVariation", &JsApp::GetViewerVariation, nullptr, true},
    {"viewerVersion", &JsApp::GetViewerVersion, nullptr, true},
};

const JsObject::Method kMethods[] = {
    {"addMenuItem", nullptr},
    {"addSubMenu", nullptr},
    {"addToolButton", nullptr},
    {"alert", &JsApp::Alert},
    {"beep", &JsApp::Beep},
    {"beginPriv", nullptr},
    {"browseForDoc", nullptr},
    {"clearInterval", nullptr},
    {"clearTimeOut", nullptr},
    {"endPriv", nullptr},
    {"execDialog", nullptr},
    {"execMenuItem", nullptr},
    {"getNthPlugInName", nullptr},
    {"getPath", nullptr},
    {"getString", &JsApp::GetString},
    {"goBack", nullptr},
    {"goForward", nullptr},
    {"hideMenuItem", nullptr},
    {"hideToolbarButton", nullptr},
    {"launchURL", nullptr},
    {"listMenuItems", nullptr},
    {"listToolbarButtons", nullptr},
    {"mailGetAddrs", nullptr},
    {"mailMsg", nullptr},
    {"newDoc", nullptr},
    {"newFDF", nullptr},
    {"popUpMenu", nullptr},
    {"popUpMenuEx", nullptr},
    {"removeToolButton", nullptr},
    {"response", nullptr},
    {"setInterval", nullptr},
    {"setTimeOut", nullptr},
    {"trustedFunction", nullptr},
    {"trustPropagatorFunction", nullptr},
};

// The texts the form helpers ask for by name when a document's scripting starts.
struct StringEntry
{
    std::u16string_view name;
    std::u16string_view text;
};

// Searched from the top, so the first of two equal names would win. The %s marks go out unfilled,
// for the asking script to replace. The spaces at the ends of the two date texts belong to them,
// since they are pieces of one sentence that is joined around other text.
constexpr StringEntry kStrings[] = {
    {u"IDS_GREATER_THAN", u"The value must be at least %s."},
    {u"IDS_GT_AND_LT", u"The value must be at least %s and at most %s."},
    {u"IDS_LESS_THAN", u"The value must be at most %s."},
    {u"IDS_INVALID_MONTH", u"The month is not valid"},
    {u"IDS_INVALID_DATE", u"The date or time entered in the field "},
    {u"IDS_INVALID_DATE2", u" does not match the format "},
    {u"IDS_INVALID_VALUE", u"The value does not match the format of the field"},
    {u"IDS_AM", u"am"},
    {u"IDS_PM", u"pm"},
    {u"IDS_MONTH_INFO", u"January[1] February[2] March[3] April[4] May[5] June[6] July[7] August[8] "
                        u"September[9] October[10] November[11] December[12]"},
    {u"IDS_STARTUP_CONSOLE_MSG", u"The document's scripts are ready."},
};

// Converts one argument to a 32-bit integer; V8 gives undefined for an index past the last
// argument, which converts to 0. When the conversion throws, the result is 0 and failed becomes
// true. failed is not reset here, so a caller can pass the same flag to several calls and test it
// once.
int32_t IntegerOf(const v8::FunctionCallbackInfo<v8::Value>& info, int index, bool& failed)
{
    const v8::Maybe<int32_t> value = info[index]->Int32Value(info.GetIsolate()->GetCurrentContext());
    failed = failed || value.IsNothing();
    return value.FromMaybe(0);
}

} // namespace

// Values go on the instance and methods on the prototype, where the objects of the class share
// them. The escapable scope frees the handles made here but lets the finished template out to the
// caller.
v8::Local<v8::FunctionTemplate> JsApp::CreateTemplate(v8::Isolate* isolate)
{
    v8::EscapableHandleScope scope(isolate);
    v8::Local<v8::FunctionTemplate> type = v8::FunctionTemplate::New(isolate);
    type->SetClassName(JsObject::Latin1(isolate, "App"));
    v8::Local<v8::ObjectTemplate> instance = type->InstanceTemplate();
    instance->SetInternalFieldCount(1);
    JsObject::InstallProperties(isolate, instance, kProperties);
    JsObject::InstallMethods(isolate, type->PrototypeTemplate(), kMethods);
    return scope.Escape(type);
}

// The view returned points at a string literal, so it stays valid for the whole run and needs no
// copy.
std::u16string_view JsApp::LookUpString(std::u16string_view name)
{
    for (const StringEntry& entry : kStrings)
        if (entry.name == name)
            return entry.text;
    return u"!!!";
}

void JsApp::GetViewerType(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    info.GetReturnValue().Set(JsObject::Latin1(info.GetIsolate(), "Exchange-Pro"));
}

void JsApp::GetViewerVariation(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    info.GetReturnValue().Set(JsObject::Latin1(info.GetIsolate(), "Full"));
}

void JsApp::GetViewerVersion(v8::Local<v8::Name>, const v8::PropertyCallbackInfo<v8::Value>& info)
{
    info.GetReturnValue().Set(12);
}

// Takes message, icon, buttons and title, of which the message is always converted. For example,
// alert("Sure?", 2, 2, "Form") shows a question icon with Yes and No under the caption "JavaScript
// - Form", and returns 4 when the person picks Yes.
void JsApp::Alert(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::String> text;
    if (!info[0]->ToString(context).ToLocal(&text))
        return;
    const std::u16string message = JsObject::Text(isolate, text);
    bool failed = false;
    AlertIcon icon = AlertIcon::None;
    if (info.Length() >= 2) {
        switch (IntegerOf(info, 1, failed)) {
        case 1:
            icon = AlertIcon::Warning;
            break;
        case 2:
            icon = AlertIcon::Question;
            break;
        case 3:
            icon = AlertIcon::Information;
            break;
        // 0 and numbers outside 1 to 3 leave the default, so an unknown icon or button number
        // still gives a usable box.
        default:
            break;
        }
    }
    AlertButtons buttons = AlertButtons::Ok;
    if (info.Length() >= 3) {
        switch (IntegerOf(info, 2, failed)) {
        case 1:
            buttons = AlertButtons::OkCancel;
            break;
        case 2:
            buttons = AlertButtons::YesNo;
            break;
        case 3:
            buttons = AlertButtons::YesNoCancel;
            break;
        default:
            break;
        }
    }
    std::u16string caption = u"JavaScript - ";
    if (info.Length() >= 4) {
        v8::Local<v8::String> title;
        if (!info[3]->ToString(context).ToLocal(&title))
            return;
        caption += JsObject::Text(isolate, title);
    }
    ScriptUi* ui = JsHost::GetScriptUi();
    // Tested after the conversions and before the box, so nobody is asked a question whose answer
    // a pending exception would discard.
    if (failed || !ui)
        return;
    AlertAnswer answer = AlertAnswer::None;
    // A C++ exception must not travel through V8's frames into the running script, so it ends here
    // in the log and answer stays None. The pause lives inside the block, so the clock runs again
    // whether the box returns or throws.
    try {
        // A person answers: the script's clock stands still meanwhile.
        const ScriptBudget::Pause pause(JsHost::GetBudget());
        answer = ui->Alert(message, caption, icon, buttons);
    } catch (const std::exception& error) {
        WriteExecutionLog(CAString("Scripts: a message box failed: ") + CAString(error.what()));
    }
    // These numbers are what scripts compare with. None sets no result, and the script then sees
    // undefined.
    switch (answer) {
    case AlertAnswer::Ok:
        info.GetReturnValue().Set(1);
        break;
    case AlertAnswer::Cancel:
        info.GetReturnValue().Set(2);
        break;
    case AlertAnswer::No:
        info.GetReturnValue().Set(3);
        break;
    case AlertAnswer::Yes:
        info.GetReturnValue().Set(4);
        break;
    case AlertAnswer::None:
        break;
    }
}

// The type is checked but does not choose a sound: 0 to 3 give the same beep, other numbers give
// silence.
void JsApp::Beep(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    bool failed = false;
    if (info.Length() > 0) {
        const int32_t type = IntegerOf(info, 0, failed);
        if (failed || type < 0 || type > 3)
            return;
    }
    if (ScriptUi* ui = JsHost::GetScriptUi())
        ui->Beep();
}

void JsApp::GetString(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    v8::Isolate* isolate = info.GetIsolate();
    // Asked as (subsystem, name); a lone argument is taken as the name.
    const int index = info.Length() >= 2 ? 1 : 0;
    // An argument that is not a string is not converted; the name stays empty, no table entry
    // matches it, and the script gets "!!!".
    std::u16string name;
    if (info.Length() > 0 && info[index]->IsString())
        name = JsObject::Text(isolate, info[index]);
    info.GetReturnValue().Set(JsObject::String(isolate, LookUpString(name)));
}

} // namespace Zelk::App::Scripting
