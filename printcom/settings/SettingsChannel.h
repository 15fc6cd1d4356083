#pragma once

// SettingsChannel: the part of each PDFSettings object that holds its connection to the print
// server's settings socket. Open connects once, as the object's last construction step; every
// member then asks GetClient for the connection and gets it only while its writer runs.
#include <memory>

#include "platform/com/Errors.h"
#include "printcom/settings/PipeClient.h"

namespace Zelk::Velmora {

class SettingsChannel
{
public:
    explicit SettingsChannel(PipeClientOptions options = {}) : m_options(std::move(options)) {}
    virtual ~SettingsChannel() = default;
    SettingsChannel(const SettingsChannel&) = delete;
    SettingsChannel& operator=(const SettingsChannel&) = delete;

    // Makes and connects the client. S_OK, or the connection's Win32 code as an HRESULT
    // (0x80070002 when no print server runs), the channel then left empty.
    Com::HRESULT Open();
    // The client while its writer runs; else raises ComError with the recorded error as an
    // HRESULT, or E_FAIL when none was recorded.
    PipeClient& GetClient();

private:
    PipeClientOptions m_options;
    std::unique_ptr<PipeClient> m_client;
};

} // namespace Zelk::Velmora
