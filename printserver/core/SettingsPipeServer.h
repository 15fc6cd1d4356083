#pragma once

// SettingsPipeServer: the print server's settings socket, "pipe-{6C327CF5-...}" in the user's
// runtime folder. Every request is one PipeMessage record; the request's flag is ignored, every
// known command is answered with flag 0 and the request's command in one record, and a record of
// any other command (or one that does not parse) gets no answer while the connection goes on.
// Each connection is served on a thread of its own; only the user's own processes are served.
//
//   1, 3, 10   the stored byte of ChooseFile, OpenResultingPDF, PrintingEndNotification
//   2, 4, 7    store the first payload byte as it is (ChooseFile, OpenResultingPDF, SendMail); i32 0
//   5          OutputFile, UTF-16LE with its NUL
//   6          OutputFile := the text; i32 0
//   8          make the printer the default; i32 0 or the error as an HRESULT
//   9          PrintingEndNotification := the byte (the event follows); i32 0
//   15, 16     start the main program, print a file; i32 0 or an HRESULT
// A put without its byte, or a text of odd length or without its NUL, changes nothing and is
// answered 0x80070057; so is an output path with control characters.
#include <optional>
#include <string>
#include <string_view>

#include "platform/pipes/PipeMessage.h"
#include "platform/pipes/RecordSocket.h"

namespace Zelk::PrintServer {

class PrinterSettings;

inline constexpr std::string_view kSettingsPipeName = "{6C327CF5-BBE1-4318-9AA8-6BD24951327D}";

class SettingsPipeServer
{
public:
    explicit SettingsPipeServer(PrinterSettings& settings);
    ~SettingsPipeServer();
    SettingsPipeServer(const SettingsPipeServer&) = delete;
    SettingsPipeServer& operator=(const SettingsPipeServer&) = delete;

    // Listens on the settings socket; false when it cannot (a live server holds it, no runtime
    // folder).
    bool Start();
    // Wakes the listener and every connection, joins their threads and removes the socket.
    void Stop();
    const std::string& SocketPath() const { return m_server.SocketPath(); }
    // Where the settings socket of this user lives.
    static std::string DefaultSocketPath();

    // The answer to one request, as the connections give it; nothing for a request that gets none.
    std::optional<Pipes::PipeMessage> Answer(const Pipes::PipeMessage& request);

private:
    PrinterSettings& m_settings;
    Pipes::RecordSocketServer m_server;
};

} // namespace Zelk::PrintServer
