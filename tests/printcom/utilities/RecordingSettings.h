/*
 * Stands in for the settings that print jobs read and write, so that a test can check which calls
 * came and in what order. The recorded numeric getters and setters go through Get and Put, and
 * these through Record, which appends to the list under the lock and picks the result. A put
 * changes no stored value: later gets still answer chooseFile or openResult as the test set them.
 * Calls that answer E_NOTIMPL leave no record.
 */
#pragma once

// A settings object for the print jobs' tests: records every call as "name" or "name=value", and a
// call named in failures answers that result. PrintingEndNotification drives the event as the
// print server does (1 resets it, 0 sets it).
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/events/NamedEvent.h"
#include "printcom/settings/IPDFSettings.h"

namespace ZelkTest {

class RecordingSettings final : public Zelk::Velmora::IPDFSettings
{
public:
    using HRESULT = Zelk::Com::HRESULT;
    using IID = Zelk::Com::IID;
    using ULONG = Zelk::Velmora::ULONG;

    HRESULT QueryInterface(const IID&, void** object) override
    {
        *object = nullptr;
        return Zelk::Com::E_NOINTERFACE;
    }
    // No references are counted: the object's lifetime is its owner's, and Release never destroys
    // it.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }

    HRESULT get_ChooseFile(ULONG* value) override { return Get("get ChooseFile", chooseFile, value); }
    HRESULT put_ChooseFile(ULONG value) override { return Put("put ChooseFile", value); }
    HRESULT get_OpenResultingPDF(ULONG* value) override
    {
        return Get("get OpenResultingPDF", openResult, value);
    }
    HRESULT put_OpenResultingPDF(ULONG value) override { return Put("put OpenResultingPDF", value); }
    HRESULT put_SendMail(ULONG value) override { return Put("put SendMail", value); }
    HRESULT get_ApplicationFolder(std::u16string*) override { return Zelk::Com::E_NOTIMPL; }
    HRESULT get_OutputFile(std::u16string*) override { return Zelk::Com::E_NOTIMPL; }
    // The path is not recorded, so a test sees that an output file was set but not which one.
    HRESULT put_OutputFile(std::u16string_view) override { return Record("put OutputFile"); }
    HRESULT SetPDFPrinterAsDefault() override { return Record("SetPDFPrinterAsDefault"); }
    HRESULT get_PrintingEndNotification(ULONG*) override { return Zelk::Com::E_NOTIMPL; }
    HRESULT put_PrintingEndNotification(ULONG value) override
    {
        const HRESULT result = Put("put PrintingEndNotification", value);
        // A put that was told to fail leaves the event as it was; without an event the put is only
        // recorded.
        if (Zelk::Com::SUCCEEDED(result) && event)
            value ? event->Reset() : event->Set();
        return result;
    }
    HRESULT ShellExecute(std::u16string_view) override { return Zelk::Com::E_NOTIMPL; }
    HRESULT ShellPrint(std::u16string_view) override { return Zelk::Com::E_NOTIMPL; }

    void Clear()
    {
        const std::lock_guard hold(lock);
        calls.clear();
        failures.clear();
    }
    std::vector<std::string> Calls()
    {
        const std::lock_guard hold(lock);
        return calls;
    }

    ULONG chooseFile = 1;
    ULONG openResult = 5;
    std::map<std::string, HRESULT> failures;
    Zelk::Events::NamedEvent* event = nullptr;

private:
    HRESULT Record(const std::string& call)
    {
        const std::lock_guard hold(lock);
        calls.push_back(call);
        // The value is cut off for the lookup: "put ChooseFile=0" is looked up as "put
        // ChooseFile". Without "=" find gives npos, and substr keeps the whole name.
        const size_t equals = call.find('=');
        const auto failure = failures.find(call.substr(0, equals));
        return failure == failures.end() ? Zelk::Com::S_OK : failure->second;
    }
    // On a failure *value is left untouched, so the caller keeps whatever it held before.
    HRESULT Get(const std::string& name, ULONG stored, ULONG* value)
    {
        const HRESULT result = Record(name);
        if (Zelk::Com::SUCCEEDED(result))
            *value = stored;
        return result;
    }
    HRESULT Put(const std::string& name, ULONG value) { return Record(name + "=" + std::to_string(value)); }

    std::mutex lock;
    std::vector<std::string> calls;
};

} // namespace ZelkTest
