/*
 * Keeps a process-wide table from ProgID to provider and forwards requests for a running or new
 * application to it. An empty answer from a provider becomes a ComError, so callers always get an
 * object or an exception.
 */
#include "office/automation/Activation.h"

#include <map>
#include <mutex>
#include <string>

namespace Zelk::Office {
namespace {

struct Providers
{
    // Guards byProgId, on every lookup and change.
    std::mutex lock;
    std::map<std::string, std::shared_ptr<IApplicationProvider>, std::less<>> byProgId;
};

Providers& AllProviders()
{
    static Providers providers;
    return providers;
}

std::shared_ptr<IApplicationProvider> ProviderOf(std::string_view progId)
{
    Providers& providers = AllProviders();
    const std::lock_guard hold(providers.lock);
    const auto found = providers.byProgId.find(progId);
    if (found == providers.byProgId.end())
        throw ComError(Com::REGDB_E_CLASSNOTREG);
    // Returns a shared owner, so the provider can be called after the lock is released and
    // survives being replaced or removed meanwhile.
    return found->second;
}

} // namespace

void RegisterApplicationProvider(std::string_view progId, std::shared_ptr<IApplicationProvider> provider)
{
    Providers& providers = AllProviders();
    const std::lock_guard hold(providers.lock);
    // Removing a ProgID that was never registered does nothing.
    if (provider)
        providers.byProgId.insert_or_assign(std::string(progId), std::move(provider));
    else if (const auto found = providers.byProgId.find(progId); found != providers.byProgId.end())
        providers.byProgId.erase(found);
}

ComPtr<IDispatch> GetActiveObject(std::string_view progId)
{
    ComPtr<IDispatch> running = ProviderOf(progId)->GetActiveObject();
    if (!running)
        throw ComError(MK_E_UNAVAILABLE);
    return running;
}

ComPtr<IDispatch> CreateObject(std::string_view progId)
{
    ComPtr<IDispatch> made = ProviderOf(progId)->CreateObject();
    if (!made)
        throw ComError(Com::E_FAIL);
    return made;
}

} // namespace Zelk::Office
