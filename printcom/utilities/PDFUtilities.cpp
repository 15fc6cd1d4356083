/*
 * Serves print requests through COM objects that hold a settings object, normally the one shared
 * by the process. A synchronous call runs RunPrintJob on the caller's thread; an asynchronous one
 * packs its arguments into a closure and hands it to LibraryState, which owns the threads. Default
 * creation fetches the settings link first, then checks aggregation and builds the object, whose
 * lifetime follows the count in its InnerUnknown. Separate mutexes guard the link and the thread
 * list, so starting a job does not wait while the link is being made.
 */
#include "printcom/utilities/PDFUtilities.h"

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/com/ClassFactory.h"
#include "platform/com/ClassLayer.h"

namespace Zelk::Quaddix {
namespace {

using Com::FAILED;
using Com::SUCCEEDED;

using Com::ComPtr;
using Com::IID;
using Com::IUnknown;
using Velmora::IPDFSettings;

// The process's settings link and the asynchronous jobs' threads, joined (before the link goes)
// when the library is finished.
class LibraryState
{
public:
    ~LibraryState()
    {
        JoinAll();
        const std::lock_guard hold(m_lock);
        m_settings.Reset();
    }

    HRESULT Settings(ComPtr<IPDFSettings>& settings)
    {
        // Held during creation too, so callers racing for the first use wait and then all get the
        // same outcome.
        const std::lock_guard hold(m_lock);
        if (!m_tried) {
            m_tried = true;
            m_created = Com::CoCreateInstance(Velmora::CLSID_PDFSettings, nullptr, Com::CLSCTX_INPROC_SERVER,
                                              Velmora::IID_IPDFSettings, m_settings.PutVoid());
            // A success without an object becomes a failure, so that a success result guarantees a
            // non-null link to callers that dereference it.
            if (SUCCEEDED(m_created) && !m_settings)
                m_created = Com::E_POINTER;
        }
        // Assigned on failure as well: the caller's pointer is then emptied, whatever it held
        // before.
        settings = m_settings;
        return m_created;
    }

    void Start(std::function<void()> work)
    {
        const std::lock_guard hold(m_threadsLock);
        // Threads whose job has ended are joined as new ones start, so the list stays short.
        for (auto at = m_threads.begin(); at != m_threads.end();) {
            // The flag is set after the job's work has returned, so this join waits only for the
            // thread to wind down, not for a print.
            if (*at->done) {
                at->thread.join();
                at = m_threads.erase(at);
            } else {
                ++at;
            }
        }
        // Shared by the list entry and the thread, so the flag stays valid for whichever of them
        // lives longer.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_threads.push_back({std::thread([work = std::move(work), done] {
                                 work();
                                 *done = true;
                             }),
                             done});
    }

    // Must not be called from a job's own thread, which would then be joining itself.
    void JoinAll()
    {
        std::list<Worker> threads;
        {
            // Only the swap happens under the lock; the joins, which can last as long as a print,
            // leave Start free to run. A job started after the swap goes into the emptied list and
            // is not waited for here.
            const std::lock_guard hold(m_threadsLock);
            threads.swap(m_threads);
        }
        for (Worker& worker : threads)
            worker.thread.join();
    }

private:
    struct Worker
    {
        // Has to be joined before the entry is destroyed: destroying a joinable std::thread ends
        // the process.
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    // Guards the three members below it, up to the settings pointer.
    std::mutex m_lock;
    bool m_tried = false;
    HRESULT m_created = Com::E_FAIL;
    ComPtr<IPDFSettings> m_settings;
    std::mutex m_threadsLock;
    std::list<Worker> m_threads;
};

LibraryState& State()
{
    // Built on the first call, which the language makes thread-safe, and destroyed with the
    // library's static objects; that is when the remaining jobs are joined.
    static LibraryState state;
    return state;
}

// The object's own IUnknown methods all forward to m_controller: the outer object when aggregated,
// otherwise m_inner. A client holding IPDFUtilities therefore always counts on whichever object
// owns the identity, while m_inner keeps the count that decides deletion.
class PDFUtilities final : public IPDFUtilities
{
public:
    // The outer pointer is kept without AddRef, since the outer object owns this one and a counted
    // reference back would keep both alive for ever.
    PDFUtilities(IUnknown* outer, ComPtr<IPDFSettings> settings, const PrintJobOptions& options)
        : m_inner(*this), m_controller(outer ? outer : &m_inner), m_settings(std::move(settings)),
          m_options(options)
    {
    }

