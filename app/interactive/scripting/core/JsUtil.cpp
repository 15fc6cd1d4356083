/*
 * Implements the script-visible util object: printing values and dates through a format, applying
 * a mask to text, and reading a date from text. Each callback first converts its arguments to
 * strings, hands them to the ScriptFormat functions and wraps the result as a script value.
 * Converting an argument can run script code and throw; the callback then returns at once and
 * leaves the exception pending for the script. Dates are broken down and put together in the
 * process's local time zone.
 */
#include "app/interactive/scripting/core/JsUtil.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <string>

#include "app/interactive/scripting/core/JsObject.h"
#include "app/interactive/scripting/core/ScriptFormat.h"

namespace Zelk::App::Scripting {

namespace {

// The entries with nullptr get JsObject's stub and return undefined.
const JsObject::Method kMethods[] = {
    {"crackURL", nullptr},       {"iconStreamFromIcon", nullptr}, {"printd", &JsUtil::Printd},
    {"printf", &JsUtil::Printf}, {"printx", &JsUtil::Printx},     {"scand", &JsUtil::Scand},
    {"spansToXML", nullptr},     {"streamFromString", nullptr},   {"stringFromStream", nullptr},
    {"xmlToSpans", nullptr},
};

// printf's values are the call's arguments after the format. A conversion that throws (a valueOf
// of the script's, a stopped script) leaves its exception pending and ends the conversions.
class ArgumentValues final : public PrintfValues
{
public:
    explicit ArgumentValues(const v8::FunctionCallbackInfo<v8::Value>& info) : m_info(info) {}

    size_t Count() const override
    {
        // The format is argument 0, so printf("%d %s", 5, "a") has Length 3 and Count 2, and index
        // 0 reads info[1]. Without the guard, a call with no arguments would turn -1 into a huge
        // size_t.
        return m_info.Length() > 1 ? static_cast<size_t>(m_info.Length() - 1) : 0;
    }
    double Number(size_t index) const override
    {
        // After a failure no further conversion may start, since it could run script code while an
        // exception is pending. The formatter just receives NaN or empty text for the rest.
        if (m_failed)
            return std::numeric_limits<double>::quiet_NaN();
        const v8::Maybe<double> number =
            m_info[static_cast<int>(index) + 1]->NumberValue(m_info.GetIsolate()->GetCurrentContext());
        m_failed = number.IsNothing();
        return number.FromMaybe(std::numeric_limits<double>::quiet_NaN());
    }
    std::u16string Text(size_t index) const override
    {
        if (m_failed)
            return {};
        v8::Local<v8::String> text;
        if (!m_info[static_cast<int>(index) + 1]
                 ->ToString(m_info.GetIsolate()->GetCurrentContext())
                 .ToLocal(&text)) {
            m_failed = true;
            return {};
        }
        return JsObject::Text(m_info.GetIsolate(), text);
    }
    bool Failed() const { return m_failed; }

private:
    // V8's callback info lives only as long as the call, so this object must not outlive the
    // callback.
    const v8::FunctionCallbackInfo<v8::Value>& m_info;
    // Mutable because the conversions that set it are const in the PrintfValues interface.
    mutable bool m_failed = false;
};

// The argument's string form; empty when converting it throws (the exception stays pending).
std::optional<std::u16string> TextOf(v8::Isolate* isolate, v8::Local<v8::Value> value)
{
    v8::Local<v8::String> text;
    // ToString is called here because JsObject::Text would swallow the exception. The Text call
    // below gets a real string and runs no script code.
    if (!value->ToString(isolate->GetCurrentContext()).ToLocal(&text))
        return std::nullopt;
    return JsObject::Text(isolate, text);
}

// The local time of a script time value; empty for an invalid date or one the C library cannot
// place.
std::optional<DateParts> LocalParts(double timeValue)
{
    if (!std::isfinite(timeValue))
        return std::nullopt;
    // floor keeps times before 1970 in the right second: -500 ms becomes -1, whereas truncation
    // would give 0.
    const std::time_t seconds = static_cast<std::time_t>(std::floor(timeValue / 1000.0));
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return std::nullopt;
    // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    return DateParts{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                     local.tm_min,         local.tm_sec,     local.tm_wday};
}

int32_t ThisYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    return localtime_r(&now, &local) ? local.tm_year + 1900 : 1970;
}

} // namespace

