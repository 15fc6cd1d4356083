#pragma once

// The add-in's one client of the print server's settings: made on the first call, kept for the
// life of the process; a failed creation is kept too and raised again on every later call, never
// retried.
#include "office/automation/Automation.h"
#include "printcom/settings/IPDFSettings.h"

namespace Zelk::Addin {

// The client, or ComError with the creation's failure (and the settings interface's identity).
Velmora::IPDFSettings& GetPDFSettings();

// Raises ComError for a failing result of a settings call.
inline void CheckSettings(Com::HRESULT result)
{
    Office::Check(result, Velmora::IID_IPDFSettings);
}

} // namespace Zelk::Addin
