/*
 * Ties the print server's parts together behind two objects. The events handler loads the
 * settings, serves the settings socket and starts the conversion engine; the printer object
 * watches for new jobs on behalf of that same engine and passes on the request to quit. Each part
 * logs through a sink that adds its own source name.
 */
#include "printserver/core/PDFPrinter.h"

#include "platform/shell/ShellPrint.h"

namespace Zelk::PrintServer {
namespace {

LogSink Source(const ServerLogSink& log, std::string_view source)
{
    // The sink keeps its own copy of log but only a view of source, so source must outlive it; the
    // callers here pass string literals.
    return [log, source](std::string_view text) { log(source, text); };
}

} // namespace

PDFPrinterEventsHandler::PDFPrinterEventsHandler(const std::string& programFolder, PipelineUi& ui,
                                                 std::string conversions, ServerLogSink log)
    : m_settings(programFolder), m_socket(m_settings),
      m_engine(m_settings, ui, std::move(conversions), Source(log, "PDFPrinterEventsHandler::PsToPdf"))
{
    const LogSink starting = Source(log, "PDFPrinterEventsHandler::FinalConstruct");
    m_settings.Load();
    // A failure here or at the socket is logged and start-up goes on, so the engine still starts.
    if (!m_settings.EndOfJobEvent())
        starting("the end-of-job event cannot be made; nobody can wait for a job's end");
    if (!m_socket.Start())
        starting("the settings socket cannot be served; the printer keeps its settings");
    m_engine.Start();
}

PDFPrinterEventsHandler::~PDFPrinterEventsHandler()
{
    Stop();
}

Com::HRESULT PDFPrinterEventsHandler::OnAddJob()
{
    m_engine.OnAddJob();
    return Com::S_OK;
}

void PDFPrinterEventsHandler::Stop()
{
    m_socket.Stop();
    m_settings.ShellPrinter().Stop();
}

PDFPrinter::PDFPrinter(PDFPrinterEventsHandler& handler, ServerLogSink log, std::function<void()> quit)
    : m_log(std::move(log)), m_quit(std::move(quit)),
      m_watcher(handler.Engine(), Source(m_log, "WaitPrinterNotification"))
{
}

PDFPrinter::~PDFPrinter()
{
    m_watcher.Stop();
}

Com::HRESULT PDFPrinter::StartPrinterNotificationsLoop()
{
    if (m_watcher.Start())
        return Com::S_OK;
    m_log("StartWorkingThread",
          "the spool folder of \"" + m_printerName + "\" cannot be watched; no job will be converted");
    return Com::E_FAIL;
}

Com::HRESULT PDFPrinter::UnloadServer()
{
    // Without a quit function the call does nothing and still reports success.
    if (m_quit)
        m_quit();
    return Com::S_OK;
}

} // namespace Zelk::PrintServer
