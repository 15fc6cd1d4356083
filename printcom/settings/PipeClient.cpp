#include "printcom/settings/PipeClient.h"

#include <system_error>
#include <vector>

#include "platform/pipes/PipeNames.h"

namespace Zelk::Velmora {
namespace {

using Pipes::PipeCommand;
using Pipes::PipeMessage;

// The record the writer puts in a reply's place when it ends: never a server's (a server's
// replies carry flag 0 and the request's command); its payload is the Win32 code.
constexpr uint8_t kErrorRecordFlag = 0xFF;
constexpr int32_t kErrorRecordCommand = -1;

// The caller waits for the writer's answer this much longer than the writer waits for the
// server's: the writer always answers within the reply time, so this bound is only reached when
// something else went wrong.
constexpr std::chrono::seconds kCallerSlack{5};

bool IsErrorRecord(const PipeMessage& record)
{
    return record.ExpectsReply() == kErrorRecordFlag && record.Command() == kErrorRecordCommand;
}

} // namespace

PipeClient::PipeClient(PipeClientOptions options) : m_options(std::move(options))
{
    if (m_options.socketPath.empty())
        m_options.socketPath = Pipes::RuntimeSocketPath("pipe", kSettingsPipeName);
}

PipeClient::~PipeClient()
{
    Stop();
}

uint32_t PipeClient::Connect()
{
    if (m_socket.IsConnected())
        return Com::ERROR_SUCCESS;
    if (m_options.socketPath.empty())
        return Com::ERROR_FILE_NOT_FOUND;
    if (const uint32_t error = m_socket.Connect(m_options.socketPath, m_options.busyTimeout); error != 0)
        return error;
    m_running = true;
    try {
        m_writer = std::thread(&PipeClient::Run, this);
    } catch (const std::system_error& failure) {
        m_running = false;
        m_lastError = Com::Win32FromErrno(failure.code().value());
    }
    return Com::ERROR_SUCCESS;
}

void PipeClient::Run()
{
    for (;;) {
        std::unique_ptr<PipeMessage> request = m_requests.Pop();
        if (!request)
            break; // the client is being released
        if (!m_socket.Send(*request)) {
            EndWriter(Com::ERROR_BROKEN_PIPE);
            return;
        }
        if (request->ExpectsReply() == 0)
            continue;
        request.reset();
        std::optional<PipeMessage> reply = m_socket.Receive(m_options.replyTimeout);
        if (!reply) {
            EndWriter(m_socket.IsClosed() ? Com::ERROR_BROKEN_PIPE : Com::ERROR_TIMEOUT);
            return;
        }
        m_replies.Push(std::make_unique<PipeMessage>(std::move(*reply)));
    }
    m_running = false;
}

void PipeClient::EndWriter(uint32_t error)
{
    m_running = false;
    // The connection is of no further use; a reply that comes late must never be read.
    m_socket.Shutdown();
    std::vector<uint8_t> code(4);
    for (size_t index = 0; index < 4; ++index)
        code[index] = static_cast<uint8_t>(error >> (8 * index));
    m_replies.Push(std::make_unique<PipeMessage>(kErrorRecordFlag, kErrorRecordCommand, code));
}

std::unique_ptr<PipeMessage> PipeClient::Exchange(PipeCommand command, std::span<const uint8_t> payload)
{
    // A request must fit one record: a longer one is refused here rather than cut or dropped.
    if (payload.size() > PipeMessage::kMaxPayloadSize)
        throw ComError(Com::E_INVALIDARG);
    const std::lock_guard hold(m_exchangeLock);
    // The writer may have ended on another caller's exchange while this one waited for its turn.
    if (!IsRunning())
        throw ComError(Com::E_FAIL);
    if (!m_requests.Push(std::make_unique<PipeMessage>(1, static_cast<int32_t>(command), payload)))
        throw ComError(Com::E_FAIL);
    std::unique_ptr<PipeMessage> reply = m_replies.Pop(m_options.replyTimeout + kCallerSlack);
    if (!reply && m_replies.IsClosed())
        throw ComError(Com::HResultFromWin32(Com::ERROR_BROKEN_PIPE)); // the client is being released
    if (!reply) {
        m_abandoned = true;
        m_socket.Shutdown();
        throw ComError(Com::HResultFromWin32(Com::ERROR_TIMEOUT));
    }
    if (IsErrorRecord(*reply)) {
        const std::optional<int32_t> code = reply->ResultValue();
        throw ComError(Com::HResultFromWin32(code ? *code : Com::ERROR_BROKEN_PIPE));
    }
    return reply;
}

uint8_t PipeClient::ByteExchange(PipeCommand command)
{
    const std::unique_ptr<PipeMessage> reply = Exchange(command, {});
    return reply->Payload().empty() ? 0 : reply->Payload()[0];
}

Com::HRESULT PipeClient::ResultExchange(PipeCommand command, std::span<const uint8_t> payload)
{
    const std::unique_ptr<PipeMessage> reply = Exchange(command, payload);
    const std::optional<int32_t> value = reply->ResultValue();
    return value ? Com::HResultFromWin32(*value) : Com::E_FAIL;
}

Com::HRESULT PipeClient::TextExchange(PipeCommand command, std::u16string_view text)
{
    return ResultExchange(command, Pipes::TextPayload(text));
}

uint8_t PipeClient::GetChooseFile()
{
    return ByteExchange(PipeCommand::GetChooseFile);
}

Com::HRESULT PipeClient::PutChooseFile(uint8_t value)
{
    return ResultExchange(PipeCommand::PutChooseFile, std::span(&value, 1));
}

uint8_t PipeClient::GetOpenResultingPDF()
{
    return ByteExchange(PipeCommand::GetOpenResultingPDF);
}

Com::HRESULT PipeClient::PutOpenResultingPDF(uint8_t value)
{
    return ResultExchange(PipeCommand::PutOpenResultingPDF, std::span(&value, 1));
}

Com::HRESULT PipeClient::PutOutputFile(std::u16string_view path)
{
    return TextExchange(PipeCommand::PutOutputFile, path);
}

Com::HRESULT PipeClient::PutSendMail(uint8_t value)
{
    return ResultExchange(PipeCommand::PutSendMail, std::span(&value, 1));
}

Com::HRESULT PipeClient::SetPDFPrinterAsDefault()
{
    return TextExchange(PipeCommand::SetPDFPrinterAsDefault, kVirtualPrinterName);
}

Com::HRESULT PipeClient::PutPrintingEndNotification(uint8_t value)
{
    return ResultExchange(PipeCommand::PutPrintingEndNotification, std::span(&value, 1));
}

uint8_t PipeClient::GetPrintingEndNotification()
{
    return ByteExchange(PipeCommand::GetPrintingEndNotification);
}

Com::HRESULT PipeClient::ShellExecute(std::u16string_view parameters)
{
    return TextExchange(PipeCommand::ShellExecute, parameters);
}

Com::HRESULT PipeClient::ShellPrint(std::u16string_view path)
{
    return TextExchange(PipeCommand::ShellPrint, path);
}

void PipeClient::Stop()
{
    // Wake the writer wherever it waits (a send, a reply, the next request), then join it: nothing
    // is terminated and no thread outlives the client. A caller still waiting for its reply gets
    // the writer's error record, or the closed reply queue; the client goes only once it has left.
    m_socket.Shutdown();
    m_requests.Close();
    if (m_writer.joinable())
        m_writer.join();
    m_running = false;
    m_replies.Close();
    {
        const std::lock_guard hold(m_exchangeLock);
    }
    m_socket.Close();
}

} // namespace Zelk::Velmora
