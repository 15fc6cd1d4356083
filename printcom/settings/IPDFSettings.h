#pragma once

// IPDFSettings: the interface of the print server's settings as the PDFSettings class of velmora.so
// gives them to every other component (the utilities class, the add-ins, the toolbar band, the
// viewer control). Each member is one request on the print server's settings socket; the class
// keeps no value of its own. Flags travel as 0 or 1; texts come in as UTF-16 views (an empty view
// is the null text, and a text ends at its first NUL). Every member returns an HRESULT.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/Unknown.h"

namespace Zelk::Velmora {

using Com::HRESULT;
using ULONG = uint32_t;

inline constexpr Com::IID IID_IPDFSettings = Com::MakeGuid("{AB69DA7C-EEA0-437D-878D-103628BC0504}");
inline constexpr Com::CLSID CLSID_PDFSettings = Com::MakeGuid("{1E4DA66E-D5D9-4334-9913-253723C456CC}");
inline constexpr Com::Guid kVelmoraAppId = Com::MakeGuid("{28969D0C-6F44-487A-8133-F69D564849F3}");
inline constexpr Com::Guid kVelmoraTypeLib = Com::MakeGuid("{92C34BA0-840F-43A2-B8CC-11018FFFF6CD}");
inline constexpr std::u16string_view kPDFSettingsProgId = u"Velmora.PDFSettings.1";
inline constexpr std::u16string_view kPDFSettingsIndependentProgId = u"Velmora.PDFSettings";

class IPDFSettings : public Com::IDispatch
{
public:
    // Dispatch ids, one per property or method, in member order.
    static constexpr int32_t kDispIdChooseFile = 1;
    static constexpr int32_t kDispIdOpenResultingPDF = 2;
    static constexpr int32_t kDispIdSendMail = 3;
    static constexpr int32_t kDispIdApplicationFolder = 4;
    static constexpr int32_t kDispIdOutputFile = 5;
    static constexpr int32_t kDispIdSetPDFPrinterAsDefault = 6;
    static constexpr int32_t kDispIdPrintingEndNotification = 7;
    static constexpr int32_t kDispIdShellExecute = 8;
    static constexpr int32_t kDispIdShellPrint = 9;

    // Ask for the output file's name at the next conversion.
    virtual HRESULT get_ChooseFile(ULONG* pVal) = 0;
    virtual HRESULT put_ChooseFile(ULONG newVal) = 0;
    // Open the converted file in the main program.
    virtual HRESULT get_OpenResultingPDF(ULONG* pVal) = 0;
    virtual HRESULT put_OpenResultingPDF(ULONG newVal) = 0;
    // Mail the next result (write-only).
    virtual HRESULT put_SendMail(ULONG newVal) = 0;
    // Not served: E_NOTIMPL, pVal untouched.
    virtual HRESULT get_ApplicationFolder(std::u16string* pVal) = 0;
    // The read is not served (E_NOTIMPL); the write names the next output file.
    virtual HRESULT get_OutputFile(std::u16string* pVal) = 0;
    virtual HRESULT put_OutputFile(std::u16string_view newVal) = 0;
    // Makes the virtual printer "Zelk PDF" the user's default printer.
    virtual HRESULT SetPDFPrinterAsDefault() = 0;
    // 1 resets the print server's end-of-job event, 0 signals it.
    virtual HRESULT get_PrintingEndNotification(ULONG* pVal) = 0;
    virtual HRESULT put_PrintingEndNotification(ULONG newVal) = 0;
    // Has the print server start the main program hidden with these parameters.
    virtual HRESULT ShellExecute(std::u16string_view newVal) = 0;
    // Has the print server print the file through the print verb.
    virtual HRESULT ShellPrint(std::u16string_view newVal) = 0;
};

} // namespace Zelk::Velmora
