#include "office/addin/Settings.h"

#include <memory>

#include "platform/com/ClassLayer.h"

namespace Zelk::Addin {
namespace {

struct SettingsClient
{
    Com::ComPtr<Velmora::IPDFSettings> client;
    Com::HRESULT failure = Com::S_OK;
};

SettingsClient& Client()
{
    // Made once and never destroyed: the settings class's library may be gone before this one's
    // statics at exit, and the connection closes with the process.
    static SettingsClient* const made = [] {
        SettingsClient* settings = std::make_unique<SettingsClient>().release();
        settings->failure =
            Com::CoCreateInstance(Velmora::CLSID_PDFSettings, nullptr, Com::CLSCTX_INPROC_SERVER,
                                  Velmora::IID_IPDFSettings, settings->client.PutVoid());
        if (Com::SUCCEEDED(settings->failure) && !settings->client)
            settings->failure = Com::E_NOINTERFACE;
        return settings;
    }();
    return *made;
}

} // namespace

Velmora::IPDFSettings& GetPDFSettings()
{
    SettingsClient& settings = Client();
    if (Com::FAILED(settings.failure))
        throw Office::ComError(settings.failure, Velmora::IID_IPDFSettings);
    return *settings.client;
}

} // namespace Zelk::Addin
