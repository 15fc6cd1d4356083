#pragma once

// PrinterSettings: the print server's one record of the virtual printer's settings, shared by the
// settings socket's connections and the conversion pipeline, next to the end-of-job event that a
// client resets before it prints and the pipeline signals when the job's conversion has ended.
// Each field has a lock of its own and no operation holds two; the end-notification flag and the
// event share one lock, so that they always agree. Changes live in memory until the process ends;
// only "ChooseFile" and "OpenAfterConversion" are read from the registry, once, by Load.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/com/Errors.h"

namespace Zelk::Events {
class NamedEvent;
}
namespace Zelk::Platform {
class ShellPrinter;
}

namespace Zelk::PrintServer {

inline constexpr std::string_view kEndOfJobEventName = "{D253E1AF-2B90-494B-B23C-4EF5A7BE9FB8}";
inline constexpr std::u16string_view kSettingsKey = u"Software\\Zelk PDF\\Settings";
inline constexpr std::u16string_view kPrinterSettingsKey = u"Software\\Zelk PDF\\Settings\\PDF Printer";

// A value behind a lock of its own: each read and each write takes it for that one access.
template <typename T> class Locked
{
public:
    explicit Locked(T value = T()) : m_value(std::move(value)) {}
    T Get() const
    {
        const std::lock_guard hold(m_lock);
        return m_value;
    }
    void Set(T value)
    {
        const std::lock_guard hold(m_lock);
        m_value = std::move(value);
    }
    // Hands the value out and puts the empty value in its place, in one step.
    T Take()
    {
        const std::lock_guard hold(m_lock);
        return std::exchange(m_value, T());
    }

private:
    mutable std::mutex m_lock;
    T m_value;
};

class PrinterSettings
{
public:
    // programFolder: the print server's own folder, where zelkpdf is started from and what
    // ApplicationFolder is when the registry names no installation folder.
    explicit PrinterSettings(std::string programFolder);
    ~PrinterSettings();
    PrinterSettings(const PrinterSettings&) = delete;
    PrinterSettings& operator=(const PrinterSettings&) = delete;

    // Makes (or joins) the end-of-job event, signalled, and reads the settings: ApplicationFolder
    // is the settings key's default value ending "/", else the program's folder; "ChooseFile" and
    // "OpenAfterConversion" of the "PDF Printer" key as 0 or 1 (missing or not a DWORD: 1; the
    // key missing: unchanged); SendMail 0 and OutputFile "". Never fails: what cannot be read is
    // reported in one line on standard error and the values stay.
    void Load();

    uint8_t ChooseFile() const { return m_chooseFile.Get(); }
    void SetChooseFile(uint8_t value) { m_chooseFile.Set(value); }
    uint8_t OpenResultingPDF() const { return m_openResultingPdf.Get(); }
    void SetOpenResultingPDF(uint8_t value) { m_openResultingPdf.Set(value); }
    uint8_t SendMail() const { return m_sendMail.Get(); }
    void SetSendMail(uint8_t value) { m_sendMail.Set(value); }
    std::u16string OutputFile() const { return m_outputFile.Get(); }
    void SetOutputFile(std::u16string value) { m_outputFile.Set(std::move(value)); }
    // The installation folder (UTF-8), ending "/".
    std::string ApplicationFolder() const { return m_applicationFolder.Get(); }
    void SetApplicationFolder(std::string value) { m_applicationFolder.Set(std::move(value)); }
    // The queue that was the user's default before SetPDFPrinterAsDefault changed it: nothing
    // when none is saved, the empty text when there was no default at all.
    std::optional<std::string> SavedDefaultPrinter() const { return m_savedDefaultPrinter.Get(); }
    void SetSavedDefaultPrinter(std::optional<std::string> value)
    {
        m_savedDefaultPrinter.Set(std::move(value));
    }

    uint8_t PrintingEndNotification() const;
    // Stores the flag; nonzero resets the end-of-job event, zero signals it, under the flag's lock.
    void SetPrintingEndNotification(uint8_t value);
    // Signals the end-of-job event when the flag is set (a conversion has ended).
    void SignalEndOfJob();
    // Resets the event when the flag is set (a new job has come).
    void ResetEndOfJob();
    // The event; null until Load, or when it could not be made.
    Events::NamedEvent* EndOfJobEvent() const { return m_event.get(); }

    // Makes the printer's queue the user's default printer and remembers the one before, unless
    // the queue already is the default (then what was saved stays). 0, or a Win32 code:
    // RPC_S_SERVER_UNAVAILABLE, ERROR_INVALID_PRINTER_NAME, a file error; nothing changes then.
    uint32_t SetPDFPrinterAsDefault(std::u16string_view printerName);
    // Makes the saved queue the default again, or removes the user's default when there was none,
    // and clears what was saved. 0 when nothing was saved; else as SetPDFPrinterAsDefault.
    uint32_t RestoreSavedDefaultPrinter();

    // Starts zelkpdf of the program's folder with the viewer's switches of the text, without
    // waiting (command 15). S_OK; 0x80070002 without the program; 0x80070005, starting nothing,
    // for anything but the empty text or "hideMode", "empty", "newInstance" and "startServerPipe"
    // with a plain pipe name, each led by "-" or "/" and given at most once.
    Com::HRESULT LaunchApplication(std::u16string_view parameters);
    // The "print" verb on the file (command 16); see Platform::ShellPrinter::Print.
    Com::HRESULT ShellPrint(std::u16string_view path);
    // The printer that ShellPrint hands office files to (its worker thread).
    Platform::ShellPrinter& ShellPrinter() { return *m_printer; }

private:
    const std::string m_programFolder;
    Locked<uint8_t> m_chooseFile{1};
    Locked<uint8_t> m_openResultingPdf{1};
    Locked<uint8_t> m_sendMail{0};
    Locked<std::u16string> m_outputFile;
    Locked<std::string> m_applicationFolder;
    Locked<std::optional<std::string>> m_savedDefaultPrinter;
    // The end-notification flag and the event, under one lock.
    mutable std::mutex m_endLock;
    uint8_t m_printingEndNotification = 0;
    std::unique_ptr<Events::NamedEvent> m_event;
    std::unique_ptr<Platform::ShellPrinter> m_printer;
};

} // namespace Zelk::PrintServer
