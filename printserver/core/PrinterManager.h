#pragma once

// Installing and removing the virtual printer: our backend in the scheduler's program folder, the
// spool root, and the queue "Zelk_PDF" (printer-info "Zelk PDF") on our PPD, made through lpadmin.
// Only root may do it. The scheduler is the one CUPS_SERVER names; CUPS_SERVERBIN and
// ZELK_PDF_SPOOL_ROOT move the backend folder and the spool root, so that a private scheduler is
// served by the same code.
#include <functional>
#include <string>
#include <vector>

namespace Zelk::PrintServer {

struct PrinterPlaces
{
    // The backend program and the PPD to install, from the install or the build tree.
    std::string backendProgram;
    std::string ppd;
    // Where the scheduler looks for backends, and the spool root the queue's device URI names.
    std::string backendFolder;
    std::string spoolRoot;

    // <program folder>/../lib/zelk-pdf/backend/zelkpdf and ../share/zelk-pdf/printer/ZelkPDF.ppd;
    // $CUPS_SERVERBIN/backend or /usr/lib/cups/backend; $ZELK_PDF_SPOOL_ROOT or the default root.
    static PrinterPlaces Default();
};

class PrinterManager
{
public:
    // Told the installer's failure record: the message, "PrinterManager", the function and the
    // line, joined by blanks.
    using FailureLog = std::function<void(const std::string& record)>;

    PrinterManager(PrinterPlaces places, FailureLog log);

    // Whether this process may install: root.
    static bool IsPrivileged();

    // Backend, spool root, queue, then the user's "ChooseFile" and "OpenAfterConversion" = 1.
    // A failing step stops the install; false after its record was logged and said on stderr.
    bool Install();
    // Removes the queue; the backend, the PPD, the spool root and the settings stay.
    bool Uninstall();

private:
    bool Fail(const std::string& message, const char* function, int line);
    bool CopyBackend();
    bool MakeSpoolRoot();

    PrinterPlaces m_places;
    FailureLog m_log;
};

} // namespace Zelk::PrintServer
