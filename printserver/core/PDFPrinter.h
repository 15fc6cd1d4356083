#pragma once

// The running print server's two objects. PDFPrinterEventsHandler brings up what converting needs
// (the printer's settings with the end-of-job event, the settings socket, Ghostscript) and turns
// jobs into PDFs through its PrintEngine. PDFPrinter, made over it, holds the spool watcher for the
// printer "Zelk PDF" and is what the control socket reaches. A step that fails is logged and the
// rest still starts: a server without a watcher still serves its sockets.
#include <functional>
#include <string>
#include <string_view>

#include "printserver/core/PipelineUi.h"
#include "printserver/core/PrintEngine.h"
#include "printserver/core/PrinterSettings.h"
#include "printserver/core/ServerClasses.h"
#include "printserver/core/SettingsPipeServer.h"
#include "printserver/core/SpoolWatcher.h"

namespace Zelk::PrintServer {

// Where the objects' records go: the record's source, then its text.
using ServerLogSink = std::function<void(std::string_view source, std::string_view text)>;

class PDFPrinterEventsHandler : public IPDFPrinterEventsHandler
{
public:
    // programFolder: the settings' program folder; conversions: the engine's private folder.
    PDFPrinterEventsHandler(const std::string& programFolder, PipelineUi& ui, std::string conversions,
                            ServerLogSink log);
    ~PDFPrinterEventsHandler() override;

    Com::HRESULT PsToPdf(const std::string& job) override { return m_engine.PsToPdf(job); }
    Com::HRESULT OnAddJob() override;

    PrintEngine& Engine() { return m_engine; }
    PrinterSettings& Settings() { return m_settings; }
    // Stops the settings socket (its threads joined, the socket removed) and the shell's printing.
    void Stop();

private:
    PrinterSettings m_settings;
    SettingsPipeServer m_socket;
    PrintEngine m_engine;
};

class PDFPrinter : public IPDFPrinter
{
public:
    // quit: ends the server's main loop; it may be called on any thread.
    PDFPrinter(PDFPrinterEventsHandler& handler, ServerLogSink log, std::function<void()> quit);
    ~PDFPrinter() override;

    Com::HRESULT StartPrinterNotificationsLoop() override;
    Com::HRESULT UnloadServer() override;

    const std::string& PrinterName() const { return m_printerName; }
    // Wakes the watcher and joins it; a conversion under way ends first.
    void StopPrinterNotifications() { m_watcher.Stop(); }

private:
    std::string m_printerName{kPrinterName};
    ServerLogSink m_log;
    std::function<void()> m_quit;
    SpoolWatcher m_watcher;
};

} // namespace Zelk::PrintServer
