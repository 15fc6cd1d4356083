#pragma once

// PipeClient: one connection of a PDFSettings object to the print server's settings socket, with
// the writer thread that carries its exchanges. A caller's request goes through the request queue
// to the writer, which sends it as one record, waits for one reply record (at most the reply
// time) and hands it back through the reply queue; replies are matched to requests by order, so
// one exchange runs at a time and callers on several threads take turns. A failed send, a closed
// connection or a reply that does not come ends the writer: it answers the waiting caller with
// an error record first, and the connection is never used again (a late reply would otherwise be
// taken for the next request's). The client owns its socket, both queues and the writer; its
// destructor stops the writer cooperatively and joins it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "platform/com/ComError.h"
#include "platform/com/Errors.h"
#include "platform/pipes/MessageQueue.h"
#include "platform/pipes/PipeMessage.h"
#include "platform/pipes/RecordSocket.h"

namespace Zelk::Velmora {

// The print server's settings socket, "pipe-<name>" in the user's runtime folder.
inline constexpr std::string_view kSettingsPipeName = "{6C327CF5-BBE1-4318-9AA8-6BD24951327D}";
// The printer SetPDFPrinterAsDefault names.
inline constexpr std::u16string_view kVirtualPrinterName = u"Zelk PDF";

// The settings client raises its failures as ComError with their HRESULT; PDFSettings turns them
// into the member's result.
using Com::ComError;

struct PipeClientOptions
{
    // The socket; empty for the user's settings socket.
    std::string socketPath;
    // How long the writer waits for a reply before it gives the connection up.
    std::chrono::milliseconds replyTimeout{std::chrono::seconds(10)};
    // How long Connect waits for room in a full backlog.
    std::chrono::milliseconds busyTimeout{std::chrono::seconds(5)};
};

class PipeClient
{
public:
    explicit PipeClient(PipeClientOptions options = {});
    ~PipeClient();
    PipeClient(const PipeClient&) = delete;
    PipeClient& operator=(const PipeClient&) = delete;

    // Connects and starts the writer. 0, or a Win32 code: ERROR_FILE_NOT_FOUND when no server
    // listens, ERROR_ACCESS_DENIED for a server of another user, ERROR_PIPE_BUSY when the backlog
    // stays full. A writer that cannot start leaves its code as LastError and still answers 0:
    // the first operation shows it.
    uint32_t Connect();
    // Whether the writer runs (it clears this as it ends) and the connection is still in use.
    bool IsRunning() const { return m_running && !m_abandoned; }
    // The Win32 code of the last failure recorded on the caller's side; 0 when none.
    uint32_t LastError() const { return m_lastError; }

    // The exchanges. Byte results are the reply's first payload byte (0 for a reply without
    // payload); HRESULT results are the reply's i32 by the HRESULT_FROM_WIN32 rule (E_FAIL for a
    // reply without payload). Each raises ComError: 0x8007006D when the connection broke,
    // 0x800705B4 when no reply came in time, E_INVALIDARG for a text that does not fit one record
    // (nothing is sent then), E_FAIL when the writer has ended.
    uint8_t GetChooseFile();
    Com::HRESULT PutChooseFile(uint8_t value);
    uint8_t GetOpenResultingPDF();
    Com::HRESULT PutOpenResultingPDF(uint8_t value);
    Com::HRESULT PutOutputFile(std::u16string_view path);
    Com::HRESULT PutSendMail(uint8_t value);
    Com::HRESULT SetPDFPrinterAsDefault();
    Com::HRESULT PutPrintingEndNotification(uint8_t value);
    uint8_t GetPrintingEndNotification();
    Com::HRESULT ShellExecute(std::u16string_view parameters);
    Com::HRESULT ShellPrint(std::u16string_view path);

private:
    void Run();
    // Marks the writer ended and answers the waiting caller with an error record of the code.
    void EndWriter(uint32_t error);
    // One request and its reply; raises ComError as the exchanges say.
    std::unique_ptr<Pipes::PipeMessage> Exchange(Pipes::PipeCommand command,
                                                 std::span<const uint8_t> payload);
    uint8_t ByteExchange(Pipes::PipeCommand command);
    Com::HRESULT ResultExchange(Pipes::PipeCommand command, std::span<const uint8_t> payload);
    Com::HRESULT TextExchange(Pipes::PipeCommand command, std::u16string_view text);
    void Stop();

    PipeClientOptions m_options;
    Pipes::RecordSocketClient m_socket;
    Pipes::MessageQueue m_requests;
    Pipes::MessageQueue m_replies;
    std::thread m_writer;
    std::atomic<bool> m_running{false};
    std::atomic<uint32_t> m_lastError{0};
    // Set when a caller gave up on its reply: the connection is not used again.
    std::atomic<bool> m_abandoned{false};
    std::mutex m_exchangeLock;
};

} // namespace Zelk::Velmora
