#pragma once

// PDFHelperBHO: the browser helper object that shows the "Zelk PDF" toolbar band in every browser
// window and listens to the browser's events (its handlers do nothing).
#include <string_view>

#include "shell/ietoolbar/BrowserInterfaces.h"

namespace Zelk::Shell {

inline constexpr Com::CLSID CLSID_PDFHelperBHO = Com::MakeGuid("{ECD20AC0-9494-4810-A70E-D31C03BDE9CC}");
inline constexpr Com::IID IID_IPDFHelperBHO = Com::MakeGuid("{2DB99251-BCE1-4112-9691-67227F22B7BA}");
inline constexpr Com::Guid kHembricAppId = Com::MakeGuid("{E943EE08-94DE-4D13-93E8-0309F8DC0688}");
inline constexpr Com::Guid kHembricTypeLib = Com::MakeGuid("{C64DFFE0-0ECF-4698-86A9-0AFD3BAE6083}");
inline constexpr std::u16string_view kPDFHelperBHOProgId = u"Hembric.PDFHelperBHO.1";
inline constexpr std::u16string_view kPDFHelperBHOIndependentProgId = u"Hembric.PDFHelperBHO";
// The browser's list of helper objects (per user here): a subkey per class.
inline constexpr std::u16string_view kHelperListKey =
    u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";
// The cookie of a sink that is not connected.
inline constexpr uint32_t kNotConnected = 0xFEFEFEFE;

class IPDFHelperBHO : public Com::IDispatch
{
};

// Whether the sink handles the browser event (its handler does nothing).
bool IsHandledBrowserEvent(int32_t dispatchId);

HRESULT CreatePDFHelperBHO(Com::IUnknown* outer, const Com::IID& iid, void** object);

} // namespace Zelk::Shell
