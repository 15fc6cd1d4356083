#pragma once

// PDFIEConverter: the browser's "Zelk PDF" toolbar band. Its buttons have the page shown printed
// to the virtual printer under the page's name (ConvertPage), the same with the result mailed,
// and a drop-down menu that flips two of the print server's settings.
#include <string>
#include <string_view>

#include "shell/ietoolbar/BrowserInterfaces.h"

namespace Zelk::Shell {

inline constexpr Com::CLSID CLSID_PDFIEConverter = Com::MakeGuid("{6FAE82A0-3B9F-4474-BC45-F9878517DF62}");
inline constexpr Com::IID IID_IPDFIEConverter = Com::MakeGuid("{218F0E89-0A37-424A-B9F8-BF376B53F5E9}");
inline constexpr Com::Guid kPravikAppId = Com::MakeGuid("{9671FAEB-2CFF-4DB2-BB74-120D743A983B}");
inline constexpr Com::Guid kPravikTypeLib = Com::MakeGuid("{538E98E2-6B47-4C12-8197-704D73042128}");
inline constexpr std::u16string_view kPDFIEConverterProgId = u"Pravik.PDFIEConverter.1";
inline constexpr std::u16string_view kPDFIEConverterIndependentProgId = u"Pravik.PDFIEConverter";
// The browser's list of toolbars (per user here).
inline constexpr std::u16string_view kToolbarListKey = u"Software\\Microsoft\\Internet Explorer\\Toolbar";

// The toolbar's commands and the options menu's items.
inline constexpr uint32_t kConvertPageCommand = 32768;
inline constexpr uint32_t kConvertPageAndMailCommand = 32778;
inline constexpr uint32_t kOptionsCommand = 32779;
inline constexpr uint32_t kOpenAfterConvertingCommand = 32776;
inline constexpr uint32_t kChooseFileNameCommand = 32777;
inline constexpr uint32_t kToolbarId = 0xE800;

class IPDFIEConverter : public Com::IDispatch
{
};

// The output file name for a page name: its first 260 UTF-16 units without the characters
// "*/:<>?\| and control characters (dropped, not replaced), then ".pdf"; empty when nothing of
// the name is left.
std::u16string MakeOutputFileName(std::u16string_view pageName);

// Makes an object as the class factory does (not aggregated).
HRESULT CreatePDFIEConverter(Com::IUnknown* outer, const Com::IID& iid, void** object);

} // namespace Zelk::Shell
