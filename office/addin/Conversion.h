#pragma once

// Turning the application's current document into a PDF beside it: the print server is told the
// output file, the virtual printer becomes the printer of the job and the document is printed.
// Nothing waits for the result. A failing call raises ComError.
#include "office/addin/AddinBuild.h"
#include "office/automation/Automation.h"
#include "printcom/settings/IPDFSettings.h"

namespace Zelk::Addin {

// Converts the active document of the application (Outlook: the active window's mail item);
// without one nothing is done. True when the document was printed. A printer choice the
// conversion made is always put back, also when printing fails.
bool Convert(const AddinBuild& build, Com::IDispatch* application, Velmora::IPDFSettings& settings);
// The same with the print server told to mail the result first. When nothing was printed (no
// document, or a failure) the mail is called off again, so that the next job printed to the PDF
// printer, whoever prints it, is not mailed.
bool ConvertAndMail(const AddinBuild& build, Com::IDispatch* application, Velmora::IPDFSettings& settings);

} // namespace Zelk::Addin
