#pragma once

// The print server's settings for one test: a private runtime folder (the sockets and the event),
// registry (XDG_CONFIG_HOME) and home, the settings record over a program folder of the test's,
// and its settings socket served in the test's process. Requests and replies are written as hex.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pipes/PipeMessage.h"
#include "printserver/core/PrinterSettings.h"
#include "printserver/core/SettingsPipeServer.h"
#include "tests/support/Environment.h"
#include "tests/support/PipeClient.h"
#include "tests/support/ScratchFolder.h"

namespace ZelkTest {

using Bytes = std::vector<uint8_t>;

// The bytes of a hex text; blanks are ignored.
inline Bytes Hex(std::string_view text)
{
    Bytes bytes;
    std::string digits;
    for (const char c : text)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            digits.push_back(c);
    for (size_t at = 0; at + 1 < digits.size(); at += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(digits.substr(at, 2), nullptr, 16)));
    return bytes;
}

// A request record with expectsReply 1.
inline Bytes Request(int32_t command, const Bytes& payload = {})
{
    const Zelk::Pipes::PipeMessage message(1, command, payload);
    return Bytes(message.Raw().begin(), message.Raw().end());
}

inline Bytes TextRequest(int32_t command, std::u16string_view text)
{
    return Request(command, Zelk::Pipes::TextPayload(text));
}

// The i32 result of a reply to the command; nothing when the reply is not such a reply.
inline std::optional<int32_t> ResultOf(const std::optional<Bytes>& reply, int32_t command)
{
    if (!reply)
        return std::nullopt;
    Zelk::Pipes::PipeMessage message = Zelk::Pipes::PipeMessage::Received(*reply);
    if (!message.Parse() || message.Command() != command || message.Length() != 4)
        return std::nullopt;
    return message.ResultValue();
}

class SettingsFixture : public ::testing::Test
{
protected:
    SettingsFixture()
    {
        for (const char* folder : {"run", "config", "home", "bin"})
            std::filesystem::create_directories(scratch / folder);
    }

    // Makes and loads the settings over the program folder (the scratch folder's "bin" unless
    // given) and serves them.
    void Serve(const std::string& programFolder = {})
    {
        settings = std::make_unique<Zelk::PrintServer::PrinterSettings>(
            programFolder.empty() ? (scratch / "bin").string() : programFolder);
        settings->Load();
        server = std::make_unique<Zelk::PrintServer::SettingsPipeServer>(*settings);
        ASSERT_TRUE(server->Start());
        ASSERT_TRUE(client.Connect(server->SocketPath()));
    }

    // Sends the request and gives the reply.
    std::optional<Bytes> Ask(const Bytes& request, PipeClient* through = nullptr)
    {
        PipeClient& to = through ? *through : client;
        if (!to.Send(request))
            return std::nullopt;
        return to.Receive();
    }

    void TearDown() override
    {
        client.Close();
        server.reset();
        settings.reset();
    }

    ScratchFolder scratch{"printserver"};
    ScopedEnvironment runtime{"XDG_RUNTIME_DIR", (scratch / "run").string()};
    ScopedEnvironment config{"XDG_CONFIG_HOME", (scratch / "config").string()};
    ScopedEnvironment home{"HOME", (scratch / "home").string()};
    ScopedEnvironment lpdest{"LPDEST", nullptr};
    ScopedEnvironment printer{"PRINTER", nullptr};
    std::unique_ptr<Zelk::PrintServer::PrinterSettings> settings;
    std::unique_ptr<Zelk::PrintServer::SettingsPipeServer> server;
    PipeClient client;
};

} // namespace ZelkTest
