#include "printserver/core/PrinterSettings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <vector>

#include "platform/codepage/CodePage.h"
#include "platform/events/NamedEvent.h"
#include "platform/paths/Paths.h"
#include "platform/paths/WindowsForms.h"
#include "platform/pipes/PipeNames.h"
#include "platform/printers/DefaultPrinter.h"
#include "platform/printers/PrinterNames.h"
#include "platform/process/Process.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFunctions.h"
#include "platform/shell/ShellPrint.h"
#include "platform/tempdir/PrivateTempFolder.h"

namespace Zelk::PrintServer {
namespace {

std::string WithSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    return folder;
}

// A persisted flag as the loader stores it: 0 or 1; a missing value or one of another type is 1.
uint8_t RegistryFlag(std::u16string_view name)
{
    const auto value = Platform::QueryRegistryValue(Platform::HKEY_CURRENT_USER, kPrinterSettingsKey, name);
    if (!value || value->type != Platform::REG_DWORD || value->data.size() != 4)
        return 1;
    return (value->data[0] | value->data[1] | value->data[2] | value->data[3]) != 0 ? 1 : 0;
}

// Whether the registry's database can be read at all: a missing one is an empty registry.
bool RegistryReadable()
{
    const std::string database = Platform::RegistryDatabasePath();
    if (database.empty())
        return false;
    struct stat info
    {
    };
    return ::stat(database.c_str(), &info) != 0 ||
           (S_ISREG(info.st_mode) && ::access(database.c_str(), R_OK) == 0);
}

// The argument vector of the viewer's switches as a client sends them: the words between blanks
// and tabs, each a switch of the viewer's set given at most once, "startServerPipe" followed by a
// plain pipe name. Nothing for anything else: no file, no "cc", no other word.
std::optional<std::vector<std::string>> ViewerArguments(std::u16string_view parameters)
{
    std::vector<std::string> words;
    const std::string text = Platform::WideToAnsi(parameters);
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find_first_of(" \t", at);
        if (end != at)
            words.push_back(text.substr(at, end - at));
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    std::set<std::string> seen;
    for (size_t index = 0; index < words.size(); ++index) {
        const std::string& word = words[index];
        if (word.size() < 2 || (word[0] != '-' && word[0] != '/'))
            return std::nullopt;
        const std::string name = word.substr(1);
        if (name != "hideMode" && name != "empty" && name != "newInstance" && name != "startServerPipe")
            return std::nullopt;
        if (!seen.insert(name).second)
            return std::nullopt;
        if (name == "startServerPipe") {
            // The pipe's name is no switch of its own.
            if (index + 1 >= words.size() || words[index + 1][0] == '-' || words[index + 1][0] == '/' ||
                !Pipes::PlainPipeName(words[index + 1]))
                return std::nullopt;
            ++index;
        }
    }
    return words;
}

// LibreOffice's profile for the print verb: this process's own subfolder of the user's private
// folder for printing (the subfolders of ended processes are removed first).
std::string OfficeProfileFolder()
{
    const std::string root = Platform::PrivateTempRoot("Zelk PDF Printing");
    if (root.empty())
        return {};
    Platform::RemoveStaleProcessFolders(root);
    return Platform::JoinPath(root, Platform::ProcessFolderName());
}

} // namespace

PrinterSettings::PrinterSettings(std::string programFolder)
    : m_programFolder(WithSlash(std::move(programFolder))),
      m_printer(std::make_unique<Platform::ShellPrinter>(OfficeProfileFolder()))
{
}

PrinterSettings::~PrinterSettings() = default;

