#pragma once

// The closers: one per application the setup program asks about. An Office closer finds the
// application's running instance through automation and quits it; a browser closer finds the
// browser's processes and asks their top-level windows to close, as the window's close button
// would. Nothing is ever started, killed or waited for, and every failure is swallowed.
#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "installer/core/OfficeAutomation.h"

namespace Zelk::Installer {

class Closer
{
public:
    virtual ~Closer() = default;
    // Whether the application runs; with a version ("11", "12"), only an instance of that major
    // version counts.
    virtual bool IsRunning(std::optional<std::u16string_view> version) = 0;
    // Asks the running application (of that version, when one is given) to end.
    virtual void Close(std::optional<std::u16string_view> version) = 0;
};

class OfficeCloser : public Closer
{
public:
    // The automation is borrowed and outlives the closer.
    OfficeCloser(OfficeAutomation& automation, std::u16string progId, int quitMissingArguments = 0);
    bool IsRunning(std::optional<std::u16string_view> version) override;
    void Close(std::optional<std::u16string_view> version) override;
    const std::u16string& ProgId() const { return m_progId; }

private:
    // The running instance of the version asked; null for none or on any failure.
    std::unique_ptr<OfficeApplication> FindMatching(std::optional<std::u16string_view> version);

    OfficeAutomation& m_automation;
    std::u16string m_progId;
    int m_quitMissingArguments;
};

class WordCloser final : public OfficeCloser
{
public:
    explicit WordCloser(OfficeAutomation& automation) : OfficeCloser(automation, u"Word.Application", 3) {}
};
class ExcelCloser final : public OfficeCloser
{
public:
    explicit ExcelCloser(OfficeAutomation& automation) : OfficeCloser(automation, u"Excel.Application") {}
};
class PowerpointCloser final : public OfficeCloser
{
public:
    explicit PowerpointCloser(OfficeAutomation& automation)
        : OfficeCloser(automation, u"PowerPoint.Application")
    {
    }
};
class OutlookCloser final : public OfficeCloser
{
public:
    explicit OutlookCloser(OfficeAutomation& automation) : OfficeCloser(automation, u"Outlook.Application") {}
};
class PublisherCloser final : public OfficeCloser
{
public:
    explicit PublisherCloser(OfficeAutomation& automation)
        : OfficeCloser(automation, u"Publisher.Application")
    {
    }
};

// The processes whose command name or executable's file name, lower-cased, contains the image
// name, as read from the process folder (/proc) now; none when it cannot be read.
std::vector<pid_t> FindProcesses(std::string_view imageName, const std::string& procFolder = "/proc");

// Asks every top-level client window of the processes on the display named by DISPLAY to close:
// WM_DELETE_WINDOW to a window that takes it, else a close request to the window manager. Without
// a display nothing happens.
void CloseTopLevelWindows(const std::vector<pid_t>& processes);

// A browser's closer: its process list is taken once, when it is made.
class MainWindowCloser : public Closer
{
public:
    explicit MainWindowCloser(std::string_view imageName);
    bool IsRunning(std::optional<std::u16string_view> version) override;
    void Close(std::optional<std::u16string_view> version) override;
    const std::vector<pid_t>& Processes() const { return m_processes; }

private:
    std::vector<pid_t> m_processes;
};

// "iexplore" never runs here; "firefox" matches firefox, firefox-esr and firefox-bin.
class IECloser final : public MainWindowCloser
{
public:
    IECloser() : MainWindowCloser("iexplore") {}
};
class FirefoxCloser final : public MainWindowCloser
{
public:
    FirefoxCloser() : MainWindowCloser("firefox") {}
};

} // namespace Zelk::Installer