v8::Local<v8::FunctionTemplate> JsUtil::CreateTemplate(v8::Isolate* isolate)
{
    v8::EscapableHandleScope scope(isolate);
    v8::Local<v8::FunctionTemplate> type = v8::FunctionTemplate::New(isolate);
    type->SetClassName(JsObject::Latin1(isolate, "Util"));
    JsObject::InstallMethods(isolate, type->PrototypeTemplate(), kMethods);
    return scope.Escape(type);
}

void JsUtil::Printf(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    v8::Isolate* isolate = info.GetIsolate();
    const std::optional<std::u16string> format = TextOf(isolate, info[0]);
    if (!format)
        return;
    const ArgumentValues values(info);
    const std::u16string result = FormatPrintf(*format, values);
    // After a failed conversion the partly formatted text is dropped, and the script sees the
    // exception instead.
    if (!values.Failed())
        info.GetReturnValue().Set(JsObject::String(isolate, result));
}

void JsUtil::Printx(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    v8::Isolate* isolate = info.GetIsolate();
    const std::optional<std::u16string> mask = TextOf(isolate, info[0]);
    if (!mask)
        return;
    const std::optional<std::u16string> source = TextOf(isolate, info[1]);
    if (!source)
        return;
    try {
        info.GetReturnValue().Set(JsObject::String(isolate, ApplyPrintxMask(*mask, *source)));
    } catch (const MaskMismatch&) {
        // The script receives a plain string as the thrown value, not an Error object, so a
        // handler finds no message property on it.
        isolate->ThrowException(JsObject::Latin1(isolate, "ppc"));
    }
}

void JsUtil::Printd(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    v8::Isolate* isolate = info.GetIsolate();
    std::u16string format;
    // A number that NamedDateFormat knows selects a ready-made format. Other numbers go through
    // TextOf, so their digits serve as the format text.
    if (info[0]->IsNumber() && NamedDateFormat(info[0].As<v8::Number>()->Value())) {
        format = *NamedDateFormat(info[0].As<v8::Number>()->Value());
    } else {
        const std::optional<std::u16string> text = TextOf(isolate, info[0]);
        if (!text)
            return;
        format = *text;
    }
    // An invalid date, or one that LocalParts cannot place, falls through to the text branch
    // below.
    if (info[1]->IsDate()) {
        if (const std::optional<DateParts> date = LocalParts(info[1].As<v8::Date>()->ValueOf())) {
            info.GetReturnValue().Set(JsObject::String(isolate, FormatDate(format, *date)));
            return;
        }
    }
    // What is no date gives the head of its text, as a date's text begins with its day and time.
    const std::optional<std::u16string> text = TextOf(isolate, info[1]);
    // "Thu Jan 01 1970 00:00:00 GMT+0000" is cut after the seconds, which end at character 24.
    // Shorter text is returned whole, and a missing argument gives "undefined".
    if (text)
        info.GetReturnValue().Set(JsObject::String(isolate, std::u16string_view(*text).substr(0, 24)));
}

void JsUtil::Scand(const v8::FunctionCallbackInfo<v8::Value>& info)
{
    v8::Isolate* isolate = info.GetIsolate();
    const std::optional<std::u16string> format = TextOf(isolate, info[0]);
    if (!format)
        return;
    const std::optional<std::u16string> text = TextOf(isolate, info[1]);
    if (!text)
        return;
    // Null is set before parsing, so text that does not match the format leaves it as the result.
    info.GetReturnValue().SetNull();
    const std::optional<DateParts> date = ParseDate(*format, *text, ThisYear());
    if (!date)
        return;
    std::tm local{};
    local.tm_year = date->year - 1900;
    local.tm_mon = date->month - 1;
    local.tm_mday = date->day;
    local.tm_hour = date->hour;
    local.tm_min = date->minute;
    local.tm_sec = date->second;
    // A negative value makes mktime work out whether daylight saving time applies on that date; 0
    // would shift summer times by the offset where it is in use.
    local.tm_isdst = -1;
    const std::time_t seconds = std::mktime(&local);
    v8::Local<v8::Value> result;
    // mktime counts seconds and a script date counts milliseconds, hence the factor of 1000.
    if (v8::Date::New(isolate->GetCurrentContext(), static_cast<double>(seconds) * 1000.0).ToLocal(&result))
        info.GetReturnValue().Set(result);
}

} // namespace Zelk::App::Scripting
