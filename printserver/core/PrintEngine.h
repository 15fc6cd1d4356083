#pragma once

// PrintEngine: what the print server does with one job. OnAddJob tells the user a job has come;
// PsToPdf names the output, has Ghostscript write a private file, lets the main program re-save
// it, puts it in place whole, and then mails it, announces it, opens it and signals the end of the
// job, reading each setting as it gets to it.
#include <chrono>
#include <string>

#include "platform/com/Errors.h"
#include "printserver/core/GhostscriptConverter.h"
#include "printserver/core/PipelineUi.h"

namespace Zelk::PrintServer {

class PrinterSettings;

inline constexpr Com::HRESULT kConversionCancelled = Com::HResultFromWin32(Com::ERROR_OPERATION_ABORTED);
inline constexpr std::string_view kConvertingText = "Converting in process...";
inline constexpr std::string_view kFinishedText =
    "Converting is finished.\n Resulting file is availabled by following path: ";
inline constexpr std::string_view kFailedText = "Converting failed.";

class PrintEngine
{
public:
    // tempFolder: the server's private folder for Ghostscript's output (made when missing).
    PrintEngine(PrinterSettings& settings, PipelineUi& ui, std::string tempFolder,
                LogSink log = LogToStandardError);
    PrintEngine(const PrintEngine&) = delete;
    PrintEngine& operator=(const PrintEngine&) = delete;

    // Loads Ghostscript; a failure is logged once and every conversion then fails.
    void Start();

    // A new job has come: resets the end-of-job event (when asked for) and says so.
    void OnAddJob();
    // Converts the job file (deleted afterwards, whatever the outcome): S_OK, kConversionCancelled
    // or E_FAIL.
    Com::HRESULT PsToPdf(const std::string& job);
    // A job whose file went away unconverted: logged, and the end-of-job event signalled.
    void OnVanishedJob(const std::string& name);

    // How long the re-save may take before it is killed.
    void SetResaveLimit(std::chrono::milliseconds limit) { m_resaveLimit = limit; }
    // The screen Ghostscript's display arguments describe (queried at Start).
    void SetScreen(const ScreenFacts& screen) { m_screen = screen; }

private:
    Com::HRESULT Fail(const std::string& reason, const std::string& detail);
    void Resave(const std::string& program, const std::string& pdf);
    void Mail(const std::string& pdf);

    PrinterSettings& m_settings;
    PipelineUi& m_ui;
    std::string m_tempFolder;
    LogSink m_log;
    GhostscriptConverter m_converter;
    ScreenFacts m_screen;
    std::chrono::milliseconds m_resaveLimit{std::chrono::seconds(120)};
};

// Puts the finished file at target whole: a rename, or across file systems a copy beside the
// target renamed over it. "" on success, else the reason; the target is unchanged then and no
// partial file is left.
std::string MoveIntoPlace(const std::string& source, const std::string& target);

} // namespace Zelk::PrintServer
