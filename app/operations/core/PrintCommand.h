#pragma once

// Printing a file as the command line's print switches do: the whole file on a named queue (or
// the scheduler's default one), with the print dialog's initial choices and the queue's default
// paper, without the dialog. Window-free; the caller shows the progress, or nothing.
#include <string>
#include <string_view>

#include "app/operations/core/PrintJob.h"
#include "app/operations/core/PrinterCatalogue.h"

namespace Zelk::App {

// An encrypted file opens with the password (UTF-8, tried as the user's and then the owner's; an
// empty one opens a file whose open password is empty), and prints only when its permissions
// allow printing (at low quality when they allow only that). Whether the job was handed to the
// scheduler; otherwise the reason in one line (no such queue, no scheduler or printer, a file
// that does not open, a password missing or wrong, printing not permitted, a job the scheduler
// refused or stopped).
bool PrintFile(std::string_view path, std::string_view queue, std::string_view password,
               PrinterCatalogue& catalogue, PrintMonitor& monitor, std::string& error);

} // namespace Zelk::App