    IUnknown& Inner() { return m_inner; }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        return m_controller->QueryInterface(iid, object);
    }
    uint32_t AddRef() override { return m_controller->AddRef(); }
    uint32_t Release() override { return m_controller->Release(); }

    HRESULT Print(std::u16string_view inputFile, std::u16string_view outputFile) override
    {
        // The dereference relies on CreatePDFUtilities having refused a null settings pointer.
        return RunPrintJob(*m_settings.Get(), inputFile, outputFile, false, m_options);
    }
    HRESULT AsyncPrint(std::u16string_view inputFile, std::u16string_view outputFile) override
    {
        return StartJob(inputFile, outputFile, false);
    }
    HRESULT PrintAndSendMail(std::u16string_view inputFile, std::u16string_view outputFile) override
    {
        return RunPrintJob(*m_settings.Get(), inputFile, outputFile, true, m_options);
    }
    HRESULT AsyncPrintAndSendMail(std::u16string_view inputFile, std::u16string_view outputFile) override
    {
        return StartJob(inputFile, outputFile, true);
    }

private:
    // The job's own copies of the paths, the settings and the options go with its thread; the
    // object may be gone before the job ends. A running job keeps the library busy, so that
    // DllCanUnloadNow answers S_FALSE until it has ended.
    HRESULT StartJob(std::u16string_view inputFile, std::u16string_view outputFile, bool sendMail)
    {
        // The views are turned into strings here because the caller's buffers need not outlive the
        // call. The module reference sits in a shared_ptr so that copies of the std::function
        // share one reference.
        State().Start([settings = m_settings, input = std::u16string(Com::InputText(inputFile)),
                       output = std::u16string(Com::InputText(outputFile)), options = m_options, sendMail,
                       busy = std::make_shared<Com::ModuleReference>()] {
            RunPrintJob(*settings.Get(), input, output, sendMail, options);
        });
        // Reports only that the thread was started; the job's own result is not passed back.
        return Com::S_OK;
    }

    class InnerUnknown final : public IUnknown
    {
    public:
        explicit InnerUnknown(PDFUtilities& object) : m_object(object) {}
        HRESULT QueryInterface(const IID& iid, void** object) override
        {
            if (!object)
                return Com::E_POINTER;
            // Only IID_IUnknown yields this inner object; the other interfaces come from the outer
            // class, whose reference counting is forwarded.
            if (iid == Com::IID_IUnknown) {
                *object = static_cast<IUnknown*>(this);
            } else if (iid == Com::IID_IDispatch || iid == IID_IPDFUtilities) {
                *object = static_cast<IPDFUtilities*>(&m_object);
            } else {
                *object = nullptr;
                return Com::E_NOINTERFACE;
            }
            // Called through the returned pointer, so the reference lands where the client will
            // release it: in m_count for IUnknown, at m_controller for the rest.
            static_cast<IUnknown*>(*object)->AddRef();
            return Com::S_OK;
        }
        uint32_t AddRef() override { return ++m_count; }
        uint32_t Release() override
        {
            // Kept in a local because the delete also destroys this InnerUnknown, a member of the
            // object, and m_count with it.
            const uint32_t left = --m_count;
            if (left == 0)
                delete &m_object;
            return left;
        }

    private:
        PDFUtilities& m_object;
        std::atomic<uint32_t> m_count{0};
    };

    Com::ModuleReference m_module;
    InnerUnknown m_inner;
    IUnknown* m_controller;
    ComPtr<IPDFSettings> m_settings;
    PrintJobOptions m_options;
};

} // namespace

HRESULT GetPDFSettings(ComPtr<IPDFSettings>& settings)
{
    return State().Settings(settings);
}

HRESULT CreatePDFUtilities(IUnknown* outer, const IID& iid, void** object, ComPtr<IPDFSettings> settings,
                           const PrintJobOptions& options)
{
    // The result pointer is cleared before any other check, so each later failure leaves it null.
    if (!object)
        return Com::E_POINTER;
    *object = nullptr;
    if (const HRESULT allowed = Com::CheckAggregation(outer, iid, true); FAILED(allowed))
        return allowed;
    if (!settings)
        return Com::E_POINTER;
    auto created = std::make_unique<PDFUtilities>(outer, std::move(settings), options);
    IUnknown& inner = created.release()->Inner();
    // A temporary reference around the query: the count goes 0 to 1, a successful query on a
    // standalone object makes it 2, and the Release leaves the caller's 1. If the query fails, the
    // Release takes 1 to 0 and deletes the object.
    inner.AddRef();
    const HRESULT result = inner.QueryInterface(iid, object);
    inner.Release();
    return result;
}

HRESULT CreatePDFUtilities(IUnknown* outer, const IID& iid, void** object)
{
    if (!object)
        return Com::E_POINTER;
    *object = nullptr;
    ComPtr<IPDFSettings> settings;
    // Comes before the aggregation check in the other overload, so a failed link is what the
    // caller sees even when the aggregation would be refused too.
    if (const HRESULT linked = GetPDFSettings(settings); FAILED(linked))
        return linked;
    return CreatePDFUtilities(outer, iid, object, std::move(settings), PrintJobOptions{});
}

void JoinAsyncJobs()
{
    State().JoinAll();
}

} // namespace Zelk::Quaddix
