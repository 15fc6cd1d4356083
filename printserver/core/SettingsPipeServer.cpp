/*
 * Turns each record from the settings socket into a call on the shared PrinterSettings and, for a
 * known command, into one reply. Start gives the socket server a callback into Answer, so Answer
 * can run on several connection threads at once; it keeps no state of its own and relies on the
 * locks inside PrinterSettings. The settings are held by reference and must outlive this object.
 */
#include "printserver/core/SettingsPipeServer.h"

#include <algorithm>
#include <cstdint>

#include "platform/com/Errors.h"
#include "platform/pipes/PipeNames.h"
#include "printserver/core/PrinterSettings.h"

namespace Zelk::PrintServer {
namespace {

using Pipes::PipeCommand;
using Pipes::PipeMessage;

PipeMessage ByteReply(int32_t command, uint8_t value)
{
    return PipeMessage(0, command, std::span(&value, 1));
}

bool HasControlCharacters(std::u16string_view text)
{
    // Refuses units 0x00 to 0x1F and 0x7F, so a tab or line break fails; an empty text passes.
    return std::any_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x20 || unit == 0x7F; });
}

} // namespace

SettingsPipeServer::SettingsPipeServer(PrinterSettings& settings) : m_settings(settings) {}

SettingsPipeServer::~SettingsPipeServer()
{
    // The callback given to Listen points at this object, so the connection threads have to end
    // before it goes.
    Stop();
}

std::string SettingsPipeServer::DefaultSocketPath()
{
    return Pipes::RuntimeSocketPath("pipe", kSettingsPipeName);
}

bool SettingsPipeServer::Start()
{
    const std::string path = DefaultSocketPath();
    return !path.empty() &&
           m_server.Listen(path, [this](const PipeMessage& request, const Pipes::RecordPeer&) {
               return Answer(request);
           });
}

void SettingsPipeServer::Stop()
{
    m_server.Stop();
}

std::optional<PipeMessage> SettingsPipeServer::Answer(const PipeMessage& request)
{
    const int32_t command = request.Command();
    const std::span<const uint8_t> payload = request.Payload();
    const PipeMessage invalid = PipeMessage::Result(command, Com::E_INVALIDARG);
    const PipeMessage done = PipeMessage::Result(command, Com::S_OK);

    switch (static_cast<PipeCommand>(command)) {
    case PipeCommand::GetChooseFile:
        return ByteReply(command, m_settings.ChooseFile());
    case PipeCommand::GetOpenResultingPDF:
        return ByteReply(command, m_settings.OpenResultingPDF());
    case PipeCommand::GetPrintingEndNotification:
        return ByteReply(command, m_settings.PrintingEndNotification());
    case PipeCommand::PutChooseFile:
    case PipeCommand::PutOpenResultingPDF:
    case PipeCommand::PutSendMail:
    case PipeCommand::PutPrintingEndNotification: {
        // Checked before payload[0] is read. Bytes after the first are ignored.
        if (payload.empty())
            return invalid;
        const uint8_t value = payload[0];
        switch (static_cast<PipeCommand>(command)) {
        case PipeCommand::PutChooseFile:
            m_settings.SetChooseFile(value);
            break;
        case PipeCommand::PutOpenResultingPDF:
            m_settings.SetOpenResultingPDF(value);
            break;
        case PipeCommand::PutSendMail:
            m_settings.SetSendMail(value);
            break;
        // Only PutPrintingEndNotification is left here. A command added to the outer labels needs
        // its own inner case, or it would set this flag.
        default:
            m_settings.SetPrintingEndNotification(value);
            break;
        }
        return done;
    }
    case PipeCommand::GetOutputFile: {
        const std::vector<uint8_t> text = Pipes::TextPayload(m_settings.OutputFile());
        return PipeMessage(0, command, text);
    }
    case PipeCommand::PutOutputFile:
    case PipeCommand::SetPDFPrinterAsDefault:
    case PipeCommand::ShellExecute:
    case PipeCommand::ShellPrint: {
        // All four commands carry a text, so a malformed one is refused here before any of them
        // acts.
        const std::optional<std::u16string> text = Pipes::PayloadText(payload);
        if (!text)
            return invalid;
        switch (static_cast<PipeCommand>(command)) {
        case PipeCommand::PutOutputFile:
            // Tested before the store, so a refused path leaves the earlier output file in place.
            if (HasControlCharacters(*text))
                return invalid;
            m_settings.SetOutputFile(*text);
            return done;
        case PipeCommand::SetPDFPrinterAsDefault:
            // This call answers with a Win32 code, unlike the two below, which already give an
            // HRESULT. Code 1722 (0x6BA), for example, becomes 0x800706BA.
            return PipeMessage::Result(command,
                                       Com::HResultFromWin32(m_settings.SetPDFPrinterAsDefault(*text)));
        case PipeCommand::ShellExecute:
            return PipeMessage::Result(command, m_settings.LaunchApplication(*text));
        // Only ShellPrint reaches this default; a new text command needs a case above it.
        default:
            return PipeMessage::Result(command, m_settings.ShellPrint(*text));
        }
    }
    default:
        // An unknown command gets no reply at all, not even an error, so a client must not wait
        // for one.
        return std::nullopt;
    }
}

} // namespace Zelk::PrintServer
