#pragma once

// LibreOffice standing in for Word, Excel and PowerPoint. There is never a running instance to
// attach to (each print runs LibreOffice on its own, headless), so GetActiveObject always fails
// and CreateObject gives a fresh application object. Documents opened through the collections are
// records of their files; printing hands the file and the chosen queue to the print function,
// which has LibreOffice read the file and sends the result to the queue. The queue is Word's
// ActivePrinter, PowerPoint's print options' ActivePrinter when set, and the user's default
// printer otherwise (Excel, PowerPoint).
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "office/automation/Activation.h"
#include "office/automation/Applications.h"

namespace Zelk::Office::LibreOffice {

// Prints the file (an absolute path) to the queue: S_OK once the scheduler has the job, else the
// failure.
using PrintFunction = std::function<HRESULT(const std::string& file, const std::string& queue)>;

struct Options
{
    PrintFunction print;
    // The program whose --version gives Version ("soffice" on PATH when empty).
    std::string soffice;
};

// Makes LibreOffice answer "Word.Application", "Excel.Application" and "PowerPoint.Application".
// keepExisting: a ProgID something else answers already (tests' hosts) is left to it.
void RegisterLibreOfficeApplications(Options options, bool keepExisting = true);

// "major.minor" of "LibreOffice 7.4.7.2 40(Build:2)"; empty for anything else.
std::string VersionOf(std::string_view versionLine);

} // namespace Zelk::Office::LibreOffice
