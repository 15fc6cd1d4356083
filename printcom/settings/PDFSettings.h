#pragma once

// PDFSettings: the class of velmora.so behind IPDFSettings. An object holds one connection to the
// print server's settings socket (its SettingsChannel) for its whole life and turns each member
// into one request on it; it keeps no setting itself. It answers IUnknown, IDispatch and
// IPDFSettings, and may be aggregated (its interfaces then answer for the outer object).
// Calls on one object from several threads take turns on its connection.
#include "printcom/settings/IPDFSettings.h"
#include "printcom/settings/PipeClient.h"

namespace Zelk::Velmora {

// Makes an object and opens its connection, as the class factory does: the object asked for by
// interface, or the failure with no object left (0x80070002 when no print server runs,
// CLASS_E_NOAGGREGATION for an outer object asked for anything but IUnknown, E_NOINTERFACE).
Com::HRESULT CreatePDFSettings(Com::IUnknown* outer, const Com::IID& iid, void** object);
// The same on a connection of the given options (another socket, a shorter reply time).
Com::HRESULT CreatePDFSettings(Com::IUnknown* outer, const Com::IID& iid, void** object,
                               const PipeClientOptions& options);

} // namespace Zelk::Velmora
