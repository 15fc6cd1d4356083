/*
 * Implements a COM object that turns each served member into one PipeClient call. Those members
 * run through Call, which fetches the connection and turns exceptions into HRESULTs. Identity is
 * split in two: the inner unknown counts references and hands out interfaces, while the public
 * QueryInterface, AddRef and Release go to the controller, which is the outer object under
 * aggregation. CreatePDFSettings builds the object, opens its channel and only then asks the inner
 * unknown for the interface.
 */
#include "printcom/settings/PDFSettings.h"

#include <atomic>
#include <memory>
#include <new>

#include "platform/com/ClassFactory.h"
#include "printcom/settings/SettingsChannel.h"

namespace Zelk::Velmora {
namespace {

using namespace Com;

class PDFSettings final : public IPDFSettings
{
public:
    // Without an outer object the controller is the object's own inner unknown, so forwarding
    // works alike in both cases. The outer pointer is kept without AddRef: the outer object holds
    // this one, and counting it back would keep both alive for good.
    PDFSettings(IUnknown* outer, const PipeClientOptions& options)
        : m_inner(*this), m_controller(outer ? outer : &m_inner), m_channel(options)
    {
    }

    HRESULT Open() { return m_channel.Open(); }
    IUnknown& Inner() { return m_inner; }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        return m_controller->QueryInterface(iid, object);
    }
    uint32_t AddRef() override { return m_controller->AddRef(); }
    uint32_t Release() override { return m_controller->Release(); }

    HRESULT get_ChooseFile(ULONG* pVal) override { return Get(pVal, &PipeClient::GetChooseFile); }
    HRESULT put_ChooseFile(ULONG newVal) override { return Put(newVal, &PipeClient::PutChooseFile); }
    HRESULT get_OpenResultingPDF(ULONG* pVal) override { return Get(pVal, &PipeClient::GetOpenResultingPDF); }
    HRESULT put_OpenResultingPDF(ULONG newVal) override
    {
        return Put(newVal, &PipeClient::PutOpenResultingPDF);
    }
    HRESULT put_SendMail(ULONG newVal) override { return Put(newVal, &PipeClient::PutSendMail); }
    HRESULT get_ApplicationFolder(std::u16string*) override { return E_NOTIMPL; }
    HRESULT get_OutputFile(std::u16string*) override { return E_NOTIMPL; }
    HRESULT put_OutputFile(std::u16string_view newVal) override
    {
        return Text(newVal, &PipeClient::PutOutputFile);
    }
    HRESULT SetPDFPrinterAsDefault() override
    {
        return Call([](PipeClient& client) { return client.SetPDFPrinterAsDefault(); });
    }
    HRESULT get_PrintingEndNotification(ULONG* pVal) override
    {
        return Get(pVal, &PipeClient::GetPrintingEndNotification);
    }
    HRESULT put_PrintingEndNotification(ULONG newVal) override
    {
        return Put(newVal, &PipeClient::PutPrintingEndNotification);
    }
    HRESULT ShellExecute(std::u16string_view newVal) override
    {
        return Text(newVal, &PipeClient::ShellExecute);
    }
    HRESULT ShellPrint(std::u16string_view newVal) override { return Text(newVal, &PipeClient::ShellPrint); }

private:
    // The object's own unknown: the one that counts its references and answers its interfaces.
    class InnerUnknown final : public IUnknown
    {
    public:
        explicit InnerUnknown(PDFSettings& object) : m_object(object) {}
        HRESULT QueryInterface(const IID& iid, void** object) override
        {
            if (!object)
                return E_POINTER;
            // Only IUnknown is answered with the inner unknown itself. An outer object needs this
            // pointer to control the lifetime of the object it aggregates.
            if (iid == IID_IUnknown) {
                *object = static_cast<IUnknown*>(this);
                AddRef();
                return S_OK;
            }
            if (iid == IID_IDispatch || iid == IID_IPDFSettings) {
                *object = static_cast<IPDFSettings*>(&m_object);
                // This AddRef goes through the controller, so under aggregation it is the outer
                // object's count that rises, matching the Release the caller will make on the same
                // pointer.
                m_object.AddRef();
                return S_OK;
            }
            *object = nullptr;
            return E_NOINTERFACE;
        }
        uint32_t AddRef() override { return ++m_references; }
        uint32_t Release() override { return ReleaseReference(&m_object, m_references); }

    private:
        PDFSettings& m_object;
        std::atomic<uint32_t> m_references{1};
    };

    // Runs the operation on the connection; a raised error is the member's result. Nothing
    // crosses the interface as an exception.
    template <typename Operation> HRESULT Call(Operation operation)
    {
        try {
            return operation(m_channel.GetClient());
        } catch (const ComError& error) {
            return error.Result();
        } catch (const std::bad_alloc&) {
            // Caught ahead of std::exception, its base class, or it would come out as E_FAIL.
            return E_OUTOFMEMORY;
        } catch (const std::exception&) {
            return E_FAIL;
        }
    }
    // A getter stores the byte only when the exchange succeeded.
    HRESULT Get(ULONG* pVal, uint8_t (PipeClient::*read)())
    {
        if (!pVal)
            return E_POINTER;
        // A failed exchange throws inside read, so the assignment is not reached and pVal keeps
        // its value.
        return Call([&](PipeClient& client) {
            *pVal = (client.*read)();
            return S_OK;
        });
    }
    // Flags travel as 1 for any nonzero value, else 0.
    HRESULT Put(ULONG value, HRESULT (PipeClient::*write)(uint8_t))
    {
        // The test comes before the narrowing to a byte: 256 cast directly would become 0, but is
        // sent as 1.
        return Call([&](PipeClient& client) { return (client.*write)(value != 0 ? 1 : 0); });
    }
    HRESULT Text(std::u16string_view text, HRESULT (PipeClient::*write)(std::u16string_view))
    {
        return Call([&](PipeClient& client) { return (client.*write)(InputText(text)); });
    }

    InnerUnknown m_inner;
    IUnknown* m_controller;
    SettingsChannel m_channel;
    ModuleReference m_module;
};

} // namespace

HRESULT CreatePDFSettings(IUnknown* outer, const IID& iid, void** object, const PipeClientOptions& options)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (const HRESULT allowed = CheckAggregation(outer, iid, true); FAILED(allowed))
        return allowed;
    // Owns the object until the connection is open, so an early return destroys it without the
    // reference count.
    std::unique_ptr<PDFSettings> settings;
    try {
        settings = std::make_unique<PDFSettings>(outer, options);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The connection is the last step of construction: without it there is no object.
    if (const HRESULT opened = settings->Open(); FAILED(opened))
        return opened;
    // From here the object's own reference count owns it.
    IUnknown& inner = settings.release()->Inner();
    // Asked of the inner unknown, not the controller: under aggregation the controller would pass
    // the question to the outer object.
    const HRESULT result = inner.QueryInterface(iid, object);
    // Drops the reference the count began with. Without an outer object, success takes the count
    // from 1 to 2 and back to 1, the caller's; E_NOINTERFACE leaves it at 1, so this release is
    // the last.
    inner.Release();
    return result;
}

HRESULT CreatePDFSettings(IUnknown* outer, const IID& iid, void** object)
{
    return CreatePDFSettings(outer, iid, object, PipeClientOptions{});
}

} // namespace Zelk::Velmora
