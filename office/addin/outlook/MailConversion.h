#pragma once

// Converting the mail shown in Outlook's active window: the print server is told a name of its
// own for the PDF ("OutlookLetter~<n>.pdf", n counting the conversions of the process from 1, put
// in the server's default folder), the virtual printer becomes the default printer and the mail
// item is printed there.
#include <cstdint>
#include <string>

#include "office/automation/Automation.h"
#include "printcom/settings/IPDFSettings.h"

namespace Zelk::Addin {

// True when a mail item was printed; nothing is done without an active window or a mail item in
// it. A failing call raises ComError.
bool ConvertMail(Com::IDispatch* application, Velmora::IPDFSettings& settings);

// The name of the n-th conversion.
std::u16string MailOutputName(int64_t number);

} // namespace Zelk::Addin
