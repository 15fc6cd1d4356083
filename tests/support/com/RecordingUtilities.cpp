// recordingutilities.so: a stand-in for PDFUtilities that the shell extensions' tests register in
// a private registry in place of quaddix.so. Each call appends one line "Member|input|output" to
// the file named by ZELK_TEST_UTILITIES_RECORD and returns S_OK.
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/codepage/CodePage.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"
#include "printcom/utilities/IPDFUtilities.h"

using namespace Zelk::Com;
using Zelk::Quaddix::IPDFUtilities;

namespace {

// Writes down what it is asked to print instead of printing it. DllGetClassObject leads to
// g_factory, whose Create makes a reference-counted object and hands out the interface asked for.
// The four print calls, the asynchronous ones included, go through Record and have finished
// writing before they return.
class RecordingUtilities final : public IPDFUtilities
{
public:
    static HRESULT Create(IUnknown* outer, const IID& iid, void** object)
    {
        if (const HRESULT allowed = CheckAggregation(outer, iid, false); FAILED(allowed))
            return allowed;
        IPDFUtilities* created = std::make_unique<RecordingUtilities>().release();
        // The count starts at 0, so this temporary reference holds the object through
        // QueryInterface. On success the count goes 0, 1, 2 and back to 1, and that last reference
        // is the caller's. When the interface is refused, the Release below takes it from 1 to 0.
        created->AddRef();
        const HRESULT answer = created->QueryInterface(iid, object);
        created->Release();
        return answer;
    }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IDispatch && iid != Zelk::Quaddix::IID_IPDFUtilities) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IPDFUtilities*>(this);
        AddRef();
        return S_OK;
    }
    uint32_t AddRef() override { return ++m_count; }
    uint32_t Release() override { return ReleaseReference(this, m_count); }

    HRESULT Print(std::u16string_view in, std::u16string_view out) override
    {
        return Record("Print", in, out);
    }
    HRESULT AsyncPrint(std::u16string_view in, std::u16string_view out) override
    {
        return Record("AsyncPrint", in, out);
    }
    HRESULT PrintAndSendMail(std::u16string_view in, std::u16string_view out) override
    {
        return Record("PrintAndSendMail", in, out);
    }
    HRESULT AsyncPrintAndSendMail(std::u16string_view in, std::u16string_view out) override
    {
        return Record("AsyncPrintAndSendMail", in, out);
    }

private:
    static HRESULT Record(const char* member, std::u16string_view in, std::u16string_view out)
    {
        // Without the variable nothing is written and the call still succeeds. The stream is a
        // temporary that lives for one statement, so it is flushed and closed before the caller
        // gets its answer, and append mode keeps the lines of earlier calls.
        if (const char* file = std::getenv("ZELK_TEST_UTILITIES_RECORD"))
            std::ofstream(file, std::ios::app) << member << '|' << Zelk::Platform::WideToAnsi(in) << '|'
                                               << Zelk::Platform::WideToAnsi(out) << '\n';
        return S_OK;
    }

    ModuleReference m_module;
    std::atomic<uint32_t> m_count{0};
};

constinit ClassFactory g_factory(&RecordingUtilities::Create);

} // namespace

extern "C" {

HRESULT DllGetClassObject(const CLSID& clsid, const IID& iid, void** object)
{
    return GetSingleClassObject(Zelk::Quaddix::CLSID_PDFUtilities, g_factory, clsid, iid, object);
}

HRESULT DllCanUnloadNow()
{
    return CanUnloadModule();
}

} // extern "C"
