#pragma once

// IPDFUtilities: turns a file into a PDF file by printing it to the virtual printer "Zelk PDF" and
// waiting until the print server has finished the conversion. The PDFUtilities class of
// quaddix.so answers it. Paths come in as UTF-16 views (an empty view is the null text).
#include <string_view>

#include "platform/com/Unknown.h"

namespace Zelk::Quaddix {

using Com::HRESULT;

inline constexpr Com::IID IID_IPDFUtilities = Com::MakeGuid("{ADADF58C-F9B1-4D8E-B9CC-E21A5894E724}");
inline constexpr Com::CLSID CLSID_PDFUtilities = Com::MakeGuid("{8F73A6AF-A8D8-4CC5-8C37-C363B076F8ED}");
inline constexpr Com::Guid kQuaddixAppId = Com::MakeGuid("{418BE233-D124-41F3-AD50-5FE7ADE4C350}");
inline constexpr Com::Guid kQuaddixTypeLib = Com::MakeGuid("{FC7CE967-A95F-4B61-8560-1EA2921067B8}");
inline constexpr std::u16string_view kPDFUtilitiesProgId = u"Quaddix.PDFUtilities.1";
inline constexpr std::u16string_view kPDFUtilitiesIndependentProgId = u"Quaddix.PDFUtilities";

class IPDFUtilities : public Com::IDispatch
{
public:
    static constexpr int32_t kDispIdPrint = 2;
    static constexpr int32_t kDispIdAsyncPrint = 3;
    static constexpr int32_t kDispIdPrintAndSendMail = 4;
    static constexpr int32_t kDispIdAsyncPrintAndSendMail = 5;

    // Prints inputFile to the virtual printer with outputFile as the result's name and waits for
    // the conversion; the job's result.
    virtual HRESULT Print(std::u16string_view inputFile, std::u16string_view outputFile) = 0;
    // The same job on a thread of its own; S_OK at once, the job's result is not reported.
    virtual HRESULT AsyncPrint(std::u16string_view inputFile, std::u16string_view outputFile) = 0;
    // As Print, and the print server mails the result.
    virtual HRESULT PrintAndSendMail(std::u16string_view inputFile, std::u16string_view outputFile) = 0;
    // As AsyncPrint, and the print server mails the result.
    virtual HRESULT AsyncPrintAndSendMail(std::u16string_view inputFile, std::u16string_view outputFile) = 0;
};

} // namespace Zelk::Quaddix
