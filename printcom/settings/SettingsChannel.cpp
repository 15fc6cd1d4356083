/*
 * Open builds its client aside and keeps it only once connected; GetClient gives it out only while
 * it runs.
 */
#include "printcom/settings/SettingsChannel.h"

namespace Zelk::Velmora {

Com::HRESULT SettingsChannel::Open()
{
    auto client = std::make_unique<PipeClient>(m_options);
    if (const uint32_t error = client->Connect(); error != Com::ERROR_SUCCESS)
        return Com::HResultFromWin32(error);
    // Reached on success alone: a failed Connect destroys the new client and leaves m_client
    // untouched.
    m_client = std::move(client);
    return Com::S_OK;
}

PipeClient& SettingsChannel::GetClient()
{
    if (m_client && m_client->IsRunning())
        return *m_client;
    const uint32_t error = m_client ? m_client->LastError() : Com::ERROR_SUCCESS;
    throw ComError(error != Com::ERROR_SUCCESS ? Com::HResultFromWin32(error) : Com::E_FAIL);
}

} // namespace Zelk::Velmora