void PrinterSettings::Load()
{
    {
        const std::lock_guard hold(m_endLock);
        if (!m_event) {
            m_event = Events::NamedEvent::Create(kEndOfJobEventName, true);
            if (!m_event)
                std::fputs("drennick: the end-of-job event cannot be made\n", stderr);
        }
    }
    if (!RegistryReadable()) {
        std::fputs("drennick: the registry cannot be read; the printer's settings keep their values\n",
                   stderr);
        m_applicationFolder.Set(m_programFolder);
        return;
    }
    // No setup program stores the installation folder here: without it the program's own folder
    // is the installation.
    const auto folder = Platform::QueryRegistryValue(Platform::HKEY_CURRENT_USER, kSettingsKey, u"");
    const std::u16string stored =
        folder && folder->type == Platform::REG_SZ ? Platform::RegistryText(folder->data) : std::u16string();
    m_applicationFolder.Set(stored.empty() ? m_programFolder : WithSlash(Platform::WideToAnsi(stored)));
    if (Platform::RegistryKeyExists(Platform::HKEY_CURRENT_USER, kPrinterSettingsKey)) {
        m_openResultingPdf.Set(RegistryFlag(u"OpenAfterConversion"));
        m_chooseFile.Set(RegistryFlag(u"ChooseFile"));
    }
    m_sendMail.Set(0);
    m_outputFile.Set(u"");
}

uint8_t PrinterSettings::PrintingEndNotification() const
{
    const std::lock_guard hold(m_endLock);
    return m_printingEndNotification;
}

void PrinterSettings::SetPrintingEndNotification(uint8_t value)
{
    const std::lock_guard hold(m_endLock);
    m_printingEndNotification = value;
    if (m_event) {
        if (value != 0)
            m_event->Reset();
        else
            m_event->Set();
    }
}

void PrinterSettings::SignalEndOfJob()
{
    const std::lock_guard hold(m_endLock);
    if (m_printingEndNotification != 0 && m_event)
        m_event->Set();
}

void PrinterSettings::ResetEndOfJob()
{
    const std::lock_guard hold(m_endLock);
    if (m_printingEndNotification != 0 && m_event)
        m_event->Reset();
}

uint32_t PrinterSettings::SetPDFPrinterAsDefault(std::u16string_view printerName)
{
    const std::string queue = Platform::QueueName(printerName);
    std::string current;
    if (const uint32_t error = Platform::ReadDefaultPrinterQueue(current))
        return error;
    if (const uint32_t error = Platform::SetDefaultPrinterQueue(queue))
        return error;
    // A second call before the conversion would otherwise save the virtual printer itself as the
    // one to go back to.
    if (current != queue)
        m_savedDefaultPrinter.Set(current);
    return Com::ERROR_SUCCESS;
}

uint32_t PrinterSettings::RestoreSavedDefaultPrinter()
{
    const std::optional<std::string> saved = m_savedDefaultPrinter.Take();
    if (!saved)
        return Com::ERROR_SUCCESS;
    return saved->empty() ? Platform::ClearDefaultPrinterQueue() : Platform::SetDefaultPrinterQueue(*saved);
}

Com::HRESULT PrinterSettings::LaunchApplication(std::u16string_view parameters)
{
    std::optional<std::vector<std::string>> arguments = ViewerArguments(parameters);
    if (!arguments)
        return Com::HResultFromWin32(Com::ERROR_ACCESS_DENIED);
    const std::string program = Platform::JoinPath(m_programFolder, Platform::kMainProgramName);
    struct stat info
    {
    };
    if (::stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return Com::HResultFromWin32(Com::ERROR_FILE_NOT_FOUND);
    if (::access(program.c_str(), X_OK) != 0)
        return Com::HResultFromWin32(Com::ERROR_ACCESS_DENIED);
    arguments->insert(arguments->begin(), program);
    const pid_t child = Platform::SpawnProcess(*arguments);
    if (child < 0)
        return Com::HResultFromWin32(Com::ERROR_GEN_FAILURE);
    Platform::ReapInBackground(child);
    return Com::S_OK;
}

Com::HRESULT PrinterSettings::ShellPrint(std::u16string_view path)
{
    return m_printer->Print(Platform::WideToAnsi(path));
}

} // namespace Zelk::PrintServer
